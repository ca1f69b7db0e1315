# JUCE's VST3 wrapper, compiled into every bundle, with the changes below. The wrapper is a
# JUCE source file compiled per plug-in, not a library we link, so a change can only go into
# its text: the plug-in targets compile a copy of it made here at configure time
# (cmake/PatchedJuceClient.cmake).

set(_varnix_vst3_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_varnix_vst3_wrapper "${_varnix_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")

file(READ "${_varnix_vst3_wrapper}" _varnix_wrapper_text)

# Replaces a statement of the wrapper's text with the copy's own (varnix_change_client,
# cmake/PatchedJuceClient.cmake); `what` says what the wrapper no longer does when it has it no more.
function(varnix_change_wrapper what statement replacement)
    varnix_change_client(_varnix_wrapper_text "${_varnix_vst3_wrapper}" "${what}" "${statement}" "${replacement}")
    set(_varnix_wrapper_text "${_varnix_wrapper_text}" PARENT_SCOPE)
endfunction()

# The state trailer. When the host hands a state back, the wrapper (setStateInformation) takes
# the end of the block for the trailer it appends to every state, [int64 0][private data]
# [int64 size]"JUCEPrivateData", and trusts the size field: a damaged or hostile state whose
# field claims more than the block holds makes it read before the block and hand the plug-in a
# size past its end. The copy takes the trailer only when its size field fits in the block;
# otherwise the plug-in gets the whole block, as from a JUCE without the trailer, and reads its
# chunk by the chunk's own length. Still needed with JUCE 7.0.5.
set(_varnix_trailer_test "if (magic == kJucePrivateDataIdentifier)")
set(_varnix_trailer_check
"if (magic == kJucePrivateDataIdentifier /* and its size field fits in the block: */
                 && size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                 && (uint64) ByteOrder::littleEndianInt64 (buffer + size - jucePrivDataIdentifierSize - sizeof (uint64))
                      <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))")

varnix_change_wrapper ("reads its state trailer" "${_varnix_trailer_test}" "${_varnix_trailer_check}")

# The private data. The trailer's private data is a value tree that the wrapper reads with the
# framework's recursive reader, which trusts every count and depth it finds: children nested
# 100,000 deep overflow the stack, a count of millions stalls the host. The copy reads it with
# our bounded reader (editions/standalone/WrapperPrivateState.cpp), which takes only the flat
# shape the wrapper writes and otherwise gives an invalid tree: bypass off, the plug-in's own
# chunk restored as usual. Still needed with JUCE 7.0.5.
set(_varnix_private_read "auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));")
set(_varnix_private_bounded_read
"auto privateData = varnix::readWrapperPrivateState (data, static_cast<size_t> (sizeInBytes)); // Varnix: bounded")
set(_varnix_declaration_anchor "#include <juce_audio_processors/format_types/juce_VST3Common.h>")
set(_varnix_declaration
"${_varnix_declaration_anchor}
namespace varnix { juce::ValueTree readWrapperPrivateState (const void* data, size_t numBytes); }")
varnix_change_wrapper ("reads its private state" "${_varnix_private_read}" "${_varnix_private_bounded_read}")
varnix_change_wrapper ("reads its private state" "${_varnix_declaration_anchor}" "${_varnix_declaration}")

# Building the component on a host's worker thread. On Linux the component keeps its pointers
# in LockedVSTComSmartPtr, whose assignment through a temporary takes the message manager's
# lock even where nothing is released, so the constructor waits for the message thread: a host
# whose UI thread (JUCE's message thread once an editor is attached) waits for that worker
# never gets it. The copy takes a first pointer without the lock and takes it only to replace
# one; the constructor's assignment is checked to stay as it is. Still needed with JUCE 7.0.5.
set(_varnix_locked_assignment_anchor "        LockedVSTComSmartPtr& operator= (const LockedVSTComSmartPtr&) = default;")
set(_varnix_locked_assignment
"${_varnix_locked_assignment_anchor}

        // Varnix: a first pointer is taken without the message manager's lock (nothing is
        // released); only replacing one takes it.
        template <typename Other, std::enable_if_t<std::is_same_v<Other, VSTComSmartPtr<T>>, int> = 0>
        LockedVSTComSmartPtr& operator= (const Other& ptrIn)
        {
            if (ptr.get() == nullptr)
            {
                ptr = ptrIn;
                return *this;
            }

            const MessageManagerLock mmLock;
            ptr = ptrIn;
            return *this;
        }")
set(_varnix_component_assignment
    "comPluginInstance = VSTComSmartPtr<JuceAudioProcessor> { new JuceAudioProcessor (pluginInstance) };")
varnix_change_wrapper ("builds its component" "${_varnix_component_assignment}" "${_varnix_component_assignment}")
varnix_change_wrapper ("builds its component" "${_varnix_locked_assignment_anchor}" "${_varnix_locked_assignment}")

# The controller's values. Its parameter clamps the host's normalised value to 0..1: an infinity
# becomes the range's end and reaches the plug-in as that, a NaN passes the clamp and stays in
# the controller, which reports it back to the host. The copy's controller keeps the value it
# has (the audio thread's changes reach the plug-in's parameters unclamped; those keep their
# values themselves, processor/HostParameter.h). Still needed with JUCE 7.0.5.
set(_varnix_controller_clamp "            v = jlimit (0.0, 1.0, v);\n\n            if (v != valueNormalized)")
set(_varnix_controller_check
    "            // Varnix: NaN and the infinities leave the parameter as it is.\n            if (! std::isfinite (v))\n                return false;\n\n${_varnix_controller_clamp}")
varnix_change_wrapper ("clamps its controller's values" "${_varnix_controller_clamp}" "${_varnix_controller_check}")

# The wrapper's own parameters: "Bypass" (an AudioParameterBool of the wrapper's, as the
# plug-in has no bypass parameter of its own), the program parameter, and the 2,080
# "MIDI CC n|m" parameters of its controller. The audio thread's parameter changes hand
# "Bypass" the host's value unchecked (+inf bypasses the plug-in, NaN and -inf switch it
# off), and the MIDI CC parameters are the VST3 SDK's own, which clamp the infinities and
# keep a NaN. As for the plug-in's own parameters, NaN and the infinities leave them as they
# were, with every parameter id as it was: the controller takes no such value for any
# parameter (and has the host read the values back, as the plug-in does for its own), and
# the audio thread none for the wrapper's parameters or a MIDI CC.
# Still needed with JUCE 7.0.5.
set(_varnix_controller_state "    tresult PLUGIN_API setComponentState (IBStream* stream) override\n")
set(_varnix_controller_finite
"    // Varnix: NaN and the infinities leave any parameter of the controller as it is (JUCE
    // 7.0.5's MIDI CC parameters keep a NaN and clamp the infinities); the host is asked to
    // read the values back, once for all such values until it has.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        if (std::isfinite (value))
            return EditController::setParamNormalized (tag, value);

        if (! valuesReadBackPending.exchange (true))
            MessageManager::callAsync ([self = VSTComSmartPtr<JuceVST3EditController> (this)]
                                       {
                                           self->valuesReadBackPending = false;
                                           self->componentRestarter.restart (Vst::kParamValuesChanged);
                                       });

        return kResultFalse;
    }

    std::atomic<bool> valuesReadBackPending { false };

${_varnix_controller_state}")
varnix_change_wrapper ("takes its controller's values" "${_varnix_controller_state}" "${_varnix_controller_finite}")

set(_varnix_midi_cc_change "if (const auto change = getPointFromQueue (paramQueue, point))")
varnix_change_wrapper ("takes the audio thread's MIDI CC values" "${_varnix_midi_cc_change}"
    "if (const auto change = getPointFromQueue (paramQueue, point); change && std::isfinite (change->value)) // Varnix: JUCE 7.0.5 takes any value")
set(_varnix_own_parameter_change "setValueAndNotifyIfChanged (*param, (float) change->value);")
set(_varnix_own_parameter_finite
"// Varnix: the wrapper's own parameters take no NaN or infinity (JUCE 7.0.5 hands them any
                        // value); the plug-in's parameters keep such values themselves and report them.
                        if (std::isfinite (change->value)
                            || ! ((vstParamID == comPluginInstance->getBypassParamID() && ! comPluginInstance->isBypassRegularParameter())
                                  || vstParamID == comPluginInstance->getProgramParamID()))
                            ${_varnix_own_parameter_change}")
varnix_change_wrapper ("takes the audio thread's parameter values" "${_varnix_own_parameter_change}" "${_varnix_own_parameter_finite}")

# A kept value that is no number. The plug-in's parameters keep their value and the plug-in
# asks the host to read the values back, without a gesture or an edit that a host recording
# automation would take for the user's: processor/HostParameter.h. JUCE's ChangeDetails have
# no flag for changed values; the wrapper's answer to changed parameter information (the
# host rescans the parameters and updates its controls) takes in VST3's kParamValuesChanged
# as well. Still needed with JUCE 7.0.5.
set(_varnix_info_changed "        if (details.parameterInfoChanged)\n        {\n")
varnix_change_wrapper ("reports changed parameter information" "${_varnix_info_changed}"
"        // Varnix: the host reads the values again too (JUCE 7.0.5 has it rescan the titles only).
        if (details.parameterInfoChanged)
            flags |= Vst::kParamValuesChanged;

${_varnix_info_changed}")

# The copy lives elsewhere: every include relative to the wrapper's folder becomes absolute
# (all of them, not one statement), and configuring stops if one of another form is left.
# Needed by every copy of JUCE 7.0.5's wrapper.
string(REPLACE "#include \"../utility/" "#include \"${_varnix_vst3_client_dir}/utility/"
               _varnix_wrapper_text "${_varnix_wrapper_text}")
string(FIND "${_varnix_wrapper_text}" "#include \"../" _varnix_relative_include)
if(NOT _varnix_relative_include EQUAL -1)
    message(FATAL_ERROR "${_varnix_vst3_wrapper} includes a file by a path ${CMAKE_CURRENT_LIST_FILE} "
                        "does not make absolute: check the new code before building.")
endif()

varnix_use_patched_client(VST3 juce_VST3_Wrapper.cpp "${_varnix_wrapper_text}"
    "// JUCE's VST3 wrapper with the changes of cmake/PatchedVst3Wrapper.cmake.")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_varnix_vst3_wrapper}")
