# varnix_use_patched_client(<VST3|LV2> <file name> <text> <first line>)
#
# JUCE's plug-in clients are JUCE source files compiled per plug-in, not libraries we link:
# a change to one can only go into its text. The plug-in targets of the format then compile
# the given text in place of JUCE's client file of that name. It is written into
# <build>/juce_patched through a copy that changes only when the text does, so that
# configuring again compiles nothing again, and included from a copy of the format's module
# file (its first line the given comment), which JUCE's target of the format then lists
# instead of its own.
function(varnix_use_patched_client kind file_name text first_line)
    set(dir "${CMAKE_BINARY_DIR}/juce_patched")
    set(module_file "juce_audio_plugin_client_${kind}.cpp")

    file(WRITE "${dir}/${file_name}.new" "${text}")
    configure_file("${dir}/${file_name}.new" "${dir}/${file_name}" COPYONLY)
    file(WRITE "${dir}/${module_file}.new" "${first_line}\n#include \"${file_name}\"\n")
    configure_file("${dir}/${module_file}.new" "${dir}/${module_file}" COPYONLY)

    get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/juce_audio_plugin_client_${kind}\\.cpp$" "${dir}/${module_file}")
    set_property(TARGET juce_audio_plugin_client_${kind} PROPERTY INTERFACE_SOURCES "${sources}")
    if(NOT "${sources}" MATCHES "juce_patched/juce_audio_plugin_client_${kind}\\.cpp")
        message(FATAL_ERROR "JUCE's ${kind} client target no longer lists ${module_file}")
    endif()
endfunction()

# varnix_change_client(<text variable> <source> <what> <statement> <replacement>)
#
# Replaces a statement in the text of JUCE's client file <source> held in <text variable>.
# Configuring stops unless the text has the statement exactly once: a JUCE update that drops
# it would drop the change unnoticed, and one that repeats it would have the change made in
# places nobody has read. <what> says what the file no longer does as expected.
function(varnix_change_client text_variable source what statement replacement)
    # How often it occurs: what taking out every occurrence shortens the text by.
    set(count 0)
    string(LENGTH "${statement}" statement_length)
    if(statement_length GREATER 0)
        string(REPLACE "${statement}" "" without "${${text_variable}}")
        string(LENGTH "${${text_variable}}" text_length)
        string(LENGTH "${without}" without_length)
        math(EXPR count "(${text_length} - ${without_length}) / ${statement_length}")
    endif()
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${source} no longer ${what} as ${CMAKE_CURRENT_LIST_FILE} expects: "
                            "the statement it changes occurs ${count} times, not once. "
                            "Check the new code before building.")
    endif()
    string(REPLACE "${statement}" "${replacement}" text "${${text_variable}}")
    set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()
