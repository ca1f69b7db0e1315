#include "gui/GuiTestSupport.h"
#include "theme/SkinImageBuilder.h"
#include "widgets/ScaleKeyboards.h"

#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace
{
/** A theme and skin table of their own per test, as the processor builds them. */
class KeyboardTest : public ::testing::Test
{
protected:
    KeyboardTest()
    {
        theme.loadDefaultTheme();
        buildSkinImages (skin, theme);
    }

    /** Clicks a key as the framework does for a mouse click (a disabled key ignores it). */
    static void click (juce::Button& key)
    {
        key.triggerClick();
        pumpMessages();
    }

    Theme theme;
    std::unique_ptr<SkinDrawables> skin;
};

int maskOfOnKeys (const UIScaleKeys& keys)
{
    int mask = 0;

    for (int i = 0; i < UIScaleKeys::keyCount; ++i)
        if (keys.getKey (i)->getToggleState())
            mask |= 1 << i;

    return mask;
}

std::vector<int> onKeys (const UIStepChordKeys& keys)
{
    std::vector<int> result;

    for (int i = 0; i < UIStepChordKeys::keyCount; ++i)
        if (keys.getKey (i)->getToggleState())
            result.push_back (i);

    return result;
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance &&
           std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

//==============================================================================
TEST_F (KeyboardTest, KeyboardsSizeThemselvesAsPianoKeysAtTheUiScale)
{
    UIScaleKeys scale ("uiScaleKeys", theme, *skin);
    UIStepChordKeys chord ("uiChordKeys", theme, *skin);

    EXPECT_EQ (scale.getWidth(), 148);
    EXPECT_EQ (scale.getHeight(), 40);
    EXPECT_EQ (chord.getWidth(), 799);
    EXPECT_EQ (chord.getHeight(), 40);

    // White keys step by 21 and share a pixel; C sharp sits across the C/D border.
    EXPECT_EQ (scale.getKey (0)->getBounds(), juce::Rectangle<int> (0, 0, 22, 40));
    EXPECT_EQ (scale.getKey (2)->getBounds(), juce::Rectangle<int> (21, 0, 22, 40));
    EXPECT_EQ (scale.getKey (1)->getBounds(), juce::Rectangle<int> (13, 0, 17, 20));
    EXPECT_EQ (scale.getKey (11)->getBounds(), juce::Rectangle<int> (126, 0, 22, 40));
    EXPECT_EQ (chord.getKey (71)->getBounds(), juce::Rectangle<int> (779, 0, 20, 40));
    EXPECT_EQ (chord.getKey (70)->getBounds(), juce::Rectangle<int> (779 - 7, 0, 15, 20));

    // A black key lies above its white neighbours, so a click on it reaches it.
    EXPECT_GT (scale.getIndexOfChildComponent (scale.getKey (1)),
               scale.getIndexOfChildComponent (scale.getKey (2)));

    theme.setScale (1.5f);
    EXPECT_EQ (scale.getKey (2)->getBounds(), juce::Rectangle<int> (32, 0, 33, 60));
    EXPECT_EQ (scale.getWidth(), 33 + 6 * 32);
    EXPECT_EQ (scale.getHeight(), 60);
    EXPECT_EQ (chord.getWidth(), 30 + 41 * 29);
    EXPECT_EQ (chord.getHeight(), 60);
}

TEST_F (KeyboardTest, NothingAvailableDisablesEveryScaleKeyUnderTheRedWash)
{
    UIScaleKeys keys ("uiScaleKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.applyAvailableKeys (0b10010001, false);
    keys.availableMask = 0;
    keys.applyAvailableKeys (-1, false);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_FALSE (keys.getKey (i)->isEnabled()) << i;
        EXPECT_FALSE (keys.getKey (i)->getToggleState()) << i;
    }

    const auto image = renderAndSave (keys);
    // A disabled key shows the inactive set: the not-available colours with the red
    // wash at 0x1A. Key 0 is the root; D (x 21..43) and C sharp (x 13..30) are not.
    const auto red = theme.getColour ("ACCENTCOLOR_RED_ENABLED");
    const auto whiteUnavailable = theme.getColour ("SCALEKEYS_WHITE_BACKCOLOR_DISABLED_VISUALLY_DISABLED");
    const auto blackUnavailable = theme.getColour ("SCALEKEYS_BLACK_BACKCOLOR_DISABLED_VISUALLY_DISABLED ");
    const auto expectedWhite = whiteUnavailable.overlaidWith (red.withAlpha ((juce::uint8)0x1A));
    const auto expectedBlack = blackUnavailable.overlaidWith (red.withAlpha ((juce::uint8)0x1A));
    EXPECT_TRUE (near (image.getPixelAt (35, 30), expectedWhite)) << image.getPixelAt (35, 30).toString();
    EXPECT_TRUE (near (image.getPixelAt (21, 10), expectedBlack)) << image.getPixelAt (21, 10).toString();
    EXPECT_NE (red.getRed(), whiteUnavailable.getRed());
}

TEST_F (KeyboardTest, TheLastTwoSelectedScaleKeysCannotBeSwitchedOff)
{
    UIScaleKeys keys ("uiScaleKeys", theme, *skin);
    keys.rootKey = 24;
    keys.availableMask = 0xFFF;
    keys.applyAvailableKeys (0b10001, false); // root and major third

    EXPECT_FALSE (keys.getKey (0)->isEnabled());
    EXPECT_FALSE (keys.getKey (4)->isEnabled());
    EXPECT_TRUE (keys.getKey (7)->isEnabled());

    int reported = -1;
    keys.onSelectionChanged = [&reported] (int mask) { reported = mask; };
    click (*keys.getKey (7));

    EXPECT_EQ (reported, 0b10010001);
    EXPECT_TRUE (keys.getKey (0)->isEnabled());
    EXPECT_TRUE (keys.getKey (4)->isEnabled());

    // The editor's keyboard never lets go of the root.
    keys.setRootKeyToggleable (false);
    EXPECT_FALSE (keys.getKey (0)->isEnabled());
    EXPECT_TRUE (keys.getKey (4)->isEnabled());
}

TEST_F (KeyboardTest, MaskBitsCountSemitonesAboveTheRoot)
{
    UIScaleKeys keys ("uiScaleKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.rootKey = 24 + 9; // A
    keys.layoutKeys();
    keys.applyAvailableKeys (0b10010001, false); // A, C sharp, E

    EXPECT_EQ (maskOfOnKeys (keys), (1 << 9) | (1 << 1) | (1 << 4));
    EXPECT_EQ (keys.getSelectedKeys(), 0b10010001);
    EXPECT_TRUE (keys.getKey (9)->root);
    EXPECT_FALSE (keys.getKey (0)->root);
    EXPECT_EQ (keys.getKey (9)->getBounds(), juce::Rectangle<int> (5 * 21, 0, 22, 40)); // keys stay in place
}

TEST_F (KeyboardTest, TopUpWalksUpwardFromTheRootToTheMinimum)
{
    UIScaleKeys keys ("uiScaleKeys", theme, *skin);
    keys.rootKey = 24 + 2; // D
    keys.enforceMinimum = true;
    keys.availableMask = 0xFFF;
    keys.applyAvailableKeys (0b100000000, false); // only the minor sixth above D: B flat

    // One key was missing: the first available key upward from the root, the root itself.
    EXPECT_EQ (keys.getSelectedKeys(), 0b100000001);

    // Taking the root and the next semitones away leaves one selected: the walk starts at
    // the root and takes the first available key above it.
    int reported = -1;
    keys.onSelectionChanged = [&reported] (int mask) { reported = mask; };
    keys.availableMask = 0xFFF & ~0b111;
    keys.applyAvailableKeys (-1, true);

    EXPECT_EQ (keys.getSelectedKeys(), 0b100001000);
    EXPECT_EQ (reported, 0b100001000);
    EXPECT_TRUE (keys.getKey (5)->getToggleState()); // F, three semitones above D
}

TEST_F (KeyboardTest, TopUpNeedsTheMinimumToBeEnforced)
{
    UIScaleKeys keys ("uiScaleKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.applyAvailableKeys (0b1, false);
    EXPECT_EQ (keys.getSelectedKeys(), 0b1);
}

//==============================================================================
namespace
{
struct ChordCase
{
    const char* name;
    int availableMask;
    int rootKey;
    std::vector<int> steps;
};
} // namespace

TEST_F (KeyboardTest, ChordStepsRoundTripWithAndWithoutRestriction)
{
    const ChordCase cases[] = {
        { "semitones, major triad", 0xFFF, 26, { 4, 7 } },
        { "semitones, around the root", 0xFFF, 26, { -12, -5, 3, 10, 24 } },
        { "major scale, thirds", 0b101010110101, 26, { -7, -3, 2, 4, 6 } },
        { "pentatonic, wide", 0b1010010101, 40, { -10, -1, 1, 11 } },
        { "no root: counted from key 24", 0b101010110101, -1, { -2, 1, 3 } },
    };

    for (const auto& c : cases)
    {
        UIStepChordKeys keys ("uiChordKeys", theme, *skin);
        keys.keyOffset = 2;
        keys.availableMask = c.availableMask;
        keys.rootKey = c.rootKey;
        keys.updateKeys (false);
        keys.applyAvailableKeys();

        keys.setSelectedSteps (c.steps, true);
        const auto on = onKeys (keys);
        EXPECT_EQ (keys.getSelectedSteps(), c.steps) << c.name;

        keys.setSelectedSteps (keys.getSelectedSteps(), true);
        EXPECT_EQ (onKeys (keys), on) << c.name;
    }
}

TEST_F (KeyboardTest, RestrictedCountsStepThroughScaleNotes)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.keyOffset = 2;                  // D major: D E F# G A B C#
    keys.availableMask = 0b101010110101; // relative to D
    keys.rootKey = 26;                   // D
    keys.updateKeys (false);
    keys.applyAvailableKeys();

    EXPECT_TRUE (keys.getKey (30)->available);  // F sharp
    EXPECT_FALSE (keys.getKey (29)->available); // F
    EXPECT_FALSE (keys.getKey (36)->available); // C

    keys.setSelectedSteps ({ 2, 4, -1 }, true);
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 25, 30, 33 })); // C sharp below, F sharp, A

    // A walk that leaves the keyboard selects nothing.
    keys.setSelectedSteps ({ 60 }, true);
    EXPECT_TRUE (onKeys (keys).empty());
}

TEST_F (KeyboardTest, TwelveChordKeysAreTheCap)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.rootKey = 24;
    keys.updateKeys (false);
    keys.applyAvailableKeys();

    int changes = 0;
    keys.onKeysChanged = [&changes] { ++changes; };

    for (int i = 25; i < 36; ++i)
        click (*keys.getKey (i));

    EXPECT_EQ (changes, 11);
    EXPECT_TRUE (keys.getKey (40)->isEnabled());
    click (*keys.getKey (40));
    EXPECT_EQ (keys.countOn(), 12);

    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (keys.getKey (i)->isEnabled(), keys.getKey (i)->getToggleState()) << i;

    click (*keys.getKey (41)); // disabled: nothing happens
    EXPECT_EQ (keys.countOn(), 12);

    click (*keys.getKey (40));
    EXPECT_EQ (keys.countOn(), 11);
    EXPECT_TRUE (keys.getKey (41)->isEnabled());
    EXPECT_FALSE (keys.getKey (24)->isEnabled()); // the root key stays fixed
}

TEST_F (KeyboardTest, InversionsMoveTheChordAlongItsPitchClasses)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.rootKey = 24;
    keys.updateKeys (false);
    keys.applyAvailableKeys();
    keys.setSelectedSteps ({ 4, 7 }, true); // E and G above C

    int changes = 0;
    keys.onKeysChanged = [&changes] { ++changes; };

    // The candidates are the pitch classes of the keys on at the time, and the root's.
    keys.invertChordUp(); // E off, C (the root's pitch class) an octave up on
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 31, 36 }));
    keys.invertChordUp(); // G off, the next G on
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 36, 43 }));
    keys.invertChordDown();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 31, 36 }));
    EXPECT_EQ (changes, 3);

    // Down from G: the next C below is the root key itself, which is skipped.
    keys.invertChordDown();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 19, 31 }));
    keys.invertChordDown();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 12, 19 }));
    EXPECT_EQ (keys.getSelectedSteps(), (std::vector<int> { -12, -5 }));
}

TEST_F (KeyboardTest, InvertingWithOnlyTheRootsPitchClassOrAtTheEdgeChangesNothing)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.availableMask = 0xFFF;
    keys.rootKey = 24;
    keys.updateKeys (false);
    keys.applyAvailableKeys();

    int changes = 0;
    keys.onKeysChanged = [&changes] { ++changes; };

    keys.setSelectedSteps ({ 12, -12 }, true); // C above and below the root
    keys.invertChordUp();
    keys.invertChordDown();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 12, 36 }));

    keys.setSelectedSteps ({ 47 }, true); // the last key
    keys.invertChordUp();
    EXPECT_EQ (onKeys (keys), (std::vector<int> { 71 }));

    keys.setSelectedSteps ({}, true);
    keys.invertChordUp();
    EXPECT_TRUE (onKeys (keys).empty());
    EXPECT_EQ (changes, 0);
}

TEST_F (KeyboardTest, ARootAboveTheLastFullOctaveIsKeptInsideTheKeys)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.availableMask = 0xFFF;

    for (const int stored : { 61, 71, 72, 90, 500 })
    {
        keys.rootKey = stored;
        keys.updateKeys (false);
        keys.applyAvailableKeys();
        keys.setSelectedSteps ({ 7, -5 }, true);

        const int root = keys.effectiveRootKey();
        EXPECT_LE (root, 60) << stored;
        EXPECT_GE (root, 49) << stored;
        EXPECT_EQ (root % 12, stored % 12) << stored;
        EXPECT_TRUE (keys.getKey (root)->root) << stored;
        EXPECT_EQ (onKeys (keys), (std::vector<int> { root - 5, root + 7 })) << stored;
        EXPECT_EQ (keys.getSelectedSteps(), (std::vector<int> { -5, 7 })) << stored;
    }
}

TEST_F (KeyboardTest, ChordKeysDrawRootMarkersAndOctaveCaptions)
{
    UIStepChordKeys keys ("uiChordKeys", theme, *skin);
    keys.availableMask = 0b101010110101;
    keys.keyOffset = 0;
    keys.rootKey = 24;
    keys.octaveLabelBase = 1;
    keys.updateKeys (false);
    keys.applyAvailableKeys();
    keys.setSelectedSteps ({ 2, 4 }, true); // E and G in C major

    EXPECT_EQ (keys.getKey (36)->caption, "4");
    EXPECT_TRUE (keys.getKey (36)->showCaption);
    EXPECT_TRUE (keys.getKey (37)->caption.isEmpty());

    const auto image = renderAndSave (keys);
    const auto accent = theme.getColour ("ACCENTCOLOR_1_ENABLED");
    const auto back = theme.getColour ("THEME_SCALEKEYS_WHITE_BACKCOLOR_ENABLED");

    // The white keys are see-through in the Default theme, so what shows is the marks:
    // the root key C (x = 14 × 19) is filled with the accent colour, E carries the accent
    // on-marker near its bottom, F (not selected) shows nothing there.
    const int cX = 14 * 19, eX = 16 * 19, fX = 17 * 19;
    EXPECT_TRUE (near (image.getPixelAt (cX + 10, 20), accent)) << image.getPixelAt (cX + 10, 20).toString();
    EXPECT_TRUE (near (image.getPixelAt (eX + 10, 32), accent)) << image.getPixelAt (eX + 10, 32).toString();
    EXPECT_TRUE (near (image.getPixelAt (eX + 10, 8), back)) << image.getPixelAt (eX + 10, 8).toString();
    EXPECT_EQ (image.getPixelAt (fX + 10, 32).getAlpha(), back.getAlpha());
}
