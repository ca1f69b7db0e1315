# JUCE's LV2 client, compiled into VarnixVST.lv2, with two changes, and the program that
# writes the bundle's TTL files after the link.

set(_varnix_lv2_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_varnix_lv2_client "${_varnix_lv2_client_dir}/LV2/juce_LV2_Client.cpp")

file(READ "${_varnix_lv2_client}" _varnix_lv2_text)

# The plug-in's deletion. On Linux the client runs the plug-in's message loop on a thread of
# its own (JUCE's MessageThread), while the host creates and deletes the plug-in on its own
# threads. The plug-in starts its timers only once it is whole; the client deletes it
# without keeping the message thread out, so a timer callback of the plug-in that the
# message thread is running may go on in a deleted object (seen under
# load with JUCE's own LV2 hosting, which deletes the instance and makes a new one in
# prepareToPlay). The patched client deletes it with the message manager's lock held: the
# message thread is between two messages, and stays there until the plug-in is gone. That
# thread is the client's own (it starts it for the library), never a host thread that may be
# waiting for the deletion.
set(_varnix_lv2_owner "    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();")
set(_varnix_lv2_locked_owner
"    // Varnix: deleted with the message thread kept out.
    struct DeleteWithMessageThreadKeptOut
    {
        void operator() (AudioProcessor* toDelete) const
        {
            const MessageManagerLock messageThreadKeptOut;
            delete toDelete;
        }
    };
    std::unique_ptr<AudioProcessor, DeleteWithMessageThreadKeptOut> processor { createProcessorInstance().release() };")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "owns its plug-in"
                     "${_varnix_lv2_owner}" "${_varnix_lv2_locked_owner}")

# A host's parameter value. LV2 hosts send plain values, which the client scales to 0..1
# through the parameter's range; a NaN or an infinity (automation gone wrong, a damaged
# session) stops an assertion build inside the range's conversion, and in a release build
# a NaN would reach the parameter as no value at all. A value that is no number is no
# value: the patched client leaves the parameter as it is (the plug-in's parameters keep
# their last value for the other formats too, processor/HostParameter.h). The host is not
# told the kept value here: the plug-in never sees the bad one.
set(_varnix_lv2_host_value
"    void setValueFromHost (LV2_URID urid, float value) noexcept
    {
")
set(_varnix_lv2_finite_host_value
"${_varnix_lv2_host_value}        // Varnix: NaN and the infinities leave the parameter as it is.
        if (! std::isfinite (value))
            return;

")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "takes a host's parameter value"
                     "${_varnix_lv2_host_value}" "${_varnix_lv2_finite_host_value}")

varnix_use_patched_client(LV2 juce_LV2_Client.cpp "${_varnix_lv2_text}"
    "// JUCE's LV2 client with the changes of cmake/PatchedLv2Client.cmake.")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_varnix_lv2_client}")

# The TTL writer. After the link, JUCE runs its juce_lv2_helper on the library: it loads
# it and constructs the plug-in (and its editor) once to write manifest.ttl, dsp.ttl and
# ui.ttl. A constructed VarnixVST opens its data folder and database, so the build would
# create or touch the data of whoever builds. JUCE makes the helper target only where the
# project has none of that name (_juce_add_lv2_manifest_helper_target in JUCEUtils.cmake),
# and its post-build step runs whatever the target is: the project makes it here from the
# same source, with a part of its own that points the plug-in's data folders and the home
# folder at a folder of the build tree before the program starts.
set(VARNIX_LV2_HELPER_FOLDER "${CMAKE_BINARY_DIR}/lv2-helper-home")
if(VARNIX_BUILD_USER_INTERFACE AND NOT TARGET juce_lv2_helper)
    add_executable(juce_lv2_helper
        "${_varnix_lv2_client_dir}/LV2/juce_LV2TurtleDumpProgram.cpp"
        "${PROJECT_SOURCE_DIR}/processor/plugins/TurtleHelperDataFolder.cpp")
    add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
    target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
    target_compile_definitions(juce_lv2_helper PRIVATE
        VARNIX_LV2_HELPER_FOLDER="${VARNIX_LV2_HELPER_FOLDER}")
    set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
    target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
endif()
