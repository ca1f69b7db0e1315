#include "engine/KeyboardState.h"

#include "engine/KeyboardStateSort.h"

#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace varnix
{
namespace
{
    bool isNoteIndex (int note) noexcept { return note >= 0 && note < noteTableSize; }

    constexpr int arpUp = 2, arpDown = 3, arpUpDown = 4, arpDownUp = 5, arpPendulumUp = 6, arpPendulumDown = 7,
                  arpRandom = 8, arpRandomSkip = 9, arpRandomEach = 10, arpPlayOrder = 11;

    // Every arpeggio draw is on the framework's system generator.
    int randomIndex (int range, int offset) noexcept { return offset + randomInt (systemRandom(), range); }
} // namespace

//==============================================================================
KeyboardSettingQueue::KeyboardSettingQueue() noexcept
{
    for (auto& value : latest)
        value.store (0, std::memory_order_relaxed);
}

void KeyboardSettingQueue::post (KeyboardSetting setting, std::int32_t value) noexcept
{
    const auto index = static_cast<size_t> (setting);
    if (index >= static_cast<size_t> (KeyboardSetting::numSettings))
        return;

    latest[index].store (value, std::memory_order_release);
    postedSettings.fetch_or (1u << index, std::memory_order_release);

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
    {
        if (setting == KeyboardSetting::releaseHeldNotes)
            releaseLost.store (true, std::memory_order_release);
        overflowed.store (true, std::memory_order_release);
        return;
    }

    changes[static_cast<size_t> (size1 > 0 ? start1 : start2)] = { setting, value };
    fifo.finishedWrite (1);
}

bool KeyboardSettingQueue::pop (Change& change) noexcept
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (1, start1, size1, start2, size2);
    if (size1 + size2 < 1)
        return false;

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
        bendValue = data[2] * 128 + data[1];
        const auto s = getPitchBendSemitones();
        if (s != bendSemitones)
        {
            bendSemitones = s;
            updateBentNotes();
        }
    }
}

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
    const int r = b > 8192 ? bendUpRange.get() : bendDownRange.get();
    const int d = b > 8192 ? b - 8192 : 8192 - b;
    if (r == 0)
        return 0;

    // A range beyond +-8192 (only from corrupt state) would make the step 0.
    const int q = std::max (1, std::abs (8192 / r));
    const float steps = std::trunc ((static_cast<float> (d) + 0.5f * static_cast<float> (q)) / static_cast<float> (q));
    return (r > 0 ? 1 : -1) * static_cast<int> (steps);
}

const NoteTable& KeyboardState::getPlayTable() const noexcept
{
    if (pitchBendMode.get() == 4 && keyboardMode.get() != 2 && heldCount.get() > 1 && getPitchBendSemitones() != 0)
        return bentNotes;
    return playNotes;
}

HeldNote KeyboardState::findPlayedNote (int note) const noexcept
{
    const int count = std::min (playCount, noteTableSize);
    for (int i = 0; i < count; ++i)
        if (playNotes[static_cast<size_t> (i)].note == note)
            return getPlayTable()[static_cast<size_t> (i)];
    return {};
}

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
        if (arpMode.get() == arpPlayOrder)
            noteorder::sortInPlace (bentNotes, noteorder::byOrderKey);
        else
            noteorder::sortInPlace (bentNotes, noteorder::byNoteKey);
    }
}

//==============================================================================
bool KeyboardState::scaleAcceptsAll() const noexcept
{
    const int mask = scaleMask.get();
    return mask < 1 || mask > 4094;
}

namespace
{
    int degreeOf (int note, int root) noexcept
    {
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

    int hi = 12;
    for (int bit = d + 1; bit < 12; ++bit)
        if ((mask & (1 << bit)) != 0)
        {
            hi = bit;
            break;
        }

    if (lo == -1 || hi - d < d - lo)
        return note + (hi - d);
    return note + (lo - d);
}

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

//==============================================================================
// Arpeggiator

const ArpGroup& KeyboardState::getGroup (int index) const noexcept
{
    return groups[static_cast<size_t> (juce::jlimit (0, arpGroupCount - 1, index))];
}

bool KeyboardState::groupsInUse() const noexcept
{
    return arpRange.get() > 1 && octaveRandomMode.get() != 1;
}

int KeyboardState::searchRange() const noexcept
{
    return groupsInUse() ? currentGroup : -1;
}

void KeyboardState::resetArpPosition() noexcept
{
    markChanged();
    lastNote = lastOrder = previousNote = previousOrder = -1;
    direction = 1;
    currentGroup = previousGroup = 0;
    groups.fill (ArpGroup {});
}

void KeyboardState::buildArpNotes() noexcept
{
    markChanged();
    const int mode = arpMode.get();
    if (keyboardMode.get() != 3 || mode == 1)
        return;

    playCount = 0;
    playNotes = blankNotes;

    if (heldCount.get() > 0)
    {
        const int held = heldCount.get();
        const int range = arpRange.get();
        const bool copiesBelow = mode == arpDown || mode == arpDownUp || mode == arpPendulumDown;

        // The held notes in play order, as indices: the entries themselves are only read.
        std::array<std::uint8_t, noteTableSize> inPlayOrder;
        noteorder::stableOrder (heldNotes, noteorder::byOrderKey, inPlayOrder);

        auto fill = [&] (int index, const HeldNote& from, int order, int group)
        {
            auto& entry = playNotes[static_cast<size_t> (index)];
            if (! entry.isOccupied())
                ++playCount;
            entry = HeldNote {};
            entry.note = index;
            entry.velocity = from.velocity;
            entry.channel = from.channel;
            entry.samplePosition = from.samplePosition;
            entry.order = order;
            entry.octaveGroup = group;
            entry.noteKey = index - 128;
            entry.orderKey = order - 100000;
            entry.filteredNote = index;
        };

        // Walks every occupied entry rather than only the first heldCount of them: with
        // "ignore off-scale" an earlier rejected note would otherwise push a later held note
        // out of the arpeggio.
        int o = 0;
        for (const auto index : inPlayOrder)
        {
            const auto& e = heldNotes[index];
            if (! e.isOccupied())
                continue;
            if (keyboardScaleMode.get() == 2 && e.filteredNote < 0)
                continue;

            const int n = e.filteredNote >= 0 ? e.filteredNote : e.note;
            if (! isNoteIndex (n)) // a note snapped above 127
                continue;

            ++o;
            fill (n, e, o, 0);

            for (int k = 1; k < range; ++k)
            {
                const int m = copiesBelow ? n - 12 * k : n + 12 * k;
                if (isNoteIndex (m))
                    fill (m, e, k * held + o, k);
            }
        }

        if (mode == arpPlayOrder)
            noteorder::sortInPlace (playNotes, noteorder::byOrderKey);
        else
            noteorder::sortInPlace (playNotes, noteorder::byNoteKey);
    }

    groups.fill (ArpGroup {});
    for (int i = 0; i < playCount; ++i)
    {
        const int g = playNotes[static_cast<size_t> (i)].octaveGroup;
        if (g < 0 || g >= arpGroupCount)
            continue;
        auto& group = groups[static_cast<size_t> (g)];
        group.first = std::min (group.first, i);
        group.count += 1;
        group.last = i;
    }

    updateBentNotes();
}

int KeyboardState::findNextHigher (int note, int group) const noexcept
{
    if (heldCount.get() == 0)
        return -1;

    int from = 0, to = noteTableSize - 1;
    if (group >= 0 && group < arpGroupCount)
    {
        from = groups[static_cast<size_t> (group)].first;
        to = std::min (groups[static_cast<size_t> (group)].last, noteTableSize - 1);
    }

    for (int i = std::max (from, 0); i <= to; ++i)
    {
        const auto& entry = playNotes[static_cast<size_t> (i)];
        if (entry.velocity < 1)
            return -1;
        if (entry.filteredNote >= 0 && entry.note > note)
            return i;
    }
    return -1;
}

int KeyboardState::findNextLower (int note, int group) const noexcept
{
    if (heldCount.get() == 0)
        return -1;

    const int limit = note == -1 ? 128 : note;
    int from = playCount - 1, to = 0;
    if (group >= 0 && group < arpGroupCount)
    {
        from = groups[static_cast<size_t> (group)].last;
        to = groups[static_cast<size_t> (group)].first;
    }

    for (int i = std::min (from, noteTableSize - 1); i >= std::max (to, 0); --i)
    {
        const auto& entry = playNotes[static_cast<size_t> (i)];
        if (entry.velocity < 1)
            return -1;
        if (entry.filteredNote >= 0 && entry.note < limit)
            return i;
    }
    return -1;
}

int KeyboardState::findNextLater (int order, int group) const noexcept
{
    if (heldCount.get() == 0)
        return -1;

    int from = 0, to = noteTableSize - 1;
    if (group >= 0 && group < arpGroupCount)
    {
        from = groups[static_cast<size_t> (group)].first;
        to = std::min (groups[static_cast<size_t> (group)].last, noteTableSize - 1);
    }

    for (int i = std::max (from, 0); i <= to; ++i)
    {
        const auto& entry = playNotes[static_cast<size_t> (i)];
        if (entry.velocity < 1)
            return -1;
        if (entry.filteredNote >= 0 && entry.order > order)
            return i;
    }
    return -1;
}

int KeyboardState::lastEntryOf (int group) const noexcept
{
    int top = playCount - 1, bottom = 0;
    if (group >= 0 && group < arpGroupCount)
    {
        top = groups[static_cast<size_t> (group)].last;
        bottom = groups[static_cast<size_t> (group)].first;
    }

    for (int i = std::min (top, noteTableSize - 1); i >= std::max (bottom, 0); --i)
    {
        const auto& entry = playNotes[static_cast<size_t> (i)];
        if (entry.velocity < 1)
            return -1;
        if (entry.note < 128 && entry.filteredNote >= 0)
            return i;
    }
    return -1;
}

int KeyboardState::nextArpGroup() const noexcept
{
    const int range = arpRange.get();
    if (range <= 1 || octaveRandomMode.get() == 1)
        return currentGroup;

    if (octaveRandomMode.get() == 2)
    {
        const int next = currentGroup + 1;
        if (next >= range || next >= arpGroupCount || groups[static_cast<size_t> (next)].count == 0)
            return 0;
        return next;
    }

    const bool currentEmpty = getGroup (currentGroup).count == 0;
    if (currentGroup < previousGroup && ! currentEmpty)
        return currentGroup == 0 ? 1 : currentGroup - 1;

    const int next = currentGroup + 1;
    return next >= range ? range - 2 : next;
}

void KeyboardState::moveToNextArpGroup() noexcept
{
    // An octave group whose copies all fell outside 0..127 is empty; passing through it as
    // if it had been played keeps the spiral's direction and never leaves an empty group
    // current (its first index, 128, is past the table).
    for (int attempt = 0; attempt < 2 * arpGroupCount; ++attempt)
    {
        const int next = juce::jlimit (0, arpGroupCount - 1, nextArpGroup());
        previousGroup = currentGroup;
        currentGroup = next;
        if (groups[static_cast<size_t> (currentGroup)].count > 0)
            return;
    }
    currentGroup = 0;
}

int KeyboardState::getArpGroup() noexcept
{
    markChanged();
    if (groupsInUse())
    {
        const auto& current = getGroup (currentGroup);
        if (current.count <= current.played)
        {
            moveToNextArpGroup();
            groups[static_cast<size_t> (currentGroup)].played = 0;
        }
    }
    return currentGroup;
}

HeldNote KeyboardState::take (int index) noexcept
{
    const auto i = static_cast<size_t> (juce::jlimit (0, noteTableSize - 1, index));
    lastNote = playNotes[i].note;
    lastOrder = playNotes[i].order;
    return getPlayTable()[i];
}

HeldNote KeyboardState::restart (bool upward) noexcept
{
    currentGroup = previousGroup = 0;
    previousNote = previousOrder = -1;
    direction = 1;

    const int range = groupsInUse() ? 0 : -1;
    const int i = upward ? findNextHigher (-1, range) : findNextLower (-1, range);
    return take (i >= 0 ? i : 0);
}

HeldNote KeyboardState::nextArpNote() noexcept
{
    if (keyboardMode.get() != 3 || heldCount.get() == 0)
        return {};

    markChanged();

    if (heldCount.get() == 1)
    {
        previousNote = previousOrder = -1;
        direction = 1;
        return take (0);
    }

    // A rebuild can leave the current octave group empty; nothing could be found in it.
    if (groupsInUse() && getGroup (currentGroup).count == 0)
        moveToNextArpGroup();

    const int p = previousNote;
    const int l = lastNote;
    previousNote = lastNote;
    previousOrder = lastOrder;

    const int r = searchRange();

    switch (arpMode.get())
    {
        case arpUp:
        {
            const int i = findNextHigher (l, r);
            if (i < 0)
                return take (0);
            if (i == lastEntryOf (r))
                moveToNextArpGroup();
            return take (i);
        }

        case arpDown:
        {
            const int limit = l == -1 ? 128 : l;
            int found = -1;
            for (int i = std::min (playCount, noteTableSize) - 1; i >= 0; --i)
            {
                const auto& entry = playNotes[static_cast<size_t> (i)];
                if (entry.velocity < 1)
                    break;
                if (entry.note < limit)
                {
                    found = i;
                    break;
                }
            }
            if (found < 0)
                return take (std::max (playCount - 1, 0));
            if (found == findNextHigher (-1, r))
                moveToNextArpGroup();
            return take (found);
        }

        case arpUpDown: return nextUpDown (true, p, l);
        case arpDownUp: return nextUpDown (false, p, l);
        case arpPendulumUp: return nextPendulum (true, l);
        case arpPendulumDown: return nextPendulum (false, l);
        case arpRandom: return nextRandom (false);
        case arpRandomSkip: return nextRandom (true);
        case arpRandomEach: return nextRandomEach();
        case arpPlayOrder: return nextPlayOrder();
        default: return {};
    }
}

HeldNote KeyboardState::nextUpDown (bool upFirst, int p, int l) noexcept
{
    // "down-up" is "up-down" with the two searches exchanged.
    auto forward = [this, upFirst] (int note, int group)
    { return upFirst ? findNextHigher (note, group) : findNextLower (note, group); };
    auto backward = [this, upFirst] (int note, int group)
    { return upFirst ? findNextLower (note, group) : findNextHigher (note, group); };

    int s = l;
    int q = searchRange();

    if (direction == 2)
    {
        const int i = backward (l, q);
        if (i >= 0)
            return take (i);

        direction = 1;
        if (p != l)
        {
            previousNote = previousOrder = -1;
            s = -1;
            moveToNextArpGroup();
            q = searchRange();
        }
    }

    int i = forward (s, q);
    if (i >= 0)
    {
        direction = 1;
        return take (i);
    }

    if (p != l)
        return findPlayedNote (l); // the turning note is played twice

    i = backward (s, q);
    if (i >= 0)
    {
        direction = 2;
        return take (i);
    }

    return restart (upFirst);
}

HeldNote KeyboardState::nextPendulum (bool upFirst, int l) noexcept
{
    auto forward = [this, upFirst] (int note, int group)
    { return upFirst ? findNextHigher (note, group) : findNextLower (note, group); };
    auto backward = [this, upFirst] (int note, int group)
    { return upFirst ? findNextLower (note, group) : findNextHigher (note, group); };

    const int r = searchRange();

    if (direction == 2)
    {
        int i = backward (l, r);
        if (i < 0)
            return restart (upFirst);

        // Turning at the start of the range: the next group's start replaces it.
        const bool atStart = upFirst ? i == findNextHigher (-1, r) : i == lastEntryOf (r);
        if (atStart)
        {
            moveToNextArpGroup();
            i = forward (-1, searchRange());
            direction = 1;
        }
        return take (juce::jlimit (0, std::max (playCount - 1, 0), i));
    }

    int i = forward (l, r);
    if (i >= 0)
    {
        direction = 1;
        const auto index = static_cast<size_t> (i);
        lastNote = playNotes[index].note;
        lastOrder = playNotes[index].order;
        if (i == backward (-1, r))
            direction = 2;
        return getPlayTable()[index];
    }

    i = backward (l, r);
    if (i >= 0)
    {
        direction = 2;
        return take (i);
    }
    return restart (upFirst);
}

HeldNote KeyboardState::nextRandom (bool skipRepeat) noexcept
{
    int first = 0, count = playCount;
    if (groupsInUse())
    {
        auto& group = groups[static_cast<size_t> (juce::jlimit (0, arpGroupCount - 1, getArpGroup()))];
        first = group.first;
        count = group.count;
        group.played += 1;
    }

    if (! skipRepeat)
        return take (randomIndex (count, first));

    // Drawing again until the note differs never ends when the range holds no other note;
    // a uniform draw among the entries with another note picks the same way and always ends.
    int candidates = 0;
    for (int i = first; i < first + count && i < noteTableSize; ++i)
        if (playNotes[static_cast<size_t> (i)].note != previousNote)
            ++candidates;

    if (candidates == 0)
        return take (randomIndex (count, first));

    int pick = randomIndex (candidates, 0);
    for (int i = first; i < first + count && i < noteTableSize; ++i)
        if (playNotes[static_cast<size_t> (i)].note != previousNote && pick-- == 0)
            return take (i);

    return take (first);
}

HeldNote KeyboardState::nextRandomEach() noexcept
{
    int f = 0, c = playCount;
    if (groupsInUse())
    {
        auto& group = groups[static_cast<size_t> (juce::jlimit (0, arpGroupCount - 1, getArpGroup()))];
        f = group.first;
        c = group.count;
        group.played += 1;
    }

    const int end = std::min (f + std::max (c, 0), noteTableSize);
    int chosen = -1;

    if (c > 0)
    {
        int unused = 0;
        for (int i = f; i < end; ++i)
            if (playNotes[static_cast<size_t> (i)].usedInCycle == 0)
                ++unused;

        int r;
        if (unused == 0)
        {
            for (int i = f; i < end; ++i)
                playNotes[static_cast<size_t> (i)].usedInCycle = 0;
            r = randomIndex (playCount, 0);
        }
        else
        {
            r = randomIndex (unused, 0);
        }

        for (int i = f; i < end; ++i)
            if (playNotes[static_cast<size_t> (i)].usedInCycle == 0 && r-- == 0)
            {
                chosen = i;
                break;
            }
    }
    else
    {
        randomIndex (playCount, 0); // drawn and not used, to keep the generator's sequence
    }

    if (chosen < 0)
    {
        const int count = std::min (playCount, noteTableSize);
        for (int i = 0; i < count; ++i)
            if (playNotes[static_cast<size_t> (i)].usedInCycle == 0)
            {
                chosen = i;
                break;
            }

        if (chosen < 0)
        {
            // Every entry was used: any note but the last one, chosen uniformly (redrawing
            // until it differs would never end over a single distinct note).
            int candidates = 0;
            for (int i = 0; i < count; ++i)
                if (playNotes[static_cast<size_t> (i)].note != previousNote)
                    ++candidates;

            if (candidates == 0)
            {
                chosen = randomIndex (count, 0);
            }
            else
            {
                int pick = randomIndex (candidates, 0);
                for (int i = 0; i < count && chosen < 0; ++i)
                    if (playNotes[static_cast<size_t> (i)].note != previousNote && pick-- == 0)
                        chosen = i;
            }
        }
    }

    chosen = juce::jlimit (0, noteTableSize - 1, chosen);
    playNotes[static_cast<size_t> (chosen)].usedInCycle = 1;
    return take (chosen);
}

HeldNote KeyboardState::nextPlayOrder() noexcept
{
    int i = findNextLater (lastOrder, searchRange());
    if (i >= 0)
        return take (i);

    previousNote = previousOrder = -1;
    moveToNextArpGroup();
    i = findNextLater (-1, searchRange());
    return take (i >= 0 ? i : 0);
}
} // namespace varnix
