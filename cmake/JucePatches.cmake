# Changes to JUCE: patches/juce-7.0.5/<file>.patch, one unified diff per JUCE file, each
# opening with what it changes and why (README.md, "Changes to JUCE"). The build compiles
# a copy of the JUCE file with its patch applied, written into <build>/juce_patched; a JUCE
# file that differs from the one the patch was made for stops configuring with the patch's
# name, so that a JUCE update never drops or misplaces a change unnoticed.
#
# Each JUCE file a patch changes is pinned: patches/juce-7.0.5/juce-originals.sha256 holds
# the SHA-256 of Debian's original file (as installed, CRLF line ends and all), one line per
# file in sha256sum's form, keyed by the path the patch's "+++" line names. The hash is
# checked before patching, so a JUCE file that differs anywhere, inside a hunk or far from
# every one, stops configuring with its name. The pins are of the originals, not of the
# patches: a patch is changed without touching them.
#
# A patch then applies exactly or not at all: GNU patch with no fuzz, and any hunk patch
# reports (found at another line than the patch says, with fuzz, or not at all) counts as
# a failure. Only patch's own verdict is read: its exit status and its "Hunk #" lines,
# never text that may hold a path. JUCE ships its sources with CRLF line ends; CMake reads
# them with LF ones, and the patches are made against that text (scripts/juce-patch.sh
# makes and updates them).

set(VARNIX_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/../patches/juce-7.0.5")
cmake_path(ABSOLUTE_PATH VARNIX_JUCE_PATCHES_DIR NORMALIZE)
if(NOT VARNIX_JUCE_PINS)
    set(VARNIX_JUCE_PINS "${VARNIX_JUCE_PATCHES_DIR}/juce-originals.sha256")
endif()
find_program(VARNIX_PATCH_PROGRAM patch)

# varnix_check_juce_pin(<JUCE file> <patch>)
#
# Stops configuring, naming the JUCE file, unless its SHA-256 is the one VARNIX_JUCE_PINS
# holds for the path the patch's "+++" line names.
function(varnix_check_juce_pin juce_file patch_file)
    file(STRINGS "${patch_file}" target REGEX "^\\+\\+\\+ " LIMIT_COUNT 1)
    string(REGEX REPLACE "^\\+\\+\\+ ([^\t]*).*" "\\1" target "${target}")
    if(NOT target)
        message(FATAL_ERROR "${patch_file} names no JUCE file (no \"+++\" line)")
    endif()
    set(pinned "")
    if(EXISTS "${VARNIX_JUCE_PINS}")
        file(STRINGS "${VARNIX_JUCE_PINS}" pins)
        foreach(pin IN LISTS pins)
            if(pin MATCHES "^([0-9a-f]+)  (.*)$" AND CMAKE_MATCH_2 STREQUAL target)
                set(pinned "${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endif()
    if(NOT pinned)
        message(FATAL_ERROR "No pin for ${target} (${patch_file}) in ${VARNIX_JUCE_PINS}: add the SHA-256 "
                            "of the JUCE file the patch was made for (scripts/juce-patch.sh pin ${target})")
    endif()
    file(SHA256 "${juce_file}" actual)
    if(NOT actual STREQUAL pinned)
        message(FATAL_ERROR "${juce_file} is not the JUCE file ${patch_file} was made for: its SHA-256 is "
                            "${actual}, ${VARNIX_JUCE_PINS} pins ${pinned}. Check the changed code, then "
                            "update the patch and its pin (scripts/juce-patch.sh).")
    endif()
endfunction()

# varnix_write_if_changed(<file> <text>)
#
# Writes the text through a copy that replaces the file only when the text changed, so that
# configuring again compiles nothing again.
function(varnix_write_if_changed file text)
    file(WRITE "${file}.new" "${text}")
    configure_file("${file}.new" "${file}" COPYONLY)
endfunction()

# varnix_apply_juce_patch(<JUCE file> <patch> <work folder> <text variable>)
#
# Sets <text variable> to the JUCE file's text (LF line ends) with the patch applied, or
# stops configuring: naming the JUCE file when it is not the pinned one (varnix_check_juce_pin),
# naming the patch unless every hunk applies exactly where the patch says. The work folder
# holds the copies patch reads and writes.
function(varnix_apply_juce_patch juce_file patch_file work_dir text_variable)
    if(NOT VARNIX_PATCH_PROGRAM)
        message(FATAL_ERROR "GNU patch is needed to apply ${patch_file} (Debian package patch)")
    endif()
    if(NOT EXISTS "${patch_file}")
        message(FATAL_ERROR "No patch ${patch_file} for ${juce_file}")
    endif()
    varnix_check_juce_pin("${juce_file}" "${patch_file}")
    get_filename_component(name "${patch_file}" NAME_WLE)
    file(READ "${juce_file}" original)
    file(MAKE_DIRECTORY "${work_dir}")
    set(original_copy "${work_dir}/${name}.original")
    set(patched_copy "${work_dir}/${name}.patched")
    file(WRITE "${original_copy}" "${original}")
    file(REMOVE "${patched_copy}")
    execute_process(
        COMMAND "${VARNIX_PATCH_PROGRAM}" --fuzz=0 --force --no-backup-if-mismatch
                --reject-file=- -o "${patched_copy}" -i "${patch_file}" "${original_copy}"
        INPUT_FILE /dev/null
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    # patch reports a hunk only when it did not apply exactly where the patch says.
    set(said "\n${output}\n${errors}")
    if(NOT result EQUAL 0 OR NOT EXISTS "${patched_copy}" OR said MATCHES "\nHunk #[0-9]+ ")
        message(FATAL_ERROR "${patch_file} does not apply exactly to ${juce_file}: the JUCE file "
                            "differs from the one the patch was made for. Check the changed code, "
                            "then update the patch (scripts/juce-patch.sh). patch said:\n${output}${errors}")
    endif()
    file(READ "${patched_copy}" text)
    set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

# varnix_patched_juce_text(<file under JUCE's modules folder> <text variable>)
#
# The JUCE file with patches/juce-7.0.5/<its name>.patch applied (varnix_apply_juce_patch).
# Configuring runs again when the JUCE file or the patch changes.
function(varnix_patched_juce_text juce_relative_file text_variable)
    get_filename_component(name "${juce_relative_file}" NAME)
    set(juce_file "${JUCE_MODULES_DIR}/${juce_relative_file}")
    set(patch_file "${VARNIX_JUCE_PATCHES_DIR}/${name}.patch")
    varnix_apply_juce_patch("${juce_file}" "${patch_file}" "${CMAKE_BINARY_DIR}/juce_patched/patching" text)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${juce_file}" "${patch_file}"
                                                                                          "${VARNIX_JUCE_PINS}")
    set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

# varnix_copy_juce_module_file(<module file> <included file> <patched copy> <first line> <output>)
#
# A copy of a JUCE module's .cpp file that includes the patched copy in place of the module's
# own <included file> (its include path as the module file writes it), and every other file
# of the module by its full path, since the copy lives in the build tree. <first line> (may
# be empty) opens the copy. Written into <output>, changed only when its text does.
function(varnix_copy_juce_module_file module_file included_file patched_copy first_line output)
    get_filename_component(module_dir "${module_file}" DIRECTORY)
    file(READ "${module_file}" text)
    set(include_line "#include \"${included_file}\"")
    string(REPLACE "${include_line}" "" without "${text}")
    string(LENGTH "${text}" text_length)
    string(LENGTH "${without}" without_length)
    string(LENGTH "${include_line}" include_length)
    math(EXPR count "(${text_length} - ${without_length}) / ${include_length}")
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${module_file} includes ${included_file} ${count} times, not once: "
                            "check the new code before building.")
    endif()
    string(REPLACE "${include_line}" "#include \"${patched_copy}\"" text "${text}")
    string(REGEX REPLACE "#include \"([^\"/:][^\":]*)\"" "#include \"${module_dir}/\\1\"" text "${text}")
    if(first_line)
        set(text "${first_line}\n${text}")
    endif()
    varnix_write_if_changed("${output}" "${text}")
endfunction()

# varnix_use_patched_client(<VST3|LV2> <file name> <text> <first line>)
#
# JUCE's plug-in clients are JUCE source files compiled per plug-in, not libraries we link:
# a change to one can only go into its text. The plug-in targets of the format then compile
# the given text in place of JUCE's client file of that name. It is written into
# <build>/juce_patched, changed only when the text does, and included from a copy of the
# format's module file (its first line the given comment), which JUCE's target of the format
# then lists instead of its own.
function(varnix_use_patched_client kind file_name text first_line)
    set(dir "${CMAKE_BINARY_DIR}/juce_patched")
    set(module_file "juce_audio_plugin_client_${kind}.cpp")

    varnix_write_if_changed("${dir}/${file_name}" "${text}")
    varnix_write_if_changed("${dir}/${module_file}" "${first_line}\n#include \"${file_name}\"\n")

    get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/juce_audio_plugin_client_${kind}\\.cpp$" "${dir}/${module_file}")
    set_property(TARGET juce_audio_plugin_client_${kind} PROPERTY INTERFACE_SOURCES "${sources}")
    if(NOT "${sources}" MATCHES "juce_patched/juce_audio_plugin_client_${kind}\\.cpp")
        message(FATAL_ERROR "JUCE's ${kind} client target no longer lists ${module_file}")
    endif()
endfunction()

# JUCE's VST3 wrapper, compiled into every bundle (patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch).
# The copy lives elsewhere: every include relative to the wrapper's folder ("../utility/...")
# becomes absolute, and configuring stops if one of another form is left.
function(varnix_use_patched_vst3_wrapper)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    varnix_patched_juce_text(juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp text)
    string(REPLACE "#include \"../" "#include \"${client_dir}/" text "${text}")
    varnix_use_patched_client(VST3 juce_VST3_Wrapper.cpp "${text}"
        "// JUCE's VST3 wrapper with the changes of patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch.")
endfunction()

# JUCE's LV2 client, compiled into VarnixVST.lv2 (patches/juce-7.0.5/juce_LV2_Client.cpp.patch).
function(varnix_use_patched_lv2_client)
    varnix_patched_juce_text(juce_audio_plugin_client/LV2/juce_LV2_Client.cpp text)
    varnix_use_patched_client(LV2 juce_LV2_Client.cpp "${text}"
        "// JUCE's LV2 client with the changes of patches/juce-7.0.5/juce_LV2_Client.cpp.patch.")
endfunction()

# varnix_use_patched_juce_module(<sources variable> <module> <file of the module>)
#
# Puts a copy of the module's .cpp file that includes the patched copy of the given file of
# the module (patches/juce-7.0.5/<its name>.patch) in the list of JUCE sources in place of
# the module's own.
function(varnix_use_patched_juce_module sources_variable module module_relative_file)
    set(dir "${CMAKE_BINARY_DIR}/juce_patched")
    get_filename_component(name "${module_relative_file}" NAME)
    varnix_patched_juce_text("${module}/${module_relative_file}" text)
    varnix_write_if_changed("${dir}/${name}" "${text}")

    set(module_file "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
    varnix_copy_juce_module_file("${module_file}" "${module_relative_file}" "${dir}/${name}"
        "// JUCE's ${module} module with the changes of patches/juce-7.0.5/${name}.patch."
        "${dir}/${module}.cpp")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module_file}")

    set(sources ${${sources_variable}})
    list(TRANSFORM sources REPLACE ".*/${module}/${module}\\.cpp$" "${dir}/${module}.cpp")
    if(NOT "${sources}" MATCHES "juce_patched/${module}\\.cpp")
        message(FATAL_ERROR "JUCE's ${module} module no longer lists ${module}.cpp")
    endif()
    set(${sources_variable} "${sources}" PARENT_SCOPE)
endfunction()
