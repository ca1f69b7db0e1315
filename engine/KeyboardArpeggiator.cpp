// The keyboard's arpeggiator: the arpeggio table built from the held notes in octave groups,
// and the next entry in each arpeggio mode.

#include "engine/KeyboardState.h"

#include "engine/KeyboardNoteTables.h"
#include "engine/KeyboardStateSort.h"
#include "engine/Random.h"

#include <algorithm>

namespace varnix
{
namespace
{
    // Every arpeggio draw is on the framework's system generator.
    int randomIndex (int range, int offset) noexcept { return offset + randomInt (systemRandom(), range); }
} // namespace

// The index is clamped, so a group number outside the array reads the nearest group.
const ArpGroup& KeyboardState::getGroup (int index) const noexcept
{
    return groups[static_cast<size_t> (juce::jlimit (0, arpGroupCount - 1, index))];
}

bool KeyboardState::groupsInUse() const noexcept
{
    return arpRange.get() > 1 && octaveRandomMode.get() != 1;
}

// The -1 fails the finders' group check and so selects the whole table.
int KeyboardState::searchRange() const noexcept
{
    return groupsInUse() ? currentGroup : -1;
}

void KeyboardState::resetArpPosition() noexcept
{
    markChanged();
    // -1 stands for "nothing played yet": it lies below the notes and orders in the table, so
    // findNextHigher and findNextLater begin at their first entry, and findNextLower reads it as
    // 128.
    lastNote = lastOrder = previousNote = previousOrder = -1;
    direction = 1;
    currentGroup = previousGroup = 0;
    groups.fill (ArpGroup {});
}

// Slots are first addressed by note number, which merges duplicates, and then sorted so that the
// searches can walk positions 0 to playCount - 1. Outside keyboard mode 3, or with arpMode 1, the
// existing table stays as it is.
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
        // These modes begin at the top, so their octave copies go down: for note 60, k = 2 gives
        // 36 instead of 84.
        const bool copiesBelow = mode == arpDown || mode == arpDownUp || mode == arpPendulumDown;

        // The held notes in play order, as indices: the entries themselves are only read.
        std::array<std::uint8_t, noteTableSize> inPlayOrder;
        noteorder::stableOrder (heldNotes, noteorder::byOrderKey, inPlayOrder);

        auto fill = [&] (int index, const HeldNote& from, int order, int group)
        {
            // A slot is counted only when it was empty, so playCount stays right when two sources
            // land on one note. The later one wins: with 60 then 72 held over two octaves, slot 72
            // first takes the copy of 60 in group 1, then the held 72 in group 0, and playCount
            // ends at 3.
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
            // Both sort keys are negative here: note 60 gives -68 and order 5 gives -99995.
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

            // Counted only after the checks, so the accepted notes get consecutive orders.
            ++o;
            fill (n, e, o, 0);

            for (int k = 1; k < range; ++k)
            {
                // Adding k * held puts a whole octave group after the one before it in play order:
                // with 3 notes held, the second has order 2 and its first copy order 5. Copies
                // outside the table are dropped, which can leave a group short or empty.
                const int m = copiesBelow ? n - 12 * k : n + 12 * k;
                if (isNoteIndex (m))
                    fill (m, e, k * held + o, k);
            }
        }

        // The searches stop at their first match, so findNextLater needs ascending orders and the
        // note searches need ascending notes.
        if (mode == arpPlayOrder)
            noteorder::sortInPlace (playNotes, noteorder::byOrderKey);
        else
            noteorder::sortInPlace (playNotes, noteorder::byNoteKey);
    }

    groups.fill (ArpGroup {});
    // first and last are positions in the sorted table, so this has to follow the sort. In a wide
    // chord the span can include entries of another group: 60 and 79 copied upward over two
    // octaves sort as 60, 72, 79, 91, and group 0 spans positions 0 to 2.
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

    // This comes last because the bent table is derived from the finished playNotes and playCount.
    updateBentNotes();
}

// With 60, 64, 67 in the table, 64 gives position 2 and 67 gives -1.
int KeyboardState::findNextHigher (int note, int group) const noexcept
{
    if (heldCount.get() == 0)
        return -1;

    int from = 0, to = noteTableSize - 1;
    if (group >= 0 && group < arpGroupCount)
    {
        // An empty group starts at 128, beyond the last position the loop may reach, so nothing is
        // found in it.
        from = groups[static_cast<size_t> (group)].first;
        to = std::min (groups[static_cast<size_t> (group)].last, noteTableSize - 1);
    }

    for (int i = std::max (from, 0); i <= to; ++i)
    {
        const auto& entry = playNotes[static_cast<size_t> (i)];
        // The notes sit at the front of the table, so an entry without velocity marks their end.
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

    // Because -1 becomes 128, above the highest MIDI note, callers can pass -1 to either search
    // direction to get its starting entry.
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

// The same walk as findNextHigher but on order, so it needs the table sorted by orderKey, as
// buildArpNotes leaves it for arpPlayOrder.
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

    // Mode 2 climbs and jumps back: over three filled groups the sequence is 0, 1, 2, 0. An empty
    // next group also ends the climb.
    if (octaveRandomMode.get() == 2)
    {
        const int next = currentGroup + 1;
        if (next >= range || next >= arpGroupCount || groups[static_cast<size_t> (next)].count == 0)
            return 0;
        return next;
    }

    // Here the walk goes up and down without repeating the ends: 0, 1, 2, 1, 0, 1 over three
    // groups. The last move tells the direction, so currentGroup below previousGroup means
    // descending; an empty group on the way down turns the walk up again.
    const bool currentEmpty = getGroup (currentGroup).count == 0;
    if (currentGroup < previousGroup && ! currentEmpty)
        return currentGroup == 0 ? 1 : currentGroup - 1;

    const int next = currentGroup + 1;
    // range is at least 2 at this point, so turning to the group below the top cannot give a
    // negative index.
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

// In the random modes a group supplies as many notes as it has entries before the next one takes
// over; the callers raise played with each draw. The counter of the new group is cleared because
// it may still hold the count of an earlier visit.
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

// The position is remembered by the unbent note, while the returned entry may come from bentNotes.
// The next search therefore still matches playNotes when a pitch bend has moved the chord.
HeldNote KeyboardState::take (int index) noexcept
{
    const auto i = static_cast<size_t> (juce::jlimit (0, noteTableSize - 1, index));
    lastNote = playNotes[i].note;
    lastOrder = playNotes[i].order;
    return getPlayTable()[i];
}

// The pendulum and up-down modes come here when neither direction yields an entry. Searching from
// -1 picks the lowest entry upward and the highest downward, with position 0 as the fallback.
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

    // A single counted note plays position 0 whatever the octave range, and clears the turning
    // state so that a chord grown from it starts in the forward direction.
    if (heldCount.get() == 1)
    {
        previousNote = previousOrder = -1;
        direction = 1;
        return take (0);
    }

    // A rebuild can leave the current octave group empty; nothing could be found in it.
    if (groupsInUse() && getGroup (currentGroup).count == 0)
        moveToNextArpGroup();

    // p is the note before last and l the last one, read before the history shifts. nextUpDown
    // compares them to tell whether the turning note has already been repeated.
    const int p = previousNote;
    const int l = lastNote;
    previousNote = lastNote;
    previousOrder = lastOrder;

    const int r = searchRange();

    switch (arpMode.get())
    {
        case arpUp:
        {
            // With 60, 64, 67 over two octaves, 67 ends group 0, so group 1 becomes current before
            // 67 is returned and the next search finds 72. After 79 group 0 is current again,
            // nothing in it is higher, and position 0 restarts the run.
            const int i = findNextHigher (l, r);
            if (i < 0)
                return take (0);
            if (i == lastEntryOf (r))
                moveToNextArpGroup();
            return take (i);
        }

        case arpDown:
        {
            // Unlike arpUp, this searches the whole table; the octave group is only moved along
            // when its lowest entry is reached.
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

// Turning notes sound twice: 60, 64, 67 played up-down gives 60, 64, 67, 67, 64, 60, 60, 64.
// direction is 1 on the way forward and 2 on the way back, and the octave group changes when the
// way back has ended.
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
            // Searching from -1 takes the first note of the next group, or repeats the starting
            // note when there is only one range.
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

    // findPlayedNote leaves lastNote alone, so on the next call p equals l and the code below
    // turns back instead of repeating again.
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

// Here a turning note sounds once: 60, 64, 67 played upward first gives 60, 64, 67, 64, 60, 64.
// With a second octave group the return to 60 is replaced by that group's start: 60, 64, 67, 64,
// 72, 76.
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
        // The clamp turns a -1 from the new group's search into position 0.
        return take (juce::jlimit (0, std::max (playCount - 1, 0), i));
    }

    int i = forward (l, r);
    if (i >= 0)
    {
        direction = 1;
        const auto index = static_cast<size_t> (i);
        lastNote = playNotes[index].note;
        lastOrder = playNotes[index].order;
        // A backward search from -1 gives the far end of the range. Reaching it changes the
        // direction for the next call, while this note still plays.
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
        // getArpGroup may move to another group, so it has to run before first and count are read.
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
    // previousNote is the note just played, as nextArpNote shifted the history beforehand. With
    // 60, 64, 67 and 64 just played there are 2 candidates, and a pick of 1 passes 60 and takes
    // 67.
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

// usedInCycle marks the entries already drawn, so the draw favours those not yet played in this
// cycle.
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
            // r counts among unused entries only: with positions 0 and 2 unused, r = 1 takes
            // position 2.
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

    // Reached when the group is empty or the drawn number passed its unused entries; the first
    // unused entry of the whole table is taken.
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

// With 3 notes held over two octaves, group 0 plays orders 1 to 3. Nothing later is then found in
// it, group 1 becomes current, and the search from -1 gives order 4.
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
