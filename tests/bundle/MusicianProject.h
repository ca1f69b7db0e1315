#pragma once

// A project a musician saved with the stand-alone edition, for the tests that restore it
// into a bundle and play it.

#include "platform/CrashHandler.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/StateIdentifiers.h"

namespace bundletest
{
/** Root notes of the sixteen patterns: none is the pot's double-click value 24, some are
    the ones a musician tried (25, 30, 40, 50). */
inline constexpr int rootNotes[16] { 25, 30, 40, 50, 0, 12, 47, 36, 31, 26, 44, 7, 18, 33, 41, 29 };

/** The project a musician saved: sixteen patterns, every header value and many step values
    away from what the editor's controls start at, the current pattern given. Made by the
    stand-alone edition's own processor, as the plug-in writes it into a host's project. */
inline juce::MemoryBlock makeProject (int currentPattern)
{
    using namespace varnix;
    // This process is not a plug-in host: its own crash handling stays as it is.
    platform::setCrashHandlerDisabled (true);

    VarnixAudioProcessor processor (VarnixAudioProcessor::Edition::standalone);
    processor.refreshStateTree();
    auto& tree = processor.getStateTree();
    const auto set = [&tree] (const juce::Identifier& id, const juce::var& value)
    { tree.setProperty (id, value, nullptr); };

    for (int p = 1; p <= 16; ++p)
    {
        set (StateIds::rootNote, rootNotes[p - 1]);
        set (StateIds::stepLength, 1 + (p * 5) % 16);
        set (StateIds::scale, 1 + (p * 7) % 24);
        set (StateIds::barCount, 1 + p % 4);
        // "same", "next" or a fixed pattern: never the random choice, so both runs play alike.
        set (StateIds::nextPattern, p % 3 == 0 ? 99 : p % 3 == 1 ? 100 : 1 + (p + 4) % 16);
        set (StateIds::changeMode, 1 + p % 2);
        set (StateIds::swingOn, p % 2);
        set (StateIds::swing, (p * 9) % 70);
        set (StateIds::transpose, p % 5 - 2);

        for (int n = 1; n <= 16; ++n)
        {
            set (familyMember (Family::stepOnMode, n), (p + n) % 4 != 0 ? 1 : 0);
            set (familyMember (Family::stepPitch, n), (p * 3 + n * 5) % 12);
            set (familyMember (Family::stepVelocity, n), 40 + (p * 7 + n * 11) % 80);
            set (familyMember (Family::stepOctave, n), (p + n) % 3 - 1);
        }

        processor.storePattern (p, true);
    }

    processor.countFilledPatterns();
    processor.loadPattern (currentPattern);

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}
} // namespace bundletest
