# JUCE's LV2 client, compiled into VarnixVST.lv2, with the changes below, and the program
# that writes the bundle's TTL files after the link.

set(_varnix_lv2_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_varnix_lv2_client "${_varnix_lv2_client_dir}/LV2/juce_LV2_Client.cpp")

file(READ "${_varnix_lv2_client}" _varnix_lv2_text)

# Ports a host leaves unconnected. The client marks the audio ports of a bus that is off by
# default lv2:connectionOptional, and the LV2 standard lets a host connect such a port to
# nothing (NULL): lilv's hosts and JUCE's own LV2 hosting do for the default bus layout.
# JUCE 7.0.5 still copies every audio input and fills every output of a suspended plug-in
# without looking, and the host's first block crashes it (a copy from address 0). The
# patched client reads an unconnected input as silence and writes no unconnected output;
# an unconnected MIDI output (no host may leave it so, but none is trusted to) gets no
# events. The control ports it already checks.
set(_varnix_lv2_input_copy
"            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());")
set(_varnix_lv2_checked_input_copy
"        {
            // Varnix: an input the host left unconnected is silence.
            if (const auto* input = ports.getBufferForAudioInput (i))
                audio.copyFrom (i, 0, input, audio.getNumSamples());
            else
                audio.clear (i, 0, audio.getNumSamples());
        }")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "copies its audio inputs"
                     "${_varnix_lv2_input_copy}" "${_varnix_lv2_checked_input_copy}")
set(_varnix_lv2_suspended_fill "                    std::fill (ptr, ptr + numSteps, 0.0f);")
set(_varnix_lv2_checked_suspended_fill
"                    if (ptr != nullptr) // Varnix: an output the host left unconnected
                        std::fill (ptr, ptr + numSteps, 0.0f);")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "silences the outputs of a suspended plug-in"
                     "${_varnix_lv2_suspended_fill}" "${_varnix_lv2_checked_suspended_fill}")
set(_varnix_lv2_start_writing "        ports.prepareToWrite();\n")
set(_varnix_lv2_checked_start_writing
"        if (! ports.hasOutput()) // Varnix: no MIDI output connected
        {
            ports.writeLatency (processor->getLatencySamples());
            return;
        }

        ports.prepareToWrite();\n")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "writes its MIDI output"
                     "${_varnix_lv2_start_writing}" "${_varnix_lv2_checked_start_writing}")

# The room of the MIDI output. A host gives the output as a buffer of the bytes the TTL's
# rsz:minimumSize asks for or more, and the client writes the parameter messages, then the
# block's MIDI into it, dropping silently whatever does not fit. JUCE 7.0.5 still asks for
# 8,192 bytes besides the parameter messages, about 340 MIDI events, where a block of the
# plug-in may carry up to 2,048 (varnix::MidiThruOutput::blockCapacity): under a flood of
# MIDI thru the end of the block, its note-offs and controller 123, was lost. The patched
# client asks for room for the whole block (8 bytes more: the client counts the sequence's
# atom header in the size the host writes there), and before each block tells the plug-in
# the bytes the host actually gave for MIDI, besides a parameter message for every parameter
# and the state notice; the plug-in keeps what it adds thru within them.
set(_varnix_lv2_defines "#include \"JuceLV2Defines.h\"\n")
set(_varnix_lv2_room_declarations
"${_varnix_lv2_defines}
// Varnix: the room of the MIDI output (processor/plugins/VarnixVSTPlugin.cpp).
namespace varnix
{
/** The bytes a block of the plug-in's MIDI takes as atom events at most. */
int getLargestMidiOutputBytes() noexcept;
/** Before each block, on the audio thread: the bytes the host's output holds for MIDI. */
void setHostMidiOutputBytes (juce::AudioProcessor& processor, int bytes) noexcept;
/** The bytes of the output that go to other than MIDI at most: the sequence's header, a
    parameter message (patch:Set, 72 bytes) for every parameter, the state notice. */
inline int getLv2OutputBytesBesideMidi (const juce::AudioProcessor& processor) noexcept
{
    return 16 + processor.getParameters().size() * 72 + 24;
}
}
")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "includes its defines"
                     "${_varnix_lv2_defines}" "${_varnix_lv2_room_declarations}")
set(_varnix_lv2_minimum_size
"        const auto atomPortMinSize = proc.getParameters().size() * patchSetSizeBytes + additionalSize;")
set(_varnix_lv2_block_minimum_size
"        // Varnix: room for a whole block of the plug-in's MIDI besides the parameter messages.
        const auto atomPortMinSize = jmax (proc.getParameters().size() * patchSetSizeBytes + additionalSize,
                                           8 + varnix::getLv2OutputBytesBesideMidi (proc) + varnix::getLargestMidiOutputBytes());")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "sizes its atom ports"
                     "${_varnix_lv2_minimum_size}" "${_varnix_lv2_block_minimum_size}")
set(_varnix_lv2_before_block "        jassert (countNaNs (audio) == 0);\n")
set(_varnix_lv2_room_before_block
"${_varnix_lv2_before_block}
        // Varnix: the bytes the host's output holds for this block's MIDI.
        // A host buffer too small for the parameter messages, or none, leaves no room (never a
        // negative count, which would read as a host that counts events).
        varnix::setHostMidiOutputBytes (*processor, jmax (0, (int) ports.getOutputCapacity() - varnix::getLv2OutputBytesBesideMidi (*processor)));\n")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "runs a block"
                     "${_varnix_lv2_before_block}" "${_varnix_lv2_room_before_block}")
set(_varnix_lv2_prepare_to_write "    void prepareToWrite()\n")
set(_varnix_lv2_output_queries
"    // Varnix: whether the host connected the MIDI output, and the bytes it gave there.
    bool hasOutput() const noexcept { return outputData != nullptr; }
    int getOutputCapacity() const noexcept { return outputData != nullptr ? (int) outputData->atom.size : 0; }

${_varnix_lv2_prepare_to_write}")
varnix_change_client(_varnix_lv2_text "${_varnix_lv2_client}" "writes its MIDI output"
                     "${_varnix_lv2_prepare_to_write}" "${_varnix_lv2_output_queries}")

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
