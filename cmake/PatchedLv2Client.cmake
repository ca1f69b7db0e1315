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
        varnix::setHostMidiOutputBytes (*processor, ports.getOutputCapacity() - varnix::getLv2OutputBytesBesideMidi (*processor));\n")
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
