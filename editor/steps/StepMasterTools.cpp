/*
 * Runs the edits that act on whole sections of the steps. A section number and the mouse button
 * become a set of engine flags and an operation, which is applied to the sequencer config and
 * followed by a refresh request. Copying sections between patterns takes another path: the edited
 * pattern is stored first, and the copy then works on the block that took the store.
 */
#include "editor/steps/StepMasterTools.h"

#include "engine/PatternEditOperations.h"
#include "engine/ScaleTable.h"
#include "processor/VarnixAudioProcessor.h"
#include "state/AppSettings.h"

namespace varnix::mastertools
{
namespace
{
    /** Where each shown section's flag sits in the engine's order. */
    constexpr int engineIndex[sectionCount] = { 6, 0, 1, 2, 3, 4, 5, 7 };

    void requestRefresh (VarnixAudioProcessor& processor) noexcept
    {
        processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
    }

    // Raises the load request as well as the plain one; used after a pattern was loaded back into
    // the editor.
    void requestRefreshWithoutEdit (VarnixAudioProcessor& processor) noexcept
    {
        processor.raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
        processor.raiseRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
    }
} // namespace

// Section 0 sets flag 6 and section 1 sets flag 0, while sectionCount itself sets all flags. Other
// numbers outside the range leave all flags false.
EngineSectionFlags engineFlagsFor (int section) noexcept
{
    EngineSectionFlags flags {};
    if (section == sectionCount)
        flags.fill (true);
    else if (section >= 0 && section < sectionCount)
        flags[(size_t)engineIndex[section]] = true;
    return flags;
}

SectionOperation operationFor (SectionOperation::Kind kind, int section, bool rightButton) noexcept
{
    SectionOperation op;
    op.kind = kind;
    // The button works the other way round for randomize: there the right button sets the flag,
    // for the other kinds the left one does.
    op.flag = kind == SectionOperation::randomize ? rightButton : !rightButton;
    op.sections = engineFlagsFor (section);
    return op;
}

void performSectionOperation (VarnixAudioProcessor& processor, const SectionOperation& op)
{
    auto& config = processor.getSequencerConfig();
    const auto& s = op.sections;

    switch (op.kind)
    {
    case SectionOperation::randomize:
        PatternEdit::randomizeStepSections (config, op.flag, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        break;
    case SectionOperation::reset:
    {
        const auto& settings = getAppSettings();
        PatternEdit::resetStepSections (config, settings.durationDefault.get(),
                                        settings.velocityDefault.get(), op.flag, s[0], s[1], s[2], s[3], s[4],
                                        s[5], s[6], s[7]);
        break;
    }
    case SectionOperation::rotateLeft:
        PatternEdit::rotateStepSectionsLeft (config, op.flag, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        break;
    case SectionOperation::rotateRight:
        PatternEdit::rotateStepSectionsRight (config, op.flag, s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                                              s[7]);
        break;
    }

    requestRefresh (processor);
}

// With a swing resolution of 1 the left button steps by 5 and the right by 1; a resolution of 4
// steps by 4 with either button.
int stepAmount (int section, bool rightButton, int swingResolution) noexcept
{
    switch (section)
    {
    case duration:
    case velocity:
        return rightButton ? 1 : 5;
    case swing:
        return swingResolution == 1 && !rightButton ? 5 : swingResolution;
    default:
        return 1;
    }
}

void stepSectionValues (VarnixAudioProcessor& processor, int section, bool plus, bool rightButton,
                        int swingResolution)
{
    // sectionCount, which means all sections elsewhere, is turned away here too.
    if (section <= on || section >= sectionCount)
        return;

    auto& config = processor.getSequencerConfig();

    const auto amount = stepAmount (section, rightButton, swingResolution);
    const auto f = engineFlagsFor (section);

    // Flag 6 is left out of both calls: it belongs to section 0, which has no value to step.
    if (plus)
        PatternEdit::increaseStepSections (config, amount, f[0], f[1], f[2], f[3], f[4], f[5], f[7]);
    else
        PatternEdit::decreaseStepSections (config, amount, f[0], f[1], f[2], f[3], f[4], f[5], f[7]);

    requestRefresh (processor);
}

// Returns 0 when the current pattern is not one of the slots 1 to 16.
int getEditedPattern (VarnixAudioProcessor& processor) noexcept
{
    const auto pattern = processor.getCurrentPattern();
    return pattern >= 1 && pattern <= 16 ? pattern : 0;
}

// Returns the block that now holds the edited content, or -1 when no slot is being edited. Callers
// must go on with the returned block, as it can differ from the current pattern.
int storeEditedPattern (VarnixAudioProcessor& processor)
{
    const auto pattern = getEditedPattern (processor);
    if (pattern == 0)
        return -1;

    processor.storePattern (pattern, false);
    // The modified mark tells whether the slot took the store.
    if (!processor.isPatternModified (pattern))
        return pattern;

    // The slot kept its older content: the edit block always takes the store.
    processor.storePattern (VarnixAudioProcessor::editBlock, false);
    return VarnixAudioProcessor::editBlock;
}

juce::Array<int> filledPatternsExcept (VarnixAudioProcessor& processor, int current)
{
    juce::Array<int> numbers;
    for (int p = 1; p <= 16; ++p)
        if (p != current && processor.isPatternFilled (p))
            numbers.add (p);
    return numbers;
}

void applySectionCopy (VarnixAudioProcessor& processor, int sectionCode,
                       const PatternCopySelection& selection)
{
    if (sectionCode < 0 || sectionCode > 8)
        return;

    // Kept apart from the block: after a store to the edit block, only this number still keeps the
    // pattern from being copied onto itself.
    const auto pattern = getEditedPattern (processor);
    const auto block = storeEditedPattern (processor);
    if (block < 0)
        return;

    if (selection.mode == 1)
    {
        // With pattern 3 edited and 3, 5 and 20 chosen, only 5 is written.
        for (auto target : selection.numbers)
            if (target >= 1 && target <= 16 && target != pattern)
                processor.copyPatternSection (sectionCode, block, target);

        processor.countFilledPatterns();
        processor.callPatternChangedListeners (0, true);
    }
    else if (selection.mode == 2)
    {
        for (auto source : selection.numbers)
            if (source >= 1 && source <= 16 && source != pattern)
                processor.copyPatternSection (sectionCode, source, block);

        // The copies changed the stored block, so it is loaded back into the editor. The last
        // argument is 0 if the block is the pattern's own slot; if pattern 3 went to the edit
        // block, it is 3.
        processor.loadPattern (block, false, block == pattern ? 0 : pattern);
        requestRefreshWithoutEdit (processor);
    }
}
} // namespace varnix::mastertools
