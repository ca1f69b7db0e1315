# Precompiled JUCE (and GoogleTest) headers.
#
# Nearly every translation unit of ours includes JUCE's module headers, and parsing
# them (juce_audio_processors pulls in the GUI modules too) costs more than compiling
# most of our files. Each group of targets below parses them once, into a precompiled
# header that all targets of the group reuse.
#
# A precompiled header is only valid for code compiled with the same flags and the same
# macros as it was made with (-fPIC or -fPIE, visibility, JUCE's module macros, the
# sanitizer flags). Each group therefore gets an owner of its own: an object library of
# one empty file that carries exactly the group's settings, so that a target of the group
# never needs another real target built first. The compiler checks a precompiled header
# before using it and otherwise reads the headers themselves, so a mismatch costs time,
# never correctness; -Winvalid-pch in VARNIX_PCH_CHECK builds reports one.
#
# The headers are only added in front of a file: the code sees the same declarations
# it includes itself.

option(VARNIX_USE_PCH "Precompile JUCE's and GoogleTest's headers" ON)
option(VARNIX_PCH_CHECK "Warn when a precompiled header cannot be used (-Winvalid-pch)" OFF)

set(_varnix_pch_empty_source "${CMAKE_BINARY_DIR}/varnix_pch_owner.cpp")
if(NOT EXISTS "${_varnix_pch_empty_source}")
    file(WRITE "${_varnix_pch_empty_source}" "// Owner of a precompiled header: compiles nothing of its own.\n")
endif()

set(VARNIX_PCH_HEADERS_core
    <juce_core/juce_core.h>
    <juce_audio_basics/juce_audio_basics.h>)
set(VARNIX_PCH_HEADERS_app
    <juce_core/juce_core.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_processors/juce_audio_processors.h>)

# varnix_pch_group(<group> <core|app> [TEST] [HIDDEN] [LINK <libraries>...])
# Makes the owner of a group: the libraries give it the same usage requirements (JUCE's
# macros, include paths) as the group's targets, TEST adds GoogleTest's header, HIDDEN
# the hidden visibility of the libraries that end up in plug-in bundles.
function(varnix_pch_group group headers)
    cmake_parse_arguments(ARG "TEST;HIDDEN;EXECUTABLE" "" "LINK" ${ARGN})
    if(NOT VARNIX_USE_PCH)
        return()
    endif()
    set(owner varnix_pch_${group})
    add_library(${owner} OBJECT ${_varnix_pch_empty_source})
    # The owner's empty file is only there for the header to be made: it is preprocessed,
    # not compiled. Compiling it would load the precompiled header (several seconds for
    # JUCE's GUI modules) for nothing; -fpch-preprocess leaves the header unread. Nothing
    # links the owner's objects.
    set_source_files_properties(${_varnix_pch_empty_source} TARGET_DIRECTORY ${owner}
                                PROPERTIES COMPILE_OPTIONS "-E;-fpch-preprocess")
    target_link_libraries(${owner} PRIVATE ${ARG_LINK} varnix_warnings)
    set(list ${VARNIX_PCH_HEADERS_${headers}})
    if(ARG_TEST)
        list(APPEND list <gtest/gtest.h>)
    endif()
    target_precompile_headers(${owner} PRIVATE ${list})
    if(ARG_HIDDEN)
        set_target_properties(${owner} PROPERTIES
            VISIBILITY_INLINES_HIDDEN TRUE
            C_VISIBILITY_PRESET hidden
            CXX_VISIBILITY_PRESET hidden)
    endif()
    if(ARG_EXECUTABLE AND LINUX)
        # Code for executables is compiled -fPIE, code for libraries -fPIC: an object
        # library compiles as a library unless told otherwise.
        set_property(TARGET ${owner} PROPERTY POSITION_INDEPENDENT_CODE FALSE)
        target_compile_options(${owner} PRIVATE -fPIE)
    endif()
endfunction()

# varnix_use_pch(<group> <targets>...): the targets compile with the group's header.
function(varnix_use_pch group)
    if(NOT VARNIX_USE_PCH OR NOT TARGET varnix_pch_${group})
        return()
    endif()
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            target_precompile_headers(${target} REUSE_FROM varnix_pch_${group})
            if(VARNIX_PCH_CHECK)
                target_compile_options(${target} PRIVATE -Winvalid-pch)
            endif()
        endif()
    endforeach()
endfunction()
