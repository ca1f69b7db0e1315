/*
 * Turns MIDI messages and queued setting changes into the tables of notes that the keyboard plays.
 * A key press or release updates the slot of that key in heldNotes; updateHeldNotes then recounts
 * and rebuilds the sorted, arpeggio or chord table that the current keyboard mode needs. Settings
 * travel through a queue and take effect when applyPendingChanges drains it, which rebuilds the
 * tables that depend on them. A pitch bend in mode 4 derives bentNotes from playNotes, and
 * getPlayTable chooses between the two. The counts must be current before a table is built,
 * because the builders read heldCount.
 */
#include "engine/KeyboardState.h"

#include "engine/KeyboardNoteTables.h"
#include "engine/KeyboardStateSort.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace varnix
{
//==============================================================================
KeyboardSettingQueue::KeyboardSettingQueue() noexcept
{
    for (auto& value : latest)
        value.store (0, std::memory_order_relaxed);
}

// The newest value and its bit are stored before the queue is tried, so they are recorded even
// when the queue is full. The value goes first: a reader that acquires the bit then also sees a
// value at least that new.
void KeyboardSettingQueue::post (KeyboardSetting setting, std::int32_t value) noexcept
{
    const auto index = static_cast<size_t> (setting);
    if (index >= static_cast<size_t> (KeyboardSetting::numSettings))
        return;

    latest[index].store (value, std::memory_order_release);
    // Shifting an unsigned int limits this scheme to 32 settings.
    postedSettings.fetch_or (1u << index, std::memory_order_release);

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
    {
        // A release is an event rather than a value, so its loss gets a flag of its own.
        if (setting == KeyboardSetting::releaseHeldNotes)
            releaseLost.store (true, std::memory_order_release);
        overflowed.store (true, std::memory_order_release);
        return;
    }

    // The one requested slot lies in either the first or the second block. finishedWrite publishes
    // it, so the change has to be stored before that call.
    changes[static_cast<size_t> (size1 > 0 ? start1 : start2)] = { setting, value };
    fifo.finishedWrite (1);
}

bool KeyboardSettingQueue::pop (Change& change) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;

    // Copied before finishedRead, which hands the slot back to the writer.
    change = changes[static_cast<size_t> (size1 > 0 ? start1 : start2)];
    fifo.finishedRead (1);
    return true;
}

//==============================================================================
KeyboardState::KeyboardState()
{
    // The system generator is a function-local static: create it here, off the audio thread,
    // so that the first random arpeggio note does not run its guarded initialisation.
    systemRandom();
}

void KeyboardState::post (KeyboardSetting setting, std::int32_t value) noexcept
{
    settingChangesFromMessageThread.post (setting, value);
}

void KeyboardState::applyPendingChanges() noexcept
{
    settingChangesFromMessageThread.drain ([this] (KeyboardSetting setting, std::int32_t value)
                                           { applySetting (setting, value); });
}

void KeyboardState::applySetting (KeyboardSetting setting, std::int32_t v) noexcept
{
    markChanged();

    switch (setting)
    {
        case KeyboardSetting::keyboardScaleMode:
        case KeyboardSetting::scaleMask:
        case KeyboardSetting::rootNote:
        {
            auto& cell = setting == KeyboardSetting::keyboardScaleMode ? keyboardScaleMode
                         : setting == KeyboardSetting::scaleMask       ? scaleMask
                                                                       : rootNote;
            if (cell.get() != v)
            {
                // Refiltering precedes the rebuild because buildArpNotes reads filteredNote.
                cell = v;
                refilterHeldNotes();
                buildArpNotes();
            }
            break;
        }

        case KeyboardSetting::bendUpRange:
            bendUpRange = v;
            updateBendFromRange();
            break;

        case KeyboardSetting::bendDownRange:
            bendDownRange = v;
            updateBendFromRange();
            break;

        case KeyboardSetting::keyboardMode:
            if (keyboardMode.get() != v)
            {
                // Stored before the rebuilds, as sortHeldNotes works only in mode 2 and
                // buildArpNotes only in mode 3.
                keyboardMode = v;
                if (v == 2)
                {
                    resetArpPosition();
                    sortHeldNotes();
                }
                else if (v == 3)
                {
                    buildArpNotes();
                }
            }
            break;

        case KeyboardSetting::latchMode:
            if (latchMode.get() != v)
            {
                // With no key down, no key release would follow to end the latched chord, so it is
                // ended here.
                if (v == 1 && heldCount.get() > 0 && keysDown.get() == 0)
                    releaseHeldNotes();
                latchMode = v;
            }
            break;

        case KeyboardSetting::transposeMode:
            if (transposeMode.get() != v)
            {
                transposeMode = v;
                sortHeldNotes();
            }
            break;

        case KeyboardSetting::arpMode:
            if (arpMode.get() != v)
            {
                // The mode decides both the direction of the octave copies and the sort order, so
                // the table has to be built again.
                arpMode = v;
                buildArpNotes();
            }
            break;

        case KeyboardSetting::arpRange:
            // The range selects octave groups, of which there are four: anything else would
            // index past them.
            if (v >= 1 && v <= arpGroupCount && arpRange.get() != v)
            {
                arpRange = v;
                buildArpNotes();
            }
            break;

        case KeyboardSetting::octaveRandomMode: octaveRandomMode = v; break;
        case KeyboardSetting::pitchBendMode: pitchBendMode = v; break;
        case KeyboardSetting::transportMode: transportMode = v; break;
        case KeyboardSetting::releaseHeldNotes: releaseHeldNotes(); break;
        case KeyboardSetting::numSettings: break;
    }
}

// The bent table is rebuilt only when the rounded semitones change; with the bend at its centre, a
// new range gives 0 as before.
void KeyboardState::updateBendFromRange() noexcept
{
    const auto s = getPitchBendSemitones();
    if (s != bendSemitones)
    {
        bendSemitones = s;
        updateBentNotes();
    }
}

//==============================================================================
void KeyboardState::handleMidiMessage (const juce::MidiMessage& m, int samplePosition) noexcept
{
    // Note and pitch bend messages have three bytes, so anything shorter cannot concern this code.
    if (m.getRawDataSize() < 3)
        return;

    const auto* data = m.getRawData();
    const int status = data[0] & 0xf0;
    const int n = data[1];

    if (status == 0x80 || status == 0x90 || status == 0xe0)
        markChanged();

    if (status == 0x90 && data[2] > 0 && n < noteTableSize)
    {
        if (heldCount.get() > 0 && keysDown.get() == 0)
            releaseHeldNotes(); // a new key after a latched chord starts a new chord

        const int f = filterNote (n);
        // releaseHeldNotes sets the counter back to 0, so the first key of a new chord gets order
        // 1.
        ++orderCounter;

        auto& entry = heldNotes[static_cast<size_t> (n)];
        entry.note = n;
        entry.velocity = data[2];
        entry.channel = (data[0] & 0x0f) + 1;
        entry.samplePosition = samplePosition;
        entry.order = orderCounter;
        entry.octaveGroup = 0;
        entry.noteKey = n - 128;
        entry.orderKey = orderCounter - 100000;
        entry.usedInCycle = 0;
        entry.filteredNote = f;
        // latched stays as it was: a key pressed again while the latch holds it still counts
        // as latched.
        updateHeldNotes();
    }

    // MIDI allows a note-on with velocity 0 to serve as a note-off, so both forms end the key
    // here.
    if ((status == 0x80 || (status == 0x90 && data[2] == 0)) && n < noteTableSize)
    {
        auto& entry = heldNotes[static_cast<size_t> (n)];
        const bool keep = latchMode.get() != 1
                          && (transportMode.get() == 2 || (transportMode.get() == 1 && transportActive != 0));

        // Only a held note can be latched; marking an empty entry would make the next press of
        // that key count as latched although it is down.
        if (keep && entry.isOccupied())
            entry.latched = 1;
        else if (! keep)
            entry = HeldNote {};

        updateHeldNotes();
    }

    if (status == 0xe0)
    {
        // The second data byte carries the upper 7 bits, so the centre position is 64 * 128 + 0 =
        // 8192.
        bendValue = data[2] * 128 + data[1];
        const auto s = getPitchBendSemitones();
        if (s != bendSemitones)
        {
            bendSemitones = s;
            updateBentNotes();
        }
    }
}

// Scale mode 2 marks a rejected key with -1 but does not remove it from heldNotes: countHeldNotes
// leaves it out of heldCount and still counts it in keysDown.
int KeyboardState::filterNote (int note) const noexcept
{
    switch (keyboardScaleMode.get())
    {
        case 2: return isInScale (note) ? note : -1;
        case 3: return snapToScale (note);
        default: return note;
    }
}

void KeyboardState::countHeldNotes() noexcept
{
    int held = 0, down = 0;
    for (const auto& entry : heldNotes)
    {
        if (! entry.isOccupied())
            continue;
        if (entry.filteredNote >= 0)
            ++held;
        if (entry.latched == 0)
            ++down;
    }
    heldCount = held;
    keysDown = down;
}

void KeyboardState::resetAfterRelease() noexcept
{
    orderCounter = 0;
    resetArpPosition();
}

// Counting comes first, since the sort and both builders read heldCount. With nothing counted,
// playNotes keeps its old entries, and nextArpNote returns an empty note because it checks
// heldCount itself.
void KeyboardState::updateHeldNotes() noexcept
{
    countHeldNotes();
    if (heldCount.get() == 0)
    {
        resetAfterRelease();
        return;
    }

    sortHeldNotes();
    buildArpNotes();

    if (keyboardMode.get() == 4)
        buildChordPlayNotes();
}

// Addressing slots by note number merges held notes that share a filtered note. When snapping to C
// major (mask 2741, root 0), 60 and 61 both become 60 and give one entry.
void KeyboardState::buildChordPlayNotes() noexcept
{
    playNotes = blankNotes;
    playCount = 0;

    noteorder::sortedCopy (heldNotes, sortedNotes, noteorder::byNoteKey);

    const int count = std::min (heldCount.get(), noteTableSize);
    for (int i = 0; i < count; ++i)
    {
        const auto& held = sortedNotes[static_cast<size_t> (i)];
        const int c = held.filteredNote >= 0 ? held.filteredNote : held.note;
        if (! isNoteIndex (c) || playNotes[static_cast<size_t> (c)].isOccupied())
            continue;

        auto& entry = playNotes[static_cast<size_t> (c)];
        entry = HeldNote {};
        entry.note = c;
        entry.velocity = 100;
        entry.channel = 1;
        entry.noteKey = c - 128;
        entry.orderKey = -100000;
        // The -1 makes the arpeggio searches pass over chord entries.
        entry.filteredNote = -1;
        ++playCount;
    }

    noteorder::sortInPlace (playNotes, noteorder::byNoteKey);
}

void KeyboardState::sortHeldNotes() noexcept
{
    if (heldCount.get() <= 0 || keyboardMode.get() != 2)
        return;

    if (transposeMode.get() == 1)
        noteorder::sortedCopy (heldNotes, sortedNotes, noteorder::byDescendingNote);
    else
        noteorder::sortedCopy (heldNotes, sortedNotes, noteorder::byMostRecent);
}

// Drops keys that are still down as well as latched ones, and the recount brings both counters to
// 0. sortedNotes and playNotes are not cleared.
void KeyboardState::releaseHeldNotes() noexcept
{
    if (heldCount.get() <= 0)
        return;

    markChanged();

    heldNotes = blankNotes;
    countHeldNotes();
    resetAfterRelease();
}

void KeyboardState::refilterHeldNotes() noexcept
{
    if (heldCount.get() <= 0)
        return;

    // sortedNotes holds copies of the entries, so it has to be refiltered along with heldNotes.
    for (auto* table : { &heldNotes, &sortedNotes })
        for (auto& entry : *table)
            if (entry.isOccupied())
                entry.filteredNote = filterNote (entry.note);
}

//==============================================================================
int KeyboardState::getPitchBendSemitones() const noexcept
{
    if (pitchBendMode.get() == 1)
        return 0;

    const int b = bendValue;
    // The sign of the result comes from the range, not from the bend direction: a downward bend
    // lowers the pitch only with a negative bendDownRange.
    const int r = b > 8192 ? bendUpRange.get() : bendDownRange.get();
    const int d = b > 8192 ? b - 8192 : 8192 - b;
    if (r == 0)
        return 0;

    // A range beyond +-8192 (only from corrupt state) would make the step 0.
    const int q = std::max (1, std::abs (8192 / r));
    // Adding half a step rounds to the nearest semitone. With a range of 2 a step is 4096, so a
    // deflection of 2047 gives 0, 2048 gives 1 and 8191 gives 2.
    const float steps = std::trunc ((static_cast<float> (d) + 0.5f * static_cast<float> (q)) / static_cast<float> (q));
    return (r > 0 ? 1 : -1) * static_cast<int> (steps);
}

const NoteTable& KeyboardState::getPlayTable() const noexcept
{
    // These conditions mirror the early return in updateBentNotes, which leaves bentNotes
    // untouched, so the two have to be changed together.
    if (pitchBendMode.get() == 4 && keyboardMode.get() != 2 && heldCount.get() > 1 && getPitchBendSemitones() != 0)
        return bentNotes;
    return playNotes;
}

HeldNote KeyboardState::findPlayedNote (int note) const noexcept
{
    const int count = std::min (playCount, noteTableSize);
    // The match is on the unbent note, and the entry at the same position of the active table is
    // returned.
    for (int i = 0; i < count; ++i)
        if (playNotes[static_cast<size_t> (i)].note == note)
            return getPlayTable()[static_cast<size_t> (i)];
    return {};
}

// Bends by moving notes from one end of the chord past the other, one per semitone, instead of
// transposing it. A moved note keeps the gap it had to its neighbour: one step up, 60, 64, 67
// loses 60 and gains 67 + 4 = 71; a second step trades 64 for 71 + 3 = 74.
void KeyboardState::updateBentNotes() noexcept
{
    markChanged();
    const int s = getPitchBendSemitones();
    if (pitchBendMode.get() != 4 || keyboardMode.get() == 2 || heldCount.get() < 2 || s == 0)
        return;

    const bool up = s > 0;

    if (playCount < 1 || playCount > noteTableSize)
    {
        bentNotes = playNotes;
        return;
    }

    if (up)
        noteorder::sortedCopy (playNotes, bentNotes, noteorder::byNoteKey);
    else
        noteorder::sortedCopy (playNotes, bentNotes, noteorder::byDescendingNote);

    int edge = bentNotes[static_cast<size_t> (playCount - 1)].note; // top (up) or bottom (down)
    const int steps = std::abs (s);
    bool moved = false;

    // The walk appends at playCount + k and makes notes beyond the edge: it ends where either
    // would leave the table or the MIDI note range, so the chord keeps all its notes.
    for (int k = 0; k < steps && playCount + k < noteTableSize; ++k)
    {
        const auto& entry = bentNotes[static_cast<size_t> (k)];
        const int gap = std::abs (entry.note - bentNotes[static_cast<size_t> (k + 1)].note);
        if (gap == 0)
            break;

        const int newNote = up ? edge + gap : edge - gap;
        if (! isNoteIndex (newNote))
            break;

        auto& target = bentNotes[static_cast<size_t> (playCount + k)];
        // Copying the entry keeps its order values, so the new note takes the old one's place in
        // play order.
        target = entry;
        target.note = newNote;
        target.noteKey = newNote - 128;
        target.filteredNote = filterNote (newNote);
        bentNotes[static_cast<size_t> (k)] = HeldNote {};
        edge = newNote;
        moved = true;
    }

    if (moved)
    {
        // The moves leave blank entries at the front. Sorting the way buildArpNotes does lines the
        // positions up with playNotes again, which take needs because it uses one index for both
        // tables.
        if (arpMode.get() == arpPlayOrder)
            noteorder::sortInPlace (bentNotes, noteorder::byOrderKey);
        else
            noteorder::sortInPlace (bentNotes, noteorder::byNoteKey);
    }
}

//==============================================================================
bool KeyboardState::scaleAcceptsAll() const noexcept
{
    // The mask has one bit for each of the 12 semitones above the root. An empty mask, the full
    // mask 4095 and values outside that range accept all notes, so the other masks hold at least
    // one degree.
    const int mask = scaleMask.get();
    return mask < 1 || mask > 4094;
}

namespace
{
    int degreeOf (int note, int root) noexcept
    {
        // The 64-bit subtraction cannot overflow for an extreme root, and a negative remainder is
        // lifted into 0..11: note 2 with root 5 gives -3 and then 9.
        const auto d = (static_cast<std::int64_t> (note) - root) % 12;
        return static_cast<int> (d < 0 ? d + 12 : d);
    }
} // namespace

bool KeyboardState::isInScale (int note) const noexcept
{
    if (scaleAcceptsAll())
        return true;
    return (scaleMask.get() & (1 << degreeOf (note, rootNote.get()))) != 0;
}

int KeyboardState::snapToScale (int note) const noexcept
{
    if (scaleAcceptsAll())
        return note;

    const int mask = scaleMask.get();
    const int d = degreeOf (note, rootNote.get());
    if ((mask & (1 << d)) != 0)
        return note;

    int lo = -1;
    for (int bit = d - 1; bit >= 0; --bit)
        if ((mask & (1 << bit)) != 0)
        {
            lo = bit;
            break;
        }

    // 12 stands for the root of the next octave, used when the mask has no higher degree.
    int hi = 12;
    for (int bit = d + 1; bit < 12; ++bit)
        if ((mask & (1 << bit)) != 0)
        {
            hi = bit;
            break;
        }

    // A tie goes down: in C major, 61 is one semitone from both 60 and 62 and becomes 60. The
    // result can leave the MIDI range, as mask 1 with root 0 turns 127 into 132, so the table
    // builders check it with isNoteIndex.
    if (lo == -1 || hi - d < d - lo)
        return note + (hi - d);
    return note + (lo - d);
}

// The walk is all or nothing: if 127 comes before enough scale notes have passed, the starting
// note is returned. In C major, 60 up 2 steps gives 64, while 126 up 3 steps stays 126.
int KeyboardState::stepsUpInScale (int note, int steps) const noexcept
{
    if (steps <= 0)
        return note;

    int current = note, passed = 0;
    while (passed < steps)
    {
        if (current >= 127)
            return note;
        ++current;
        if (isInScale (current))
            ++passed;
    }
    return current;
}

// The mirror of stepsUpInScale, with 0 as the limit: in C major, 60 down 2 steps gives 57, and 1
// down 2 steps stays 1.
int KeyboardState::stepsDownInScale (int note, int steps) const noexcept
{
    if (steps <= 0)
        return note;

    int current = note, passed = 0;
    while (passed < steps)
    {
        if (current <= 0)
            return note;
        --current;
        if (isInScale (current))
            ++passed;
    }
    return current;
}
} // namespace varnix
