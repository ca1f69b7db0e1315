# varnix_change_client (cmake/PatchedJuceClient.cmake) changes a statement of JUCE's source
# text only when the text has it exactly once; otherwise configuring stops and nothing is
# changed. Run by ctest as
#   cmake -DVARNIX_SOURCE_DIR=<repository> -P ChangeClientOnce.cmake
# Each case runs in a cmake of its own (the same script with VARNIX_CASE set), since the
# refusal ends the run that makes it.

if(DEFINED VARNIX_CASE)
    include("${VARNIX_SOURCE_DIR}/cmake/PatchedJuceClient.cmake")
    set(text "${VARNIX_TEXT}")
    varnix_change_client(text "juce_Example.cpp" "reads its input" "${VARNIX_STATEMENT}" "<changed>")
    message(STATUS "CHANGED[${text}]")
    return()
endif()

set(failures "")

# expect_case(<name> <text> <statement> <CHANGED <text after> | REFUSED <occurrences>>)
function(expect_case name text statement outcome detail)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DVARNIX_CASE=1 "-DVARNIX_SOURCE_DIR=${VARNIX_SOURCE_DIR}"
                "-DVARNIX_TEXT=${text}" "-DVARNIX_STATEMENT=${statement}" -P "${CMAKE_CURRENT_LIST_FILE}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)

    if(outcome STREQUAL "CHANGED")
        string(FIND "${output}" "CHANGED[${detail}]" at)
        if(NOT result EQUAL 0 OR at EQUAL -1)
            string(APPEND failures "\n${name}: expected the text to become \"${detail}\"; "
                                   "status ${result}, output: ${output}${errors}")
            set(failures "${failures}" PARENT_SCOPE)
        endif()
    else()
        string(FIND "${errors}" "occurs ${detail} times, not once" at)
        string(FIND "${output}" "CHANGED[" changed)
        if(result EQUAL 0 OR at EQUAL -1 OR NOT changed EQUAL -1)
            string(APPEND failures "\n${name}: expected configuring to stop (${detail} occurrences); "
                                   "status ${result}, output: ${output}${errors}")
            set(failures "${failures}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

set(lines "    read (input);\n    check (input);\n    read (input);\n    use (input);\n")

expect_case("once" "a {X} b" "{X}" CHANGED "a <changed> b")
expect_case("once, over two lines" "${lines}" "    read (input);\n    use (input);"
            CHANGED "    read (input);\n    check (input);\n<changed>\n")
expect_case("missing" "a b" "{X}" REFUSED 0)
expect_case("twice" "{X} a {X}" "{X}" REFUSED 2)
expect_case("twice, as one line of several" "${lines}" "    read (input);" REFUSED 2)
expect_case("empty statement" "a b" "" REFUSED 0)

if(failures)
    message(FATAL_ERROR "varnix_change_client:${failures}")
endif()
message(STATUS "varnix_change_client changes a statement found exactly once, and only then")
