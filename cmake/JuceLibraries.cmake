# JUCE is compiled once per build tree, into two static libraries:
#
#   varnix_juce_core  juce_core + juce_audio_basics: all the engine and the
#                     storage code need, so their tests build in seconds.
#   varnix_juce       every other module the plug-ins, the installer and the
#                     tools use; links varnix_juce_core.
#
# and the headless host's plug-in hosting, varnix_juce_hosting: two files of
# juce_audio_processors again, with the hosting formats (below).
#
# JUCE's CMake module targets carry their .cpp files as INTERFACE_SOURCES, so
# each target linking them would compile the modules again. We take the source
# lists, compile them into the two libraries above, and strip the sources from
# the module targets so that linking juce::juce_xxx afterwards only brings the
# usage requirements (include paths, JUCE_MODULE_AVAILABLE_xxx, system libs).

# Only the modules something of ours uses, or a module we use depends on: nothing uses
# JUCE's audio devices, audio file formats or its audio utilities (the plug-ins are VST3
# only, without JUCE's stand-alone wrapper), so they are not compiled at all.
set(VARNIX_JUCE_CORE_MODULES juce_core juce_audio_basics)
set(VARNIX_JUCE_APP_MODULES
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_processors
    juce_osc
    juce_cryptography
    juce_opengl)
if(NOT VARNIX_BUILD_USER_INTERFACE)
    # The OpenGL render mode is the editor's.
    list(REMOVE_ITEM VARNIX_JUCE_APP_MODULES juce_opengl)
endif()
if(NOT VARNIX_BUILD_USER_INTERFACE)
    # juce_audio_processors includes juce_gui_extra's header, but only its plug-in hosting
    # (varnix_juce_hosting below, made only with the user interface) and juce_gui_basics'
    # X11 embedding use anything of it. Without the module's macro juce_gui_basics leaves the
    # embedding out, and the module is neither compiled nor linked.
    list(REMOVE_ITEM VARNIX_JUCE_APP_MODULES juce_gui_extra)
    set_property(TARGET juce_gui_extra PROPERTY INTERFACE_COMPILE_DEFINITIONS "")
    set_property(TARGET juce_gui_extra PROPERTY INTERFACE_SOURCES "")
endif()
if(NOT VARNIX_BUILD_USER_INTERFACE AND NOT VARNIX_WITH_THREAD_SANITIZER)
    # Of the sanitizer trees only the ThreadSanitizer tree's export tests name a file with
    # an MD5.
    list(REMOVE_ITEM VARNIX_JUCE_APP_MODULES juce_cryptography)
endif()

function(_varnix_take_module_sources out_var)
    set(result)
    foreach(module IN LISTS ARGN)
        get_target_property(sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
        list(APPEND result ${sources})
        set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

_varnix_take_module_sources(varnix_core_sources ${VARNIX_JUCE_CORE_MODULES})
_varnix_take_module_sources(varnix_app_sources ${VARNIX_JUCE_APP_MODULES})
# JUCE's message manager with the changes of patches/juce-7.0.5/juce_MessageManager.cpp.patch.
include(${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake)
varnix_use_patched_juce_module(varnix_app_sources juce_events messages/juce_MessageManager.cpp)
if(WIN32)
    # Windows windows that repaint where the display reports no vertical blank (Wine):
    # patches/juce-7.0.5/juce_win32_Windowing.cpp.patch.
    varnix_use_patched_juce_module(varnix_app_sources juce_gui_basics native/juce_win32_Windowing.cpp)
else()
    # A text field that took the focus before X reported the window's own focus keeps it:
    # patches/juce-7.0.5/juce_ComponentPeer.cpp.patch.
    varnix_use_patched_juce_module(varnix_app_sources juce_gui_basics windows/juce_ComponentPeer.cpp)
endif()

# The address sanitizer tree runs the Max device's link, which needs juce_osc. The
# modules that read outside input there (text, XML, value trees, OSC, MIDI, files) are
# instrumented; the drawing and plug-in modules, which its tests only link (the processor
# is an AudioProcessor), are compiled plainly at -O0: instrumenting them would cost most
# of the tree's build time.
if(VARNIX_WITH_ADDRESS_SANITIZER)
    set(varnix_linked_only_sources ${varnix_app_sources})
    list(FILTER varnix_linked_only_sources INCLUDE REGEX "/(juce_gui_basics|juce_gui_extra|juce_graphics|juce_audio_processors)/")
    set_source_files_properties(${varnix_linked_only_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-O0")
endif()
# The thread sanitizer tree likewise: its tests create no component and draw nothing, so
# the drawing modules are only linked (juce_audio_processors' editor classes need them)
# and compiled plainly at -O0. juce_audio_processors itself stays instrumented: the
# processor's parameters, listeners and state run its code on several threads.
if(VARNIX_WITH_THREAD_SANITIZER)
    set(varnix_linked_only_sources ${varnix_app_sources})
    list(FILTER varnix_linked_only_sources INCLUDE REGEX "/(juce_gui_basics|juce_gui_extra|juce_graphics)/")
    set_source_files_properties(${varnix_linked_only_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all;-O0")
endif()

# Settings every translation unit that sees JUCE headers must agree on.
# Downloads go through libcurl on Linux, through WinINet on Windows.
if(WIN32)
    set(_varnix_juce_use_curl 0)
else()
    set(_varnix_juce_use_curl 1)
endif()
add_library(varnix_juce_config INTERFACE)
target_compile_definitions(varnix_juce_config INTERFACE
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=${_varnix_juce_use_curl}
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_ALSA=0
    JUCE_JACK=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
if(VARNIX_WITH_JUCE_ASSERTIONS)
    # JUCE's debug mode (JUCE_DEBUG): JUCE's module targets define NDEBUG in a Release
    # build, _DEBUG wins over it. The optimisation stays as it is.
    # JUCE's assertion hook: every jassert that fails runs this. JUCE's own logAssertion
    # writes "JUCE Assertion failure in <file>:<line>" to the error output; the abort then
    # ends the program (a sanitizer prints the stack), where a debugger would stop.
    target_compile_definitions(varnix_juce_config INTERFACE _DEBUG=1
        "JUCE_LOG_CURRENT_ASSERTION=juce::logAssertion(__FILE__,__LINE__),__builtin_abort()")
endif()

function(_varnix_juce_library target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    # JUCE's own sources are not ours to keep warning-free.
    target_compile_options(${target} PRIVATE -w)
endfunction()

add_library(varnix_juce_core STATIC ${varnix_core_sources})
target_link_libraries(varnix_juce_core
    PUBLIC
        varnix_juce_config
        juce::juce_core
        juce::juce_audio_basics
        juce::juce_recommended_config_flags)
if(WIN32)
    target_link_libraries(varnix_juce_core PUBLIC varnix_windows_zlib)
else()
    target_link_libraries(varnix_juce_core PUBLIC CURL::libcurl)
endif()
_varnix_juce_library(varnix_juce_core)

add_library(varnix_juce STATIC ${varnix_app_sources})
target_link_libraries(varnix_juce
    PUBLIC
        varnix_juce_core)
# varnix_juce is JUCE's plug-in side, which every bundle links: the plug-in hosting formats
# are the headless host's alone (varnix_juce_hosting below).
# Debian's JUCE links the system libpng and libjpeg; JUCE attaches them only to
# targets made by juce_add_*, ahead of our libraries on the link line, so
# varnix_juce names them itself.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(varnix_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
if(WIN32)
    target_link_libraries(varnix_juce PUBLIC varnix_windows_image_libraries)
    # The patched Windows windowing file includes the project's platform/VBlankPacing.h: the
    # module file that includes it, alone, sees the project's folder.
    set_source_files_properties("${CMAKE_BINARY_DIR}/juce_patched/juce_gui_basics.cpp" PROPERTIES
                                INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}")
endif()
foreach(module IN LISTS VARNIX_JUCE_APP_MODULES)
    target_link_libraries(varnix_juce PUBLIC juce::${module})
endforeach()
_varnix_juce_library(varnix_juce)

# JUCE's plug-in hosting: the headless host's own JUCE library.
#
# The host loads the bundles through JUCE's VST3 and LV2 hosting. Compiled into varnix_juce,
# the hosting (and the LV2 host libraries lilv, serd, sord, sratom and zix that JUCE brings
# with it) would end up in every bundle, exported to the host process that loads it. Only two
# of JUCE's files differ with the hosting flags: juce_audio_processors.cpp (the formats, the
# format manager's default formats, and with VST3 hosting the VST3 SDK's implementation) and
# juce_audio_processors_lv2_libs.cpp (the LV2 libraries; empty without LV2 hosting). This
# library compiles those two again with the flags; every other module stays in varnix_juce.
# Its juce_audio_processors object defines everything varnix_juce's does and more: a program
# that links this library ahead of varnix_juce takes it, and varnix_juce's copy is never
# pulled from the archive (a program that took both would fail to link, never run the wrong
# one). The flags stay PRIVATE: the formats' classes are reached through the format manager,
# so the host's own files compile like everyone else's, with the shared precompiled headers.
# Only the tree with the user interface hosts anything.
if(VARNIX_BUILD_USER_INTERFACE)
    set(varnix_hosting_sources ${varnix_app_sources})
    list(FILTER varnix_hosting_sources INCLUDE REGEX "/juce_audio_processors/juce_audio_processors(_lv2_libs)?\\.cpp$")
    list(LENGTH varnix_hosting_sources varnix_hosting_count)
    if(NOT varnix_hosting_count EQUAL 2)
        message(FATAL_ERROR "juce_audio_processors no longer has the two files that compile its plug-in hosting: "
                            "${varnix_hosting_sources}")
    endif()
    add_library(varnix_juce_hosting STATIC ${varnix_hosting_sources})
    target_link_libraries(varnix_juce_hosting PUBLIC varnix_juce)
    target_compile_definitions(varnix_juce_hosting PRIVATE JUCE_PLUGINHOST_VST3=1)
    # The hosting's own checks: JUCE's VST3 and LV2 hosting asserts on what a host must not be
    # given (a call into it from a thread other than its message thread, a parameter that does
    # not exist, ...). The Linux host logs a failed one as a record of its output,
    # `JUCE_ASSERTION file="<file>" line=<line>`, which the bundle tests read like any other,
    # and goes on (some fire on the host's own input: a NaN a test sends on purpose into
    # JUCE's LV2 hosting). Only the hosting's own file is compiled so (JUCE_LOG_ASSERTIONS adds
    # code, no member: classes keep their layout); the plug-ins and the rest of the host stay
    # as the tree has them. A tree with JUCE's assertions everywhere has them already. (A
    # statement that needs no semicolon: CMake takes one for a list's separator.)
    if(NOT WIN32 AND NOT VARNIX_WITH_JUCE_ASSERTIONS)
        target_compile_definitions(varnix_juce_hosting PRIVATE JUCE_LOG_ASSERTIONS=1
            "JUCE_LOG_CURRENT_ASSERTION=if ((std::printf (\"JUCE_ASSERTION file=\\\"%s\\\" line=%d\\n\", __FILE__, __LINE__), std::fflush (stdout), false)) {}")
    endif()
    if(VARNIX_WITH_LV2)
        target_compile_definitions(varnix_juce_hosting PRIVATE JUCE_PLUGINHOST_LV2=1)
    endif()
    _varnix_juce_library(varnix_juce_hosting)
endif()

# JUCE headers are included as system headers so that -Wall -Wextra reports
# warnings in our code only.
foreach(module IN LISTS VARNIX_JUCE_CORE_MODULES VARNIX_JUCE_APP_MODULES)
    get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
    set_property(TARGET ${module} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${dirs})
endforeach()
