#pragma once

namespace varnix
{
/** What kind of value a step control holds, independent of its step: the tag (IntTag) of
    the control, by which a value dragged from one column or given to all steps finds the
    matching control of another column. */
enum StepValueType
{
    stepValueNone = 0,
    stepValueMode = 1,
    stepValueOnRandom = 2,
    stepValuePitch = 3,
    stepValuePitchRandom = 4,
    stepValueUnused = 5,
    stepValueOctave = 6,
    stepValueOctaveRandom = 7,
    stepValueDuration = 8,
    stepValueDurationRandom = 9,
    stepValueVelocity = 10,
    stepValueVelocityRandom = 11,
    stepValueSwing = 12,
    stepValueSwingRandom = 13,
    stepValueDivider = 14,
    stepValueDividerRandom = 15,
    stepValueNoteRepeat = 16,
    stepValueNoteRepeatRandom = 17,
    stepValueTransposeMode = 18,
    stepValueOnProbability = 19,
    stepValueOnLock = 20,
    stepValuePitchLock = 21,
    stepValueOctaveLock = 22,
    stepValueDurationLock = 23,
    stepValueVelocityLock = 24,
    stepValueSwingLock = 25,
    stepValueDividerLock = 26,
    stepValueNoteRepeatLock = 27
};
} // namespace varnix
