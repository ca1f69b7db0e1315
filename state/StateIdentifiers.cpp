/*
 * Turns a state identifier into its meaning, block cell and engine address, and turns family
 * numbers back into identifiers. Two process-wide statics hold the data: the member arrays, and a
 * vocabulary made of the recognition map and the slot table. The vocabulary's constructor first
 * obtains the arrays, enters every text into the map, then numbers the cells, writing each number
 * into the map entry and filling the matching slot. After that, lookups only read. The accessors
 * on family numbers need just the arrays, while recognition and slot offsets trigger the full
 * build on first use.
 */
#include "state/StateIdentifiers.h"

#include "state/DecimalText.h"
#include "state/PatternSlotTable.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace varnix
{
namespace
{
    constexpr int numFamilies = (int)Family::count;
    constexpr int numNamed = (int)NamedId::count;

    bool isTwoLevel (FamilyShape shape) noexcept
    {
        return shape == FamilyShape::trackStep || shape == FamilyShape::stepSlot;
    }

    // Returned by reference for every rejected number, so it needs static lifetime.
    const juce::Identifier nullIdentifier;

    //==========================================================================
    // The member arrays of every family. Built once per process: a second
    // processor must never rewrite arrays that another instance's audio thread
    // may be reading.
    struct Families
    {
        Families()
        {
            for (int f = 0; f < numFamilies; ++f)
            {
                const auto& info = familyInfo ((Family)f);
                const auto first = familyFirstCount ((Family)f);
                const auto second = familySecondCount ((Family)f);
                auto& array = members[(size_t)f];
                // Sized before filling and not resized afterwards, because the accessors hand out
                // references into this storage.
                array.resize ((size_t)(first * second));

                if (!isTwoLevel (info.shape))
                {
                    fillIdentifierArray (array.data(), first, info.code);
                    continue;
                }

                for (int a = 1; a <= first; ++a)
                    for (int b = 1; b <= second; ++b)
                        array[(size_t)((a - 1) * second + (b - 1))] = juce::Identifier (
                            juce::String (info.code) + juce::String (a) + "_" + juce::String (b));
            }

            fillIdentifierArray (midiThruChannels.data(), (int)midiThruChannels.size(), "midi-thru-channel");
        }

        std::array<std::vector<juce::Identifier>, (size_t)numFamilies> members;
        std::array<juce::Identifier, 16> midiThruChannels;
    };

    const Families& families()
    {
        // A function-local static is initialised exactly once, even when several threads arrive
        // together; the others wait until it is complete.
        static const Families instance;
        return instance;
    }

    // Equal texts share one pooled string in JUCE, so its address can stand for the text and a
    // lookup compares no characters. An address stays valid as a key only while some Identifier
    // holds the string; the static arrays and the StateIds constants do that here.
    const void* keyOf (const juce::Identifier& id) noexcept
    {
        return id.getCharPointer().getAddress();
    }
} // namespace

//==============================================================================
// Recognition map and slot table, built together once per process.
struct Vocabulary
{
    Vocabulary()
    {
        const auto& fam = families();
        map.reserve (2048);

        for (int n = 0; n < numNamed; ++n)
        {
            IdentifierInfo info;
            info.kind = IdentifierInfo::Kind::named;
            info.named = (NamedId)n;
            info.index = -1;

            // The table names only the first channel for this id, so the sixteen texts come from
            // the array, each with its channel as index.
            if ((NamedId)n == NamedId::midiThruChannel)
            {
                for (int c = 1; c <= 16; ++c)
                {
                    info.index = c;
                    map.emplace (keyOf (fam.midiThruChannels[(size_t)(c - 1)]), info);
                }
                continue;
            }

            map.emplace (keyOf (*namedInfo ((NamedId)n).identifier), info);
        }

        for (int f = 0; f < numFamilies; ++f)
        {
            const auto second = familySecondCount ((Family)f);
            const auto& array = fam.members[(size_t)f];

            for (size_t e = 0; e < array.size(); ++e)
            {
                IdentifierInfo info;
                info.kind = IdentifierInfo::Kind::familyMember;
                info.family = (Family)f;
                info.index = (int)e / second + 1;
                info.subIndex = isTwoLevel (familyInfo ((Family)f).shape) ? (int)e % second + 1 : 0;
                // Reverses the array layout: with second = 16, element 18 gives 18 / 16 + 1 = 2
                // and 18 % 16 + 1 = 3. One-level families have second = 1, so index is e + 1 and
                // subIndex stays 0. As emplace keeps an existing entry, a named identifier would
                // win over a member with the same text.
                map.emplace (keyOf (array[e]), info);
            }
        }

        // Cells are assigned only now, since each one is looked up in the finished map.
        const auto numbering = buildCellNumbering();

        for (int c = 0; c < PatternBlock::numCells; ++c)
        {
            const auto& id = numbering[(size_t)c];
            auto found = map.find (keyOf (id));
            jassert (found != map.end() && found->second.cell < 0); // every cell owned once
            if (found == map.end())
                continue;

            // A reference, not a copy: the cell number must reach the map entry that
            // recogniseIdentifier later returns.
            auto& info = found->second;
            info.cell = c;

            auto& cell = table.cells[(size_t)c];
            cell.identifier = id;

            const auto address = engineAddressOf (info);
            cell.storedForm = info.kind == IdentifierInfo::Kind::named
                                  ? namedInfo (info.named).storedForm
                                  : familyInfo (info.family).storedForm;
            cell.field = address.field;
            cell.index = address.index;
            cell.subIndex = address.subIndex;

            table.keyOrder.emplace_back (id, c);
        }

        // Sorted by text, not by number: "1b10" comes before "1b2". Each pair carries its cell, so
        // the order of table.cells is unaffected.
        std::sort (table.keyOrder.begin(), table.keyOrder.end(),
                   [] (const auto& a, const auto& b)
                   {
                       // UTF-8 byte order is code-point order
                       return std::strcmp (a.first.getCharPointer().getAddress(),
                                           b.first.getCharPointer().getAddress()) < 0;
                   });
    }

    std::unordered_map<const void*, IdentifierInfo> map;
    PatternSlotTable table;
};

namespace
{
    const Vocabulary& vocabulary()
    {
        static const Vocabulary instance;
        return instance;
    }
} // namespace

const juce::Identifier& familyElement (Family f, int element) noexcept
{
    // The family is tested first, so Family::count is rejected before familySize sees it.
    if ((int)f >= numFamilies || element < 0 || element >= familySize (f))
        return nullIdentifier;

    return families().members[(size_t)f][(size_t)element];
}

const juce::Identifier& familyMember (Family f, int number) noexcept
{
    if ((int)f >= numFamilies || isTwoLevel (familyInfo (f).shape))
        return nullIdentifier;

    if (number < 1 || number > familyFirstCount (f))
        return nullIdentifier;

    return familyElement (f, number - 1);
}

const juce::Identifier& familyMember (Family f, int first, int second) noexcept
{
    if ((int)f >= numFamilies || !isTwoLevel (familyInfo (f).shape))
        return nullIdentifier;

    const auto secondCount = familySecondCount (f);

    // Each number is checked by itself because the flat index could hide an error: track 1 step 17
    // would give element 16, which is track 2 step 1.
    if (first < 1 || first > familyFirstCount (f) || second < 1 || second > secondCount)
        return nullIdentifier;

    return familyElement (f, (first - 1) * secondCount + (second - 1));
}

const juce::Identifier& familyFirstMember (Family f) noexcept
{
    return familyElement (f, 0);
}

const juce::Identifier& midiThruChannel (int channel) noexcept
{
    if (channel < 1 || channel > 16)
        return nullIdentifier;

    return families().midiThruChannels[(size_t)(channel - 1)];
}

void fillIdentifierArray (juce::Identifier* array, int count, const juce::String& code)
{
    // The caller provides room for count elements; a count of zero or less writes nothing.
    for (int i = 0; i < count; ++i)
        array[i] = juce::Identifier (code + juce::String (i + 1));
}

int parseIdentifierIndex (const juce::Identifier& id, const juce::String& prefix)
{
    auto text = id.toString();

    // String::replace never ends on an empty search text
    if (prefix.isNotEmpty())
        text = text.replace (prefix, {});

    // With prefix "1r", "1r2_3" becomes "2_3" and yields 2, the first number only.
    return parseDecimalPrefix (text);
}

IdentifierInfo recogniseIdentifier (const juce::Identifier& id) noexcept
{
    if (id.isNull())
        return {};

    const auto& map = vocabulary().map;
    const auto found = map.find (keyOf (id));
    // Returns a copy, so callers cannot alter the shared map. An unknown text gets the default
    // info, whose cell is -1.
    return found != map.end() ? found->second : IdentifierInfo {};
}

Family familyByPrefix (const juce::Identifier& id) noexcept
{
    if (id.isNull())
        return Family::count;

    const char* text = id.getCharPointer().getAddress();

    // The first match in enumerator order wins, so if one code began with another, the order of
    // Family would decide. Nothing after the code is examined.
    for (int f = 0; f < numFamilies; ++f)
    {
        const char* code = familyInfo ((Family)f).code;

        if (std::strncmp (text, code, std::strlen (code)) == 0)
            return (Family)f;
    }

    return Family::count;
}

void buildVocabulary()
{
    (void)vocabulary();
}

//==============================================================================
const PatternSlotTable& PatternSlotTable::get()
{
    return vocabulary().table;
}

// Answers from the process-wide map rather than from this object's own cells; -1 means the
// identifier has no cell.
int PatternSlotTable::slotOffsetFor (const juce::Identifier& id) const noexcept
{
    return recogniseIdentifier (id).cell;
}

int slotOffsetFor (const juce::Identifier& id) noexcept
{
    return recogniseIdentifier (id).cell;
}
} // namespace varnix
