# JUCE's LV2 client, compiled into VarnixVST.lv2, with the changes below, and the program
# that writes the bundle's TTL files after the link.

set(_varnix_lv2_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_varnix_lv2_client "${_varnix_lv2_client_dir}/LV2/juce_LV2_Client.cpp")

file(READ "${_varnix_lv2_client}" _varnix_lv2_text)

# The plug-in's deletion. On Linux the client runs the plug-in's message loop on a thread of
# its own (JUCE's MessageThread) and deletes the plug-in on the host's thread without keeping
# that loop out, so a timer callback of the plug-in may go on in a deleted object (seen with
# JUCE's own LV2 hosting, which deletes and remakes the instance in prepareToPlay). The copy
# deletes it holding the message manager's lock; that thread is the client's own, never a host
# thread that may wait for the deletion. Still needed with JUCE 7.0.5.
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

# A host's parameter value. The client scales the host's plain value through the parameter's
# range, where a NaN or an infinity stops an assertion build and reaches the parameter as no
# value in a release build. The copy leaves the parameter as it is, as processor/HostParameter.h
# does for the other formats (the plug-in never sees the bad value, so nothing is reported).
# Still needed with JUCE 7.0.5.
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

# What LV2 hosts list the plug-in as. The TTL writer classes a plug-in JUCE takes for a synth
# (IS_SYNTH, kept for the VST3 class flags and categories) as lv2:InstrumentPlugin, and hosts
# list a MIDI step sequencer with the synthesizers: the copy classes it lv2:MIDIPlugin.
# Still needed with JUCE 7.0.5.
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "classes a synth for LV2 hosts"
                     [=["lv2:InstrumentPlugin"]=]
                     [=["lv2:MIDIPlugin" // Varnix: a MIDI sequencer, not an instrument]=])

# The author's e-mail. The writer gives the maker's e-mail address to foaf:mbox as it is,
# which Turtle reads as a file inside the bundle: the copy writes a mailto: address (the VST3
# factory keeps the plain one). Still needed with JUCE 7.0.5.
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "writes the maker's e-mail"
                     [=[foaf:mbox <" JucePlugin_ManufacturerEmail]=]
                     [=[foaf:mbox <mailto:" /* Varnix: an address */ JucePlugin_ManufacturerEmail]=])

# The manifest's presets. The writer labels each preset with its program's name, and the
# plug-in's one program has none (hosts list an empty entry): the copy labels a program
# without a name "Program <number>". Still needed with JUCE 7.0.5.
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "labels its presets"
                     [=["\trdfs:label \"" << proc.getProgramName (i) << "\" ;\n"]=]
                     [=["\trdfs:label \"" << (proc.getProgramName (i).isNotEmpty() ? proc.getProgramName (i) // Varnix: never empty
                                                     : "Program " + String (i + 1)) << "\" ;\n"]=])

# A discrete parameter's values. The writer declares a discrete parameter an enumeration whose
# scale points carry its 0..1 values, while its range, its default and what hosts send are
# plain values: "Pattern" 1..16 got the points 0, 0.0667 .. 1. The copy writes plain values,
# and marks a parameter whose values are all whole numbers lv2:integer, so that hosts offer
# 1..16. Still needed with JUCE 7.0.5.
set(_varnix_lv2_scale_points
[=[                os << "\t ;\n"
                      "\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "") << ";\n"
                      "\tlv2:scalePoint ";

                const auto maxIndex = numSteps - 1;

                for (int i = 0; i < numSteps; ++i)
                {
                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << value << " ;\n"]=])
set(_varnix_lv2_plain_scale_points
[=[                // Varnix: plain values; whole ones make an integer parameter.
                const auto* ranged = dynamic_cast<const RangedAudioParameter*> (&param);
                const auto plainValueOf = [&] (int index)
                {
                    const auto normalised = (float) index / (float) (numSteps - 1);
                    return ranged != nullptr ? ranged->convertFrom0to1 (normalised) : normalised;
                };
                auto wholeValues = ! param.isBoolean();

                for (int i = 0; i < numSteps; ++i)
                    wholeValues = wholeValues && plainValueOf (i) == std::round (plainValueOf (i));

                os << "\t ;\n"
                      "\tlv2:portProperty lv2:enumeration " << (param.isBoolean() ? ", lv2:toggled " : "")
                                                             << (wholeValues ? ", lv2:integer " : "") << ";\n"
                      "\tlv2:scalePoint ";

                const auto maxIndex = numSteps - 1;

                for (int i = 0; i < numSteps; ++i)
                {
                    const auto value = (float) i / (float) maxIndex;
                    const auto text = param.getText (value, 1024);

                    os << (i != 0 ? ", " : "") << "[\n"
                          "\t\trdfs:label \"" << text << "\" ;\n"
                          "\t\trdf:value " << plainValueOf (i) << " ;\n"]=])
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "writes a discrete parameter's values"
                     "${_varnix_lv2_scale_points}" "${_varnix_lv2_plain_scale_points}")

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
