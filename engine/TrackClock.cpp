/*
 * Turns the steps of a track into timed note-on and note-off events and releases them as the beat
 * phase moves on. It expects current, next and stepStart to be set before scheduleStepEvents,
 * which derives the step's fractions and queues its events in a ring buffer. On each tick advance
 * compares the front of that queue with the position and tells when the next step is due. Times
 * stay fractions until beatTime converts them for that comparison.
 */
#include "engine/TrackClock.h"

#include <algorithm>

namespace varnix
{
double beatTime (Fraction time) noexcept
{
    if (time.denominator <= 0)
        return 0.0;
    // Rounds down, not towards zero, so that rest is never negative: -1/4 gives whole -1 and rest
    // 3, which is -1 + 0.75.
    const std::int64_t whole = time.numerator >= 0 ? time.numerator / time.denominator
                                                   : -((-(std::int64_t) time.numerator + time.denominator - 1) / time.denominator);
    const std::int64_t rest = time.numerator - whole * time.denominator;
    return (double) whole + (double) ((float) rest / (float) time.denominator);
}

void TrackClock::setStepParameters (Fraction noteLength, int duration, int divider, int swing, bool con, bool on,
                                    int note, int velocity, const ChordCells& chord, int scaleNotes, bool scaleBound,
                                    int root, bool lastMasterStep) noexcept
{
    current.noteLength = noteLength;
    current.duration = duration;
    current.divider = divider;
    current.swing = swing;
    current.con = con ? 1 : 0;
    current.on = on ? 1 : 0;
    current.note = note;
    current.velocity = velocity;
    current.chord = chord;
    current.scaleNotes = scaleNotes;
    current.scaleBound = scaleBound ? 1 : 0;
    current.root = root;
    current.lastMasterStep = lastMasterStep ? 1 : 0;
    // scheduleStepEvents reads this flag, so a bar end has to be marked after this call and before
    // scheduling.
    current.barEndsAfter = 0;
}

void TrackClock::addStepOffset (Fraction offset) noexcept
{
    stepStart = addFraction (stepStart, offset);
}

void TrackClock::updateStepTimes() noexcept
{
    // Both times go stale when stepStart or the note length changes; advance reads nextStepTime,
    // so this must run again first.
    stepStartTime = beatTime (stepStart);
    nextStepTime = beatTime (addFraction (stepStart, current.noteLength));
}

int TrackClock::currentDivider() const noexcept
{
    return std::clamp (current.divider, 1, maxDivider);
}

void TrackClock::computeStepDurations() noexcept
{
    const auto length = current.noteLength;
    const int divider = currentDivider();

    stepEnd = addFraction (stepStart, length);
    swingOffset = multiplyFraction (length, reduceFraction (current.swing, 100));
    noteDuration = multiplyFraction (length, reduceFraction (current.duration, 100));
    // A quarter-beat step with divider 2 and duration 50 gives subLength 1/8 and subDuration 1/16.
    // The denominators are widened before the product so that it cannot overflow 32 bits.
    subLength = reduceFraction (length.numerator, (std::int64_t) length.denominator * divider);
    subDuration = reduceFraction (noteDuration.numerator, (std::int64_t) divider * noteDuration.denominator);
}

Fraction TrackClock::getRepeatOnTime (int i) const noexcept
{
    // Swing shifts all sub-notes by the same amount; the spacing between them stays subLength.
    const auto offset = reduceFraction ((std::int64_t) (i - 1) * subLength.numerator, subLength.denominator);
    return addFraction (addFraction (stepStart, offset), swingOffset);
}

Fraction TrackClock::getRepeatOffTime (int i) const noexcept
{
    return addFraction (getRepeatOnTime (i), subDuration);
}

void TrackClock::clearQueue() noexcept
{
    queueRead = 0;
    queueCount = 0;
    queue.fill (NoteEvent {});
}

void TrackClock::addEvent (Fraction time, bool noteOn, int subNoteIndex, bool muted) noexcept
{
    // Cannot fill up with the divider limited to 8, except by a con step's surviving
    // note-off; an event that finds the queue full is dropped rather than overwriting one
    // that is still pending.
    if (queueCount >= queueSize)
        return;

    auto& event = queue[(size_t) ((queueRead + queueCount) % queueSize)];
    event = NoteEvent {};
    event.time = beatTime (time);
    event.isNoteOn = noteOn ? 1 : 0;
    event.isNoteOff = noteOn ? 0 : 1;
    event.note = current.note;
    event.chord = current.chord;
    event.velocity = current.velocity;
    event.duration = current.duration;
    event.scaleNotes = current.scaleNotes;
    event.scaleBound = current.scaleBound;
    event.root = current.root;
    event.subNoteIndex = subNoteIndex;
    event.muted = muted ? 1 : 0;
    event.pending = 1;
    ++queueCount;
}

void TrackClock::scheduleStepEvents (bool muted) noexcept
{
    // The tie decision below needs next.con, so without a next step the queue and the step times
    // stay as they were.
    if (next.divider <= 0)
        return;

    computeStepDurations();
    updateStepTimes();

    // A fresh note or the last master step drops whatever is still queued; other steps must let an
    // earlier note-off through.
    if (current.lastMasterStep != 0 || (current.on != 0 && current.con == 0))
    {
        clearQueue();
    }
    else
    {
        // Keeps the previous step's pending note-off (a tied or silent step).
        for (auto& event : queue)
            if (event.pending == 0)
                event = NoteEvent {};
    }

    // Comes after the time update because a silent step still has to end: nextStepTime drives the
    // due flag.
    if (current.duration <= 0 || current.on == 0)
        return;

    const int divider = currentDivider();
    for (int i = 1; i <= divider; ++i)
    {
        // An undivided con step gets no note-on, and the step before it no note-off below, so one
        // note sounds across both.
        if (current.lastMasterStep != 0 || divider > 1 || current.con == 0)
            addEvent (getRepeatOnTime (i), true, i - 1, muted);

        if (current.barEndsAfter != 0 || divider > 1 || next.con == 0)
        {
            auto offTime = getRepeatOffTime (i);
            // Swing can push the note-off past the step: length 1/4, swing 50 and duration 100
            // give start + 3/8, cut to start + 1/4.
            if (isLessThan (stepEnd, offTime))
                offTime = stepEnd;
            addEvent (offTime, false, i - 1, muted);
        }
    }
}

bool TrackClock::advance (float phase, bool keepBeats) noexcept
{
    due = 0;
    noteOnReleased = 0;
    noteOffReleased = 0;
    if (! keepBeats)
    {
        lastPhase = 0.0f;
        beats = 0.0;
    }

    // A wrap from 0.98 to 0.01 counts one beat. After a reset lastPhase is 0, so no beat is
    // counted.
    if (phase < lastPhase)
    {
        // A host play head may step back a little; only a real drop is a new beat there.
        if (ignoresSmallBackwardSteps && lastPhase - phase < 0.025f)
            return false;
        beats += 1.0;
    }

    position = beats + phase + latencyOffset;

    while (queueCount > 0)
    {
        auto& event = queue[(size_t) queueRead];
        // Only the front is tested, so events leave in the order they were queued. If several of
        // one kind are due in one call, the released copy holds the last.
        if (event.pending == 0 || event.time > position)
            break;

        lastReleasedSlot = queueRead;
        queueRead = (queueRead + 1) % queueSize;
        --queueCount;
        event.pending = 0;

        if (event.isNoteOn != 0)
        {
            releasedNoteOn = event;
            noteOnReleased = 1;
        }
        else
        {
            releasedNoteOff = event;
            noteOffReleased = 1;
        }
    }

    lastPhase = phase;
    // Stays 1 on later ticks until nextStepTime is moved past the position.
    due = nextStepTime <= position ? 1 : 0;
    return due != 0;
}
} // namespace varnix
