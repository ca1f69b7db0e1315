#pragma once

#include "widgets/CopyPopups.h"

#include <array>

class VarnixAudioProcessor;

namespace varnix::mastertools
{
// The actions behind the master row's tool and copy buttons. They change the engine's
// current pattern directly (each cell one atomic exchange, by the engine's pattern edit
// operations) or copy between blocks of the pattern store, and then ask the editor's timer
// to rewrite the state tree from the engine. Message thread only.

/** The step sections in the order the row shows them. */
enum Section
{
    on,
    pitch,
    octave,
    duration,
    velocity,
    swing,
    divider,
    noteRepeat,
    sectionCount
};

/** The engine's section operations take their section flags in another order: pitch,
    octave, duration, velocity, swing, divider, on, note repeat. */
using EngineSectionFlags = std::array<bool, 8>;

/** The flags of one section, or of all eight (section = sectionCount). */
EngineSectionFlags engineFlagsFor (int section) noexcept;

/** One call of an engine section operation, as a tool button asks for it. */
struct SectionOperation
{
    enum Kind
    {
        randomize,
        reset,
        rotateLeft,
        rotateRight
    };

    Kind kind = randomize;
    /** randomize: draw the random switches instead of the values; reset and the shifts:
        include the random switches. */
    bool flag = false;
    EngineSectionFlags sections {};

    bool operator== (const SectionOperation& o) const noexcept
    {
        return kind == o.kind && flag == o.flag && sections == o.sections;
    }
};

/** What a tool button's release asks for: dice draws random switches with the right
    button, the other three include the random switches unless it was the right one. */
SectionOperation operationFor (SectionOperation::Kind kind, int section, bool rightButton) noexcept;

/** Runs the operation on the processor's current pattern and asks for a state refresh. */
void performSectionOperation (VarnixAudioProcessor&, const SectionOperation&);

/** Plus (or minus) on every one of the sixteen steps of a section other than on. Pitch
    plus stops at the scale's last note; with a scale that holds no note it changes
    nothing, since there is no valid degree to write. Then asks for a state refresh. */
void stepSectionValues (VarnixAudioProcessor&, int section, bool plus, bool rightButton, int swingResolution);

/** The amount plus and minus move a section by. */
int stepAmount (int section, bool rightButton, int swingResolution) noexcept;

/** The pattern being edited: the loaded pattern's number, 0 while none was selected. */
int getEditedPattern (VarnixAudioProcessor&) noexcept;

/** Stores the engine's state into the edited pattern's slot and returns the block that now
    holds it: the slot, or the edit block when the slot cannot take the store (the Max for
    Live edition keeps user patterns only while its device is ready), so that a copy never
    works on the slot's older content. -1 while no pattern is being edited. */
int storeEditedPattern (VarnixAudioProcessor&);

/** The copy popup's list: the filled patterns 1..16 other than the current one, ascending. */
juce::Array<int> filledPatternsExcept (VarnixAudioProcessor&, int current);

/** The confirmed copy of a section (code 0 all, 1 on … 8 note repeat) between the edited
    pattern and the patterns of the selection: mode 1 to them, then the pattern slots are
    told; mode 2 from them into the edited pattern (the last one wins), which is loaded
    again without counting as an edit. Other modes and no edited pattern copy nothing. */
void applySectionCopy (VarnixAudioProcessor&, int sectionCode, const PatternCopySelection&);
} // namespace varnix::mastertools
