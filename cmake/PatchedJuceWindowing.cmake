# The Windows build's copy of juce_gui_basics.cpp (included by cmake/JuceLibraries.cmake, in
# varnix_app_sources there): JUCE's module file with its own includes named by full path, and
# its Windows windowing file replaced by a changed copy (varnix_change_client). Both copies are
# written into <build>/juce_patched, changed only when their text does.
include("${CMAKE_CURRENT_LIST_DIR}/PatchedJuceClient.cmake")

set(_varnix_gui_module_file "")
foreach(_varnix_source IN LISTS varnix_app_sources)
    if(_varnix_source MATCHES "/juce_gui_basics/juce_gui_basics\\.cpp$")
        set(_varnix_gui_module_file "${_varnix_source}")
    endif()
endforeach()
if(NOT _varnix_gui_module_file)
    message(FATAL_ERROR "JUCE's juce_gui_basics module no longer lists juce_gui_basics.cpp")
endif()
get_filename_component(_varnix_gui_dir "${_varnix_gui_module_file}" DIRECTORY)
set(_varnix_windowing "${_varnix_gui_dir}/native/juce_win32_Windowing.cpp")
set(_varnix_patched_dir "${CMAKE_BINARY_DIR}/juce_patched")

file(READ "${_varnix_windowing}" _varnix_windowing_text)
# A window repaints only when its display's output reports a vertical blank. An output that
# cannot wait for one (Wine's, whose WaitForVBlank is a stub, or a display switched off) then
# never dispatches a repaint: the window keeps its first picture however its content changes.
# Without the wait the repaints come at about 60 per second. JUCE 7.0.5 still needs this.
varnix_change_client(_varnix_windowing_text "${_varnix_windowing}" "waits for the vertical blank"
    "                triggerAsyncUpdate();\n            else\n                Thread::sleep (1);"
    "                triggerAsyncUpdate();\n            else\n            {\n                Thread::sleep (16);\n                triggerAsyncUpdate();\n            }")
file(WRITE "${_varnix_patched_dir}/juce_win32_Windowing.cpp.new" "${_varnix_windowing_text}")
configure_file("${_varnix_patched_dir}/juce_win32_Windowing.cpp.new" "${_varnix_patched_dir}/juce_win32_Windowing.cpp" COPYONLY)

file(READ "${_varnix_gui_module_file}" _varnix_gui_text)
varnix_change_client(_varnix_gui_text "${_varnix_gui_module_file}" "includes its Windows windowing file"
    "#include \"native/juce_win32_Windowing.cpp\"" "#include \"${_varnix_patched_dir}/juce_win32_Windowing.cpp\"")
string(REGEX REPLACE "#include \"([^\"/][^\"]*)\"" "#include \"${_varnix_gui_dir}/\\1\"" _varnix_gui_text "${_varnix_gui_text}")
string(REPLACE "${_varnix_gui_dir}/${_varnix_patched_dir}" "${_varnix_patched_dir}" _varnix_gui_text "${_varnix_gui_text}")
file(WRITE "${_varnix_patched_dir}/juce_gui_basics.cpp.new" "${_varnix_gui_text}")
configure_file("${_varnix_patched_dir}/juce_gui_basics.cpp.new" "${_varnix_patched_dir}/juce_gui_basics.cpp" COPYONLY)
list(TRANSFORM varnix_app_sources REPLACE ".*/juce_gui_basics/juce_gui_basics\\.cpp$"
     "${_varnix_patched_dir}/juce_gui_basics.cpp")
