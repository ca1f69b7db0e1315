# The TTL writer. After the link, JUCE runs its juce_lv2_helper on the library: it loads
# it and constructs the plug-in (and its editor) once to write manifest.ttl, dsp.ttl and
# ui.ttl. A constructed VarnixVST opens its data folder and database, so the build would
# create or touch the data of whoever builds. JUCE makes the helper target only where the
# project has none of that name (_juce_add_lv2_manifest_helper_target in JUCEUtils.cmake),
# and its post-build step runs whatever the target is: the project makes it here from the
# same source, with a part of its own that points the plug-in's data folders and the home
# folder at a folder of the build tree before the program starts.
set(_varnix_lv2_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(VARNIX_LV2_HELPER_FOLDER "${CMAKE_BINARY_DIR}/lv2-helper-home")
if(VARNIX_BUILD_USER_INTERFACE AND NOT TARGET juce_lv2_helper)
    add_executable(juce_lv2_helper
        "${_varnix_lv2_client_dir}/LV2/juce_LV2TurtleDumpProgram.cpp"
        "${PROJECT_SOURCE_DIR}/plugins/TurtleHelperDataFolder.cpp")
    add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
    target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
    target_compile_definitions(juce_lv2_helper PRIVATE
        VARNIX_LV2_HELPER_FOLDER="${VARNIX_LV2_HELPER_FOLDER}")
    set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif()
