# The changes to JUCE (patches/juce-7.0.5, cmake/JucePatches.cmake) apply only to the file
# they were made for, exactly: a JUCE file that differs from its pin anywhere stops
# configuring with the file's name, and a hunk moved by a line, with a line changed or
# missing stops it with the patch's name (patch's verdict alone, whatever the folders are
# called), and nothing is compiled from it. Run by
# ctest as
#   cmake -DVARNIX_SOURCE_DIR=<repository> -DJUCE_MODULES_DIR=<JUCE's modules> -DVARNIX_WORK_DIR=<folder>
#         -P JucePatchesExact.cmake
# Each case runs in a cmake of its own (the same script with VARNIX_CASE set), since the
# refusal ends the run that makes it.

if(DEFINED VARNIX_CASE)
    if(VARNIX_CASE_PINS)
        set(VARNIX_JUCE_PINS "${VARNIX_CASE_PINS}")
    endif()
    include("${VARNIX_SOURCE_DIR}/cmake/JucePatches.cmake")
    varnix_apply_juce_patch("${VARNIX_JUCE_FILE}" "${VARNIX_PATCH}" "${VARNIX_CASE_DIR}/work" text)
    file(WRITE "${VARNIX_CASE_DIR}/result" "${text}")
    message(STATUS "APPLIED")
    return()
endif()

set(failures "")
file(REMOVE_RECURSE "${VARNIX_WORK_DIR}")
file(MAKE_DIRECTORY "${VARNIX_WORK_DIR}")
set(case_number 0)

# expect_case(<name> <JUCE file text> <patch file> <APPLIED <text after> | REFUSED | UNPINNED>)
#
# The made-up patch's file is pinned as case_pin says: "given" pins the case's own text (so
# that patch's verdict alone decides), otherwise the made-up file as the patch was made for
# it. UNPINNED: configuring stops naming the JUCE file (and the patch). A case_folder names
# the case's folder (a build folder's name that patch prints).
function(expect_case name juce_text patch_file outcome)
    math(EXPR case_number "${case_number} + 1")
    set(case_number ${case_number} PARENT_SCOPE)
    set(case_dir "${VARNIX_WORK_DIR}/case${case_number}${case_folder}")
    file(MAKE_DIRECTORY "${case_dir}")
    file(WRITE "${case_dir}/juce_Example.cpp" "${juce_text}")
    set(pins "")
    if(patch_file STREQUAL example_patch)
        set(pinned_file "${case_dir}/juce_Example.cpp")
        if(NOT case_pin STREQUAL "given")
            set(pinned_file "${VARNIX_WORK_DIR}/juce_Example.cpp")
        endif()
        file(SHA256 "${pinned_file}" hash)
        set(pins "${case_dir}/pins.sha256")
        file(WRITE "${pins}" "${hash}  juce_module/juce_Example.cpp\n")
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DVARNIX_CASE=1 "-DVARNIX_SOURCE_DIR=${VARNIX_SOURCE_DIR}"
                "-DVARNIX_JUCE_FILE=${case_dir}/juce_Example.cpp" "-DVARNIX_PATCH=${patch_file}"
                "-DVARNIX_CASE_DIR=${case_dir}" "-DVARNIX_CASE_PINS=${pins}" -P "${CMAKE_CURRENT_LIST_FILE}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)

    if(outcome STREQUAL "APPLIED")
        set(expected "${ARGV4}")
        set(got "")
        if(EXISTS "${case_dir}/result")
            file(READ "${case_dir}/result" got)
        endif()
        if(NOT result EQUAL 0 OR NOT output MATCHES "APPLIED" OR NOT got STREQUAL expected)
            string(APPEND failures "\n${name}: expected the patch to apply; status ${result}, "
                                   "text:\n${got}\noutput: ${output}${errors}")
        endif()
    else()
        # CMake wraps the message's lines; a path is never broken.
        string(REGEX REPLACE "[ \n]+" " " said "${errors}")
        string(FIND "${said}" " ${patch_file} " named)
        if(outcome STREQUAL "UNPINNED")
            string(FIND "${said}" "${case_dir}/juce_Example.cpp is not the JUCE file" named_file)
            if(named_file EQUAL -1)
                set(named -1)
            endif()
        elseif(said MATCHES "is not the JUCE file")
            # Refused by the pin, where the case is about patch's verdict.
            set(named -1)
        endif()
        if(result EQUAL 0 OR named EQUAL -1 OR output MATCHES "APPLIED" OR EXISTS "${case_dir}/result")
            string(APPEND failures "\n${name}: expected configuring to stop naming ${patch_file}; "
                                   "status ${result}, output: ${output}${errors}")
        endif()
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A made-up JUCE file and its patch.
set(lines "")
foreach(i RANGE 1 12)
    string(APPEND lines "    line (${i});\n")
endforeach()
set(patched "${lines}")
string(REPLACE "    line (6);\n" "    line (6);\n    // Varnix: checked first.\n    check (6);\n" patched "${patched}")
set(example_patch "${VARNIX_WORK_DIR}/juce_Example.cpp.patch")
file(WRITE "${example_patch}"
"What the patch changes, and why: a description patch skips.

--- juce_module/juce_Example.cpp
+++ juce_module/juce_Example.cpp
@@ -4,6 +4,8 @@
     line (4);
     line (5);
     line (6);
+    // Varnix: checked first.
+    check (6);
     line (7);
     line (8);
     line (9);
")

file(WRITE "${VARNIX_WORK_DIR}/juce_Example.cpp" "${lines}")

expect_case("the file it was made for" "${lines}" "${example_patch}" APPLIED "${patched}")
# A build folder whose name holds words patch uses for a failure.
set(case_folder "-my-offset-builds-fuzz-failed")
expect_case("in a folder named with offset" "${lines}" "${example_patch}" APPLIED "${patched}")
set(case_folder "")
# A change far from the hunk, which patch alone would not notice.
expect_case("a line changed outside the hunk" "${lines}// a newer JUCE\n" "${example_patch}" UNPINNED)
string(REPLACE "    line (1);\n" "    line (1);\n    line (1.5);\n" moved "${lines}")
expect_case("a line more above the change (pinned as it was made for)" "${moved}" "${example_patch}" UNPINNED)
# The remaining cases pin the file as given: patch's own verdict refuses them.
set(case_pin "given")
expect_case("a line more above the change (an offset)" "${moved}" "${example_patch}" REFUSED)
string(REPLACE "    line (3);\n" "" moved_up "${lines}")
expect_case("a line less above the change (an offset)" "${moved_up}" "${example_patch}" REFUSED)
string(REPLACE "    line (4);\n" "    line (4); // changed\n" outer "${lines}")
expect_case("the first line of context changed (fuzz)" "${outer}" "${example_patch}" REFUSED)
string(REPLACE "    line (9);\n" "    line (9) ;\n" last "${lines}")
expect_case("the last line of context changed (fuzz)" "${last}" "${example_patch}" REFUSED)
string(REPLACE "    line (6);\n" "" missing "${lines}")
expect_case("the changed place missing" "${missing}" "${example_patch}" REFUSED)
expect_case("a file patched already" "${patched}" "${example_patch}" REFUSED)
expect_case("an empty file" "" "${example_patch}" REFUSED)
expect_case("no patch" "${lines}" "${VARNIX_WORK_DIR}/juce_Missing.cpp.patch" REFUSED)
set(case_pin "")

# Every patch of the repository: it applies to Debian's JUCE file as it is, and configuring
# stops with its name once the file has a line more at its start or one of its lines changed.
file(GLOB patches "${VARNIX_SOURCE_DIR}/patches/juce-7.0.5/*.patch")
list(LENGTH patches patch_count)
if(patch_count LESS 4)
    string(APPEND failures "\nexpected the four patches of patches/juce-7.0.5, found ${patch_count}")
endif()
foreach(patch_file IN LISTS patches)
    file(STRINGS "${patch_file}" target REGEX "^\\+\\+\\+ " LIMIT_COUNT 1)
    string(REGEX REPLACE "^\\+\\+\\+ ([^\t]*).*" "\\1" target "${target}")
    set(juce_file "${JUCE_MODULES_DIR}/${target}")
    if(NOT target OR NOT EXISTS "${juce_file}")
        string(APPEND failures "\n${patch_file}: names no JUCE file (${target})")
        continue()
    endif()
    file(READ "${juce_file}" juce_text)
    # A line the first hunk reads (context or removed), indented as code.
    file(READ "${patch_file}" patch_text)
    string(FIND "${patch_text}" "\n@@ " first_hunk)
    string(SUBSTRING "${patch_text}" ${first_hunk} -1 patch_text)
    string(REGEX MATCH "\n[- ]    [^\n]*" removed "${patch_text}")
    string(SUBSTRING "${removed}" 2 -1 removed)
    string(REPLACE "${removed}\n" "${removed} // changed\n" changed_text "${juce_text}")

    # The whole text after applying: what the build compiles.
    execute_process(COMMAND "${CMAKE_COMMAND}" -DVARNIX_CASE=1 "-DVARNIX_SOURCE_DIR=${VARNIX_SOURCE_DIR}"
                            "-DVARNIX_JUCE_FILE=${juce_file}" "-DVARNIX_PATCH=${patch_file}"
                            "-DVARNIX_CASE_DIR=${VARNIX_WORK_DIR}/applied" -P "${CMAKE_CURRENT_LIST_FILE}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        string(APPEND failures "\n${patch_file} does not apply to ${juce_file}: ${output}${errors}")
    else()
        file(READ "${VARNIX_WORK_DIR}/applied/result" applied)
        string(REPLACE "\n" "\r\n" raw_text "${juce_text}")
        expect_case("${target} as it is" "${raw_text}" "${patch_file}" APPLIED "${applied}")
    endif()
    # CMake reads the file with LF line ends; JUCE's have CRLF ones, which the cases keep, so
    # that each differs from the pinned file by its change alone.
    string(REPLACE "\n" "\r\n" changed_text "${changed_text}")
    string(REPLACE "\n" "\r\n" juce_text "${juce_text}")
    expect_case("${target} with a line more at its start" "// a newer JUCE\r\n${juce_text}" "${patch_file}" UNPINNED)
    expect_case("${target} with a line the patch reads changed" "${changed_text}" "${patch_file}" UNPINNED)
    expect_case("${target} with a line more at its end" "${juce_text}// a newer JUCE\r\n" "${patch_file}" UNPINNED)
endforeach()

if(failures)
    message(FATAL_ERROR "JUCE patches:${failures}")
endif()
message(STATUS "The JUCE patches apply exactly to the files they were made for, and only to those")
