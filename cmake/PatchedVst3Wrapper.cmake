# JUCE's VST3 wrapper, compiled into every bundle, with two changes to how it reads back
# the state trailer it appends.
#
# When the host hands a state back, the wrapper (JuceVST3Component::setStateInformation
# in juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp) looks for the private data
# trailer it appends to every state it saves: [int64 0][private data][int64 size]
# "JUCEPrivateData". It trusts the size field: a damaged or hostile state whose field
# claims more bytes than the block holds makes it read the private data from before the
# block and hand the plug-in a size past the block's end. A host that loads such a
# project would crash inside our bundle.
#
# The wrapper is a JUCE source file compiled per plug-in, not a library we link, so the
# check can only go into its text: the plug-in targets compile a copy of it made here at
# configure time, with the trailer taken as a trailer only when its size field fits in
# the block. A block whose trailer does not fit is handed to the plug-in whole, as a state
# saved by a JUCE version without the trailer would be; the plug-in's own reader then reads
# its chunk by the chunk's own length. Configuring stops when the wrapper no longer has the
# statement this patches, so a JUCE update cannot drop the check unnoticed.

set(_varnix_vst3_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_varnix_vst3_wrapper "${_varnix_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")

file(READ "${_varnix_vst3_wrapper}" _varnix_wrapper_text)

set(_varnix_trailer_test "if (magic == kJucePrivateDataIdentifier)")
# Varnix: the trailer counts only when its size field fits in the block.
set(_varnix_trailer_check
"if (magic == kJucePrivateDataIdentifier /* and its size field fits in the block: */
                 && size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                 && (uint64) ByteOrder::littleEndianInt64 (buffer + size - jucePrivDataIdentifierSize - sizeof (uint64))
                      <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))")

varnix_patch_client_text(_varnix_wrapper_text "${_varnix_vst3_wrapper}" "reads its state trailer"
                         _varnix_trailer_test _varnix_trailer_check)

# The private data inside the trailer is a value tree that the wrapper reads with the
# framework's recursive reader, which trusts every count and depth it finds: children nested
# 100,000 deep overflow the stack, a count of millions stalls the host. It is read by our own
# bounded reader instead (editions/standalone/WrapperPrivateState.cpp), which takes only the flat shape
# the wrapper writes and otherwise gives an invalid tree: bypass off, the plug-in's own chunk
# restored as usual.
set(_varnix_private_read "auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));")
set(_varnix_private_bounded_read
"auto privateData = varnix::readWrapperPrivateState (data, static_cast<size_t> (sizeInBytes)); // Varnix: bounded")
set(_varnix_declaration_anchor "#include <juce_audio_processors/format_types/juce_VST3Common.h>")
set(_varnix_declaration
"${_varnix_declaration_anchor}
namespace varnix { juce::ValueTree readWrapperPrivateState (const void* data, size_t numBytes); }")
varnix_patch_client_text(_varnix_wrapper_text "${_varnix_vst3_wrapper}" "reads its private state"
                         _varnix_private_read _varnix_private_bounded_read
                         _varnix_declaration_anchor _varnix_declaration)

# The copy lives elsewhere: its includes relative to the wrapper's folder become absolute.
string(REPLACE "#include \"../utility/" "#include \"${_varnix_vst3_client_dir}/utility/"
               _varnix_wrapper_text "${_varnix_wrapper_text}")

varnix_use_patched_client(VST3 juce_VST3_Wrapper.cpp "${_varnix_wrapper_text}"
    "// JUCE's VST3 wrapper with the state trailer reading of cmake/PatchedVst3Wrapper.cmake.")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_varnix_vst3_wrapper}")
