// The VST3 SDK's implementation files (and the interface ids JUCE adds), compiled once for
// the VST3 wrapper of every bundle, which includes the SDK's headers only
// (varnix_vst3_wrapper in processor/CMakeLists.txt).
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
