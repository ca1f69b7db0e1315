/*
 * Pins down the theme's tables of values and fonts, its scale and its listeners, then the choice
 * of a substitute typeface. Values are stored as text: a read first follows leading "@"
 * references, and the typed getters convert the text that results. Reads also change state, since
 * asking for an absent value or font adds an entry. A new scale changes the heights of the fonts
 * and calls the listeners, which are registered as raw pointers and so are removed before they go
 * out of scope.
 */
#include "theme/Theme.h"
#include "theme/TypefaceNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnix::test
{
namespace
{
// Several listeners append their numbers to one shared log, so the log shows the order of calls
// across all of them.
struct RecordingListener : Theme::Listener
{
    explicit RecordingListener (std::vector<int>& log, int id) : calls (log), number (id) {}
    void themeScaleChanged (const float& newScale) override
    {
        calls.push_back (number);
        seenScale = newScale;
        // The hook runs after the call is logged, so it may change the theme's listener list
        // without affecting this entry.
        if (onCall)
            onCall();
    }
    std::vector<int>& calls;
    int number;
    float seenScale = 0.0f;
    std::function<void()> onCall;
};
} // namespace

TEST (ThemeStore, AbsentKeyReadsEmptyAndIsAddedOnce)
{
    Theme theme;
    EXPECT_EQ (theme.getValueTable().size(), 0u);

    // Reading alone creates the entry; the second read finds it, so the table stays at one.
    EXPECT_EQ (theme.getValue ("no-such-key"), "");
    ASSERT_EQ (theme.getValueTable().count ("no-such-key"), 1u);
    EXPECT_EQ (theme.getValue ("no-such-key"), "");
    EXPECT_EQ (theme.getValueTable().size(), 1u);

    // The typed getters convert the empty text of an absent key: a fully transparent colour, zero
    // and false.
    EXPECT_EQ (theme.getColour ("absent-colour"), juce::Colour (0x00000000));
    EXPECT_EQ (theme.getFloat ("absent-number"), 0.0f);
    EXPECT_FALSE (theme.getBool ("absent-flag"));
}

TEST (ThemeStore, KeysAreCaseSensitive)
{
    Theme theme;
    theme.setValue ("orange", "E88E44");
    EXPECT_EQ (theme.getValue ("Orange"), "");
    EXPECT_EQ (theme.getValue ("orange"), "E88E44");
}

TEST (ThemeStore, ReferencesAreFollowedOnEveryRead)
{
    Theme theme;
    theme.setValue ("yellow", "F9C52B");
    theme.setValue ("accent", "@yellow");
    // Two leading signs give the same result as one.
    theme.setValue ("double", "@@yellow");
    theme.setValue ("chain", "@accent");
    // An "@" is a reference only at the start of a value; elsewhere it is ordinary text.
    theme.setValue ("mid-at", "12@34");
    theme.setValue ("dangling", "@nowhere");

    EXPECT_EQ (theme.getValue ("accent"), "F9C52B");
    EXPECT_EQ (theme.getValue ("double"), "F9C52B");
    EXPECT_EQ (theme.getValue ("chain"), "F9C52B");
    EXPECT_EQ (theme.getValue ("mid-at"), "12@34");
    EXPECT_EQ (theme.getValue ("dangling"), "");
    // Following the reference counts as a read of its target, so the missing target is added as an
    // empty entry.
    EXPECT_EQ (theme.getValueTable().count ("nowhere"), 1u);

    // Resolved on every read: a change further down the chain shows at once.
    theme.setValue ("yellow", "B78900");
    // "chain" leads to "accent", then to "yellow", whose six new characters get the prefix FF.
    EXPECT_EQ (theme.getColourText ("chain"), "FFB78900");
}

TEST (ThemeStore, AReferenceCycleEndsAsEmpty)
{
    Theme theme;
    // A key that names itself is the shortest cycle; the next three keys form a longer one,
    // entered at a different key by each read below.
    theme.setValue ("self", "@self");
    theme.setValue ("a", "@b");
    theme.setValue ("b", "@c");
    theme.setValue ("c", "@a");

    EXPECT_EQ (theme.getValue ("self"), "");
    EXPECT_EQ (theme.getValue ("a"), "");
    EXPECT_EQ (theme.getColour ("b"), juce::Colour (0x00000000));
    EXPECT_FALSE (theme.getBool ("c"));
}

TEST (ThemeStore, AChainWithinTheHopLimitResolvesAndOneBeyondReadsEmpty)
{
    Theme theme;
    // Builds a chain that takes exactly length hops. With length 2, key 0 holds "@" and key 1, key
    // 1 holds "@" and key 2, and key 2 holds the colour.
    const auto buildChain = [&theme] (const juce::String& prefix, int length)
    {
        theme.setValue (prefix + juce::String (length), "808080");
        for (int i = 0; i < length; ++i)
            theme.setValue (prefix + juce::String (i), "@" + prefix + juce::String (i + 1));
    };

    buildChain ("ok", Theme::maxReferenceHops);
    // One hop more than allowed: the read gives up with an empty text, not with the last reference
    // it reached.
    buildChain ("long", Theme::maxReferenceHops + 1);

    EXPECT_EQ (theme.getValue ("ok0"), "808080");
    EXPECT_EQ (theme.getValue ("long0"), "");
}

TEST (ThemeStore, ColourTextGetsTheAlphaPrefixOnlyForSixCharacters)
{
    Theme theme;
    theme.setValue ("opaque", "E88E44");
    theme.setValue ("transparent", "00000000");
    // Three characters are neither expanded nor prefixed; the text comes back as stored.
    theme.setValue ("short", "FFF");
    theme.setValue ("junk", "zz12xx34");

    EXPECT_EQ (theme.getColourText ("opaque"), "FFE88E44");
    EXPECT_EQ (theme.getColour ("opaque"), juce::Colour (0xffe88e44));
    EXPECT_EQ (theme.getColourText ("transparent"), "00000000");
    EXPECT_EQ (theme.getColour ("transparent").getAlpha(), 0);
    EXPECT_EQ (theme.getColourText ("short"), "FFF");
    // Only the hexadecimal digits count.
    EXPECT_EQ (theme.getColour ("junk"), juce::Colour (0x00001234));
}

TEST (ThemeStore, FlagsAndNumbers)
{
    struct Row
    {
        const char* text;
        bool flag;
    };
    // The comparison is exact: "False" and "OFF" differ in case from the false words and "00" is
    // not "0", so all three read as true.
    const Row rows[] = { { "", false },     { "false", false }, { "no", false },  { "off", false },
                         { "0", false },    { "False", true },  { "yes", true },  { "1", true },
                         { "true", true },  { "00", true },     { "OFF", true } };

    Theme theme;
    for (const auto& row : rows)
    {
        theme.setValue ("flag", row.text);
        EXPECT_EQ (theme.getBool ("flag"), row.flag) << "\"" << row.text << "\"";
    }

    theme.setValue ("number", "1.5");
    theme.setValue ("word", "Arial");
    EXPECT_EQ (theme.getFloat ("number"), 1.5f);
    // Text that does not start with a number reads as zero, not as an error.
    EXPECT_EQ (theme.getFloat ("word"), 0.0f);
}

TEST (ThemeStore, ScaledValuesAndRectangles)
{
    Theme theme;
    theme.setScale (1.5f);

    EXPECT_EQ (theme.scaleRectangle ({ 10, 10, 20, 30 }), juce::Rectangle<int> (15, 15, 30, 45));
    // Scaled by 1.5 the square spans 1.5 to 3.0; the integer result spans 1 to 3, so it still
    // covers the whole area.
    EXPECT_EQ (theme.scaleRectangle ({ 1, 1, 1, 1 }), juce::Rectangle<int> (1, 1, 2, 2));
    EXPECT_FLOAT_EQ (theme.scaleValue (7), 10.5f);

    theme.setScale (1.0f);
    EXPECT_EQ (theme.scaleRectangle ({ 3, 4, 5, 6 }), juce::Rectangle<int> (3, 4, 5, 6));
}

TEST (ThemeStore, ScaleReferenceFollowsTheScale)
{
    Theme theme;
    // Bound as a reference, not copied: holders see a new scale without asking the theme again.
    const float& scale = theme.getScaleReference();
    theme.setScale (2.0f);
    EXPECT_EQ (scale, 2.0f);
}

TEST (ThemeStore, ListenersAreCalledLastAddedFirstAndOnlyOnARealChange)
{
    Theme theme;
    std::vector<int> calls;
    RecordingListener first (calls, 1), second (calls, 2);
    theme.addListener (&first);
    theme.addListener (&second);
    // Adding a listener again neither duplicates it nor moves it to the end, so the order below
    // stays 2, 1.
    theme.addListener (&first); // already there

    // A new theme already has scale 1, so this call changes nothing and nobody is told.
    theme.setScale (1.0f);
    EXPECT_TRUE (calls.empty());

    theme.setScale (1.5f);
    EXPECT_EQ (calls, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (first.seenScale, 1.5f);

    calls.clear();
    theme.notifyScaleChanged(); // also without a change, for the host's scale factor
    EXPECT_EQ (calls, (std::vector<int> { 2, 1 }));

    theme.removeListener (&second);
    RecordingListener stranger (calls, 3);
    // Removing a listener that was never added has no effect on the others.
    theme.removeListener (&stranger);
    calls.clear();
    theme.setScale (2.0f);
    EXPECT_EQ (calls, (std::vector<int> { 1 }));
    theme.removeListener (&first);
}

TEST (ThemeStore, ListenersMayLeaveOrJoinDuringANotification)
{
    Theme theme;
    std::vector<int> calls;
    RecordingListener first (calls, 1), second (calls, 2), third (calls, 3), late (calls, 4);
    theme.addListener (&first);
    theme.addListener (&second);
    theme.addListener (&third);

    // The third listener is called first because it was added last, so it changes the list while
    // two calls are still to come.
    third.onCall = [&]
    {
        theme.removeListener (&third);
        theme.addListener (&late);
    };

    theme.setScale (1.5f);
    // The one that left does not make the pass skip the others, and the one that joined has to
    // wait for the next pass.
    EXPECT_EQ (calls, (std::vector<int> { 3, 2, 1 }));

    calls.clear();
    theme.notifyScaleChanged();
    // The newcomer is now the last added, so it comes first.
    EXPECT_EQ (calls, (std::vector<int> { 4, 2, 1 }));

    theme.removeListener (&first);
    theme.removeListener (&second);
    theme.removeListener (&late);
}

TEST (ThemeStore, AnAbsentFontKeyGetsADefaultEntryThatFollowsTheScale)
{
    Theme theme;
    auto& font = theme.getFont ("THEME_FONT_NOT_THERE");
    // The new entry starts at JUCE's default height, although its base height is 12; the base
    // takes effect at the next scale change.
    EXPECT_EQ (font.getHeight(), juce::Font().getHeight());
    ASSERT_EQ (theme.getFontTable().count ("THEME_FONT_NOT_THERE"), 1u);
    EXPECT_EQ (theme.getFontTable().at ("THEME_FONT_NOT_THERE").baseHeight, 12.0f);

    theme.setScale (2.0f);
    // Computed from the base height, 12 x 2 = 24, not from the height the font had before.
    EXPECT_FLOAT_EQ (theme.getFont ("THEME_FONT_NOT_THERE").getHeight(), 24.0f);
    // The entry is updated in place, so a reference taken before the scale change still refers to
    // the same font.
    EXPECT_EQ (&font, &theme.getFont ("THEME_FONT_NOT_THERE"));
}

TEST (TypefaceNames, ArialFallsBackToItsMetricCompatibleFaceOnlyWhenMissing)
{
    const juce::StringArray withArial { "Arial", "Liberation Sans", "DejaVu Sans" };
    const juce::StringArray withoutArial { "Liberation Sans", "DejaVu Sans" };
    const juce::StringArray neither { "DejaVu Sans" };

    EXPECT_EQ (resolveTypefaceName ("Arial", withArial), "Arial");
    EXPECT_EQ (resolveTypefaceName ("Arial", withoutArial), "Liberation Sans");
    // With no substitute installed either, the requested name comes back unchanged.
    EXPECT_EQ (resolveTypefaceName ("Arial", neither), "Arial");
    // Verdana is missing from this list too, but gets no substitute.
    EXPECT_EQ (resolveTypefaceName ("Verdana", withoutArial), "Verdana");
}
} // namespace varnix::test
