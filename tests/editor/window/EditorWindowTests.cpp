/*
 * Drives a real editor on a real processor and checks what passes between them: stored size and
 * scale, placement on resize, painting, tab pages, rendering mode, and what the editor stores or
 * tells the host. Most timed behaviour is reached by calling uiTimerCallback() directly under an
 * overridden clock, so limits such as 500 and 5000 ms are tested to the millisecond without
 * waiting. The fixture owns one editor at a time on the base fixture's processor; the editor has
 * to be closed before that processor is replaced. Settings and the desktop's scale outlive a test,
 * so tests that change them put them back.
 */
#include "editor/dialogs/UIDialogMapping.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/EditorResources.h"
#include "editor/window/EditorTestSupport.h"
#include "editor/window/UIPatternControl.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "editor/window/WindowSettings.h"
#include "gui/GuiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ForegroundWindow.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace varnix;
using varnix::test::GuiProcessorTest;

namespace
{
class EditorWindowTest : public GuiProcessorTest
{
protected:
    // The editor is closed while the base fixture's processor still exists. The render mode lives
    // in settings that outlast the fixture, so the 2 of the OpenGL test would otherwise decide how
    // the next test's editor opens.
    ~EditorWindowTest() override
    {
        editor.reset();
        getAppSettings().guiRenderMode.set (1);
    }

    VarnixAudioProcessorEditor& openEditor()
    {
        // The new editor is built before reset() deletes the old one, so calling this twice in a
        // row would have two editors alive for a moment. Tests that depend on what closing does
        // call closeEditor() first.
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    /** What the host hears of the stand-alone edition's "internal": its touches. */
    struct InternalTouches : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { calls.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
        // One entry per callback in order of arrival; a complete touch reads "begin", "value",
        // "end", so the size grows by 3 for each notice to the host.
        juce::StringArray calls;
    };

    /** The stand-alone edition with pattern 4 stored and loaded, its editor shown (on the
        desktop when asked) and an edit of the pattern not stored yet; no notice pending. */
    VarnixAudioProcessorEditor& openEditorOnAnEditedPattern (bool onDesktop)
    {
        // The order matters: pattern 4 must be stored and loaded before the editor opens, and the
        // first paint must have happened before the edit, because closing stores a modified
        // pattern only once an editor has been painted.
        makeProcessor (Edition::standalone);
        processor->storePattern (4, true);
        processor->loadPattern (4);
        auto& e = openEditor();
        e.setBounds (0, 0, 1092, 800);
        if (onDesktop)
            e.addToDesktop (0);
        test::renderComponent (e);
        EXPECT_TRUE (test::pumpMessages());

        // The property change makes the pattern differ from its stored block, and
        // markPatternEdited() notes the time of the edit, which the timer's automatic store goes
        // by.
        state().setProperty (StateIds::swing, 41, processor->getUndoManager());
        processor->markPatternEdited();
        EXPECT_TRUE (processor->isPatternModified (4));
        // Storing pattern 4 above left a notice stamp. Cleared here, a stamp or a touch seen later
        // belongs to the test's own actions.
        processor->getStandaloneHost().hostNoticeStamp() = 0;
        return e;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
};

//==============================================================================
// Stored window rows

struct StoredRows
{
    const char* bounds; // nullptr: the row is not written
    const char* scale;
    int width, height;
    // The scale comes from its own stored row and not from the size: with garbage bounds and a
    // stored "1" the window opens at 819 x 600 and the scale is still 1.
    float expectedScale;
};

class StoredWindowRows : public EditorWindowTest, public ::testing::WithParamInterface<StoredRows>
{
};

TEST_P (StoredWindowRows, OpenAtTheStoredSizeWithinTheLimits)
{
    // The rows are written after the processor is made and before the editor opens, as it is the
    // opening editor that reads them.
    const auto rows = GetParam();
    makeProcessor();
    if (rows.bounds != nullptr)
    {
        ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, rows.bounds));
    }
    if (rows.scale != nullptr)
    {
        ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, rows.scale));
    }

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), rows.width);
    EXPECT_EQ (e.getHeight(), rows.height);
    EXPECT_FLOAT_EQ (e.getSavedScale(), rows.expectedScale);
    EXPECT_FLOAT_EQ (e.getCurrentScale(), rows.expectedScale);
    EXPECT_FLOAT_EQ (processor->getTheme().getScale(), rows.expectedScale);
    // The size and scale are already final when the editor is returned: no message has been pumped
    // and nothing painted up to here.
    EXPECT_TRUE (e.isLayoutReady());
}

INSTANTIATE_TEST_SUITE_P (
    Rows, StoredWindowRows,
    ::testing::Values (StoredRows { nullptr, nullptr, 1092, 800, 1.0f },
                       // The position is the host's business: only the size is used.
                       StoredRows { "100 200 1365 1000", "1.25", 1365, 1000, 1.25f },
                       StoredRows { "0 0 3000 3000", "2", 2184, 1600, 2.0f },
                       // Garbage gives 0 x 0, which the limits turn into the smallest legal size.
                       StoredRows { "garbage", "1", 819, 600, 1.0f },
                       StoredRows { "0 0 1092 800", "not a number", 1092, 800, 1.0f },
                       StoredRows { "0 0 1092 800", "-3", 1092, 800, 1.0f },
                       // Far outside what the zoom offers: drawn at 1000 times the size, the skin stalled the host.
                       StoredRows { "0 0 1092 800", "1000", 1092, 800, 1.0f }));

// Each row needs a fresh instance, because the stored per cent are read when an instance starts
// and not when its editor opens. The rows cover both sides of the range, its two ends, a signed
// number, the largest 32-bit integer, plain text and an empty text.
TEST_F (EditorWindowTest, TheEditorOpensAtAUsableSizeForAnyStoredGlobalScale)
{
    // The stored per cent become the desktop's scale when the editor opens; outside the 50
    // to 100 the settings dialog offers they read as 100 at the instance's start.
    struct Row
    {
        const char* stored;
        float desktopScale;
    };

    const Row rows[] = { { "5", 1.0f },   { "+5", 1.0f }, { "1000", 1.0f }, { "2147483647", 1.0f }, { "-1", 1.0f },
                         { "abc", 1.0f }, { "", 1.0f },   { "50", 0.5f },   { "80", 0.8f },         { "100", 1.0f } };

    makeProcessor();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ("stored '") + row.stored + "'");
        // The editor goes before its processor, and the processor before the setting is written,
        // so that no old instance is alive when the next one reads the row.
        closeEditor();
        processor.reset();
        ASSERT_TRUE (setSetting (SettingsKeys::globalScaleFactor, row.stored));

        makeProcessor();
        const auto& e = openEditor();
        // The desktop's scale belongs to the whole process and not to the editor. The editor's own
        // size stays 1092 x 800 in every row; only its size on the screen changes, for example to
        // 546 x 400 at 0.5.
        const auto desktopScale = juce::Desktop::getInstance().getGlobalScaleFactor();
        EXPECT_FLOAT_EQ (desktopScale, row.desktopScale);

        // On the screen: the design size times the desktop's scale, 546 x 400 at the least.
        EXPECT_EQ (e.getWidth(), 1092);
        EXPECT_EQ (e.getHeight(), 800);
        // Rounded as pixels on the screen: at 0.8 the width is 1092 x 0.8 = 873.6, so 874, and the
        // height 640. The lower limit is met exactly by the row with 50.
        EXPECT_GE (juce::roundToInt ((float)e.getWidth() * desktopScale), 546);
        EXPECT_LE (juce::roundToInt ((float)e.getHeight() * desktopScale), 800);
    }

    closeEditor();
    // The desktop object outlives this test; a scale left behind would change the screen sizes of
    // the tests that follow.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

// Size and scale are stored by an editor that was never painted, unlike the pattern, which needs a
// paint. The scale follows from the width, 1365 / 1092 = 1.25, and is written without trailing
// zeros.
TEST_F (EditorWindowTest, ClosingStoresTheSizeAndTheShortestScaleText)
{
    makeProcessor();
    openEditor().setSize (1365, 1000);
    EXPECT_FLOAT_EQ (editor->getCurrentScale(), 1.25f);
    closeEditor();

    EXPECT_EQ (getSetting (SettingsKeys::lastWindowBounds, {}), "0 0 1365 1000");
    EXPECT_EQ (getSetting (SettingsKeys::lastWindowScaleFactor, {}), "1.25");

    // Reopening restores both.
    auto& again = openEditor();
    // The stored position is 0 0 as well, so the whole rectangle can be compared here and not only
    // its size.
    EXPECT_EQ (again.getBounds(), juce::Rectangle<int> (0, 0, 1365, 1000));
    EXPECT_FLOAT_EQ (again.getCurrentScale(), 1.25f);
    closeEditor();
    // Opening and closing without a resize must leave the row as it was: the scale read from the
    // text has to be written back as the same text.
    EXPECT_EQ (getSetting (SettingsKeys::lastWindowScaleFactor, {}), "1.25");

    openEditor().setSize (1092, 800);
    closeEditor();
    EXPECT_EQ (getSetting (SettingsKeys::lastWindowScaleFactor, {}), "1");
}

TEST_F (EditorWindowTest, ScaleFactorChangeResizesAndStoresOnlyWhenItDiffers)
{
    makeProcessor();
    auto& e = openEditor();

    // A new factor takes effect at once and is stored in the same call, without waiting for the
    // editor to close: the setting is read below while the editor is still open. The size is the
    // design size times the factor, 1092 x 1.25 = 1365 by 800 x 1.25 = 1000.
    e.scaleFactorChanged (1.25f);
    EXPECT_EQ (e.getWidth(), 1365);
    EXPECT_EQ (e.getHeight(), 1000);
    EXPECT_FLOAT_EQ (e.getCurrentScale(), 1.25f);
    EXPECT_EQ (getSetting (SettingsKeys::lastWindowScaleFactor, {}), "1.25");

    // The same factor again writes nothing: a value put there meanwhile stays.
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.75"));
    // The "1.75" put into the row serves as a marker: if the repeated factor were stored, the row
    // would read "1.25" again.
    e.scaleFactorChanged (1.25f);
    EXPECT_EQ (getSetting (SettingsKeys::lastWindowScaleFactor, {}), "1.75");
}

//==============================================================================
// Resizing

TEST_F (EditorWindowTest, ResizePlacesByTheWidthsScaleAndOnlyWhenItChanges)
{
    // The editor opens at 1092 x 800, so that size comes last in the list. Each case then changes
    // the scale, and each must cost exactly one layout pass.
    makeProcessor();
    auto& e = openEditor();

    struct Case
    {
        int width, height;
        juce::Rectangle<int> page;
    };
    for (const auto& c :
         { Case { 819, 600, { 0, 78, 819, 504 } }, Case { 1365, 1000, { 0, 131, 1365, 839 } },
           Case { 2184, 1600, { 0, 210, 2184, 1342 } }, Case { 1092, 800, { 0, 105, 1092, 671 } } })
    {
        const auto passes = e.getLayoutPassCount();
        e.setSize (c.width, c.height);
        EXPECT_EQ (e.getLayoutPassCount(), passes + 1) << c.width;
        EXPECT_FLOAT_EQ (e.getCurrentScale(), (float)c.width / 1092.0f);
        // Theme and skin are shared by the instance's editors and must follow the window's scale;
        // if one lagged behind, pictures and text would be drawn for another size than the one the
        // parts are placed at.
        EXPECT_FLOAT_EQ (processor->getTheme().getScale(), e.getCurrentScale());
        EXPECT_FLOAT_EQ (processor->getSkinDrawables().getScale(), e.getCurrentScale());
        EXPECT_EQ (e.getSequencerPage()->getBounds(), c.page) << c.width;
        // The automation page is placed although it is not on the window while the sequencer page
        // is shown, so a later change of tab finds it at the right bounds.
        EXPECT_EQ (e.getAutomationPage()->getBounds(), c.page) << c.width;
        // The theme holds this position as text, and it has to be renewed with each scale: 755 at
        // 1.0, 1510 at 2.0.
        EXPECT_EQ (processor->getTheme().getValue ("stepColumnsEnd"),
                   juce::String (automationStepColumnsEnd (e.getCurrentScale())));
    }

    // The host sends the same size again: nothing is placed or rendered again.
    struct CountingListener : Theme::Listener
    {
        void themeScaleChanged (const float&) override { ++calls; }
        int calls = 0;
    } listener;
    // Added only after the loop, so the count starts at 0 for the window's present size. The three
    // calls below are the ways the same size can arrive: as bounds, as a bare resized() and as a
    // size.
    processor->getTheme().addListener (&listener);
    const auto passes = e.getLayoutPassCount();
    e.setBounds (e.getBounds());
    e.resized();
    e.setSize (1092, 800);
    EXPECT_EQ (e.getLayoutPassCount(), passes);
    EXPECT_EQ (listener.calls, 0);
    // The listener lives on the stack and has to leave the theme before it goes out of scope.
    processor->getTheme().removeListener (&listener);
}

TEST_F (EditorWindowTest, SizeKeepsTheAspectRatioAndTheLimits)
{
    makeProcessor();
    auto& e = openEditor();
    // The constrained call is the one that applies the limits: 5000 x 5000 is cut to 2184 x 1600,
    // the design size at 2.0, and 100 x 100 raised to 819 x 600, the design size at 0.75. Both
    // keep 1092 : 800.
    e.setBoundsConstrained ({ 0, 0, 5000, 5000 });
    EXPECT_EQ (e.getWidth(), 2184);
    EXPECT_EQ (e.getHeight(), 1600);
    e.setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (e.getWidth(), 819);
    EXPECT_EQ (e.getHeight(), 600);
}

//==============================================================================
// Painting and polling

TEST_F (EditorWindowTest, PaintsBandsOutlineAndGripAndStartsPollingOnTheFirstPaint)
{
    makeProcessor();
    auto& e = openEditor();
    auto& theme = processor->getTheme();

    // Before the first paint the editor is open but does not poll, and the processor does not
    // count it as shown. The first paint changes all three; closing relies on the shown flag to
    // decide whether it stores edits.
    EXPECT_FALSE (processor->wasEditorShown());
    EXPECT_TRUE (e.isFirstPaintPending());
    EXPECT_FALSE (e.UITimer::isTimerRunning());

    test::renderAndSave (e, 1.0f, "editor-window-1.0");
    EXPECT_TRUE (processor->wasEditorShown());
    EXPECT_FALSE (e.isFirstPaintPending());
    EXPECT_TRUE (e.UITimer::isTimerRunning());
    EXPECT_EQ (e.UITimer::getTimerInterval(), 50);

    // The window's own painting, without the children that cover most of it.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        e.paint (g);
        e.paintOverChildren (g);
    }

    // Header, body and footer bands (away from the logos and captions).
    EXPECT_EQ (image.getPixelAt (700, 40).withAlpha (1.0f),
               theme.getColour ("backcolor-main").withAlpha (1.0f));
    // The probe points follow from the layout at 1.0: the header ends at 105 and the status bar
    // begins at 776, so y = 400 lies in the body and y = 790 in the footer.
    EXPECT_EQ (image.getPixelAt (600, 400).withAlpha (1.0f),
               theme.getColour ("backcolor-alternative").withAlpha (1.0f));
    EXPECT_EQ (image.getPixelAt (600, 790).withAlpha (1.0f),
               theme.getColour ("backcolor-main").withAlpha (1.0f));
    // The outline over everything, and the header's bottom line.
    EXPECT_EQ (image.getPixelAt (0, 400).withAlpha (1.0f),
               theme.getColour ("backcolor-foundation").withAlpha (1.0f));
    // The header is 105 high, so its bottom line is pixel row 104.
    EXPECT_EQ (image.getPixelAt (600, 104).withAlpha (1.0f),
               theme.getColour ("backcolor-foundation").withAlpha (1.0f));
    // The grip: the bottom-right square starts 6 pixels from the edges, a gap of 1 to the next.
    const auto grip = theme.getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED").withAlpha (1.0f);
    // The squares are 2 wide and repeat every 3 pixels: one starts at 6 from the edge, the next at
    // 9. The column at 6 reaches up to 15, the column at 9 does not, so the grip narrows towards
    // the top.
    EXPECT_EQ (image.getPixelAt (1092 - 6, 800 - 6).withAlpha (1.0f), grip);
    EXPECT_EQ (image.getPixelAt (1092 - 9, 800 - 6).withAlpha (1.0f), grip);
    EXPECT_EQ (image.getPixelAt (1092 - 6, 800 - 15).withAlpha (1.0f), grip);
    EXPECT_NE (image.getPixelAt (1092 - 9, 800 - 15).withAlpha (1.0f), grip);
    // The name logo is drawn into its entry.
    const auto logo = e.getLayoutTable().get ("BOUNDS_LOGO_NAME");
    // The search ends at the first pixel inside the logo's entry that differs from the header's
    // colour; it proves that something was drawn there, not what it looks like.
    bool logoDrawn = false;
    for (int x = logo.getX(); x < logo.getRight() && !logoDrawn; ++x)
        for (int y = logo.getY(); y < logo.getBottom() && !logoDrawn; ++y)
            logoDrawn = image.getPixelAt (x, y).withAlpha (1.0f) !=
                        theme.getColour ("backcolor-main").withAlpha (1.0f);
    EXPECT_TRUE (logoDrawn);
}

TEST_F (EditorWindowTest, GripScalesWithTheWindow)
{
    // The Max for Live edition outside Live is veiled by the unsupported-host overlay.
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    e.setSize (2184, 1600);
    const auto image = test::renderAndSave (e, 1.0f, "editor-window-2.0");
    const auto grip = processor->getTheme().getColour ("THEME_CONTROL_BORDERCOLOR_ENABLED").withAlpha (1.0f);
    // Squares of 4 from 12 off the edges, 6 apart.
    EXPECT_EQ (image.getPixelAt (2184 - 12, 1600 - 12).withAlpha (1.0f), grip);
    // A square covers 4 pixels, from 12 to 9 off the edge, so this is its last corner. The next
    // one covers 18 to 15, which leaves 14 and 13 as the gap probed below.
    EXPECT_EQ (image.getPixelAt (2184 - 9, 1600 - 9).withAlpha (1.0f), grip);
    EXPECT_EQ (image.getPixelAt (2184 - 18, 1600 - 12).withAlpha (1.0f), grip);
    EXPECT_NE (image.getPixelAt (2184 - 14, 1600 - 12).withAlpha (1.0f), grip);
}

TEST_F (EditorWindowTest, AnEditorNeverPaintedStoresNothingOnClose)
{
    makeProcessor();
    processor->getDeviceSession().setLinkStateForTesting (true, 61, 1, true);

    openEditor();
    // The number is a marker: it stays when closing stores nothing and becomes 0 when closing
    // stores.
    processor->getEditStamps().midiThruEditTime.store (12345);
    closeEditor();
    EXPECT_EQ (processor->getEditStamps().midiThruEditTime.load(), 12345);

    openEditor();
    // Painting sets the processor's shown flag. The flag belongs to the instance and not to the
    // editor, which is why the third editor below stores without a paint of its own.
    test::renderComponent (*editor);
    closeEditor();
    EXPECT_EQ (processor->getEditStamps().midiThruEditTime.load(), 0);

    // Once an editor was painted, a later unpainted one stores too.
    openEditor();
    processor->getEditStamps().midiThruEditTime.store (999);
    closeEditor();
    EXPECT_EQ (processor->getEditStamps().midiThruEditTime.load(), 0);
}

TEST_F (EditorWindowTest, ClosingStoresTheModifiedPatternOnlyAfterAPaint)
{
    makeProcessor (Edition::standalone);
    processor->loadPattern (1);
    ASSERT_EQ (editoraccess::getCurrentPattern (*processor), 1);
    // Read before the edit, to tell afterwards whether the pattern's block was written.
    const auto stored = processor->getStoredValue (1, StateIds::swing);

    openEditor();
    state().setProperty (StateIds::swing, 40, processor->getUndoManager());
    ASSERT_TRUE (processor->isPatternModified (1));
    closeEditor();
    // The close wrote nothing, yet the edit is not lost: it stays in the state tree, which belongs
    // to the processor, and the second editor stores it without any new edit.
    EXPECT_EQ (processor->getStoredValue (1, StateIds::swing), stored);

    openEditor();
    test::renderComponent (*editor);
    closeEditor();
    EXPECT_FALSE (processor->isPatternModified (1));
    EXPECT_NE (processor->getStoredValue (1, StateIds::swing), stored);
}

TEST_F (EditorWindowTest, EditorOpenFlagCoversTheEditorsLifetime)
{
    makeProcessor();
    // Tracking is tied to the editor's life alone: it starts as the editor is built and stops as
    // it closes, with neither a paint nor a timer tick needed.
    EXPECT_FALSE (processor->getEditStamps().patternEditTracking.load());
    openEditor();
    EXPECT_TRUE (processor->getEditStamps().patternEditTracking.load());
    closeEditor();
    EXPECT_FALSE (processor->getEditStamps().patternEditTracking.load());
}

class AutomaticStore : public EditorWindowTest,
                       public ::testing::WithParamInterface<VarnixAudioProcessor::Edition>
{
};

// The limit is exclusive: a stamp 5000 ms old is left alone, one 5001 ms old is acted on and
// cleared. This runs for both editions, with instant saving first off and then on.
TEST_P (AutomaticStore, HappensAfterMoreThan5000Ms)
{
    makeProcessor (GetParam());
    processor->setHostKindForTesting (HostKind::live);
    processor->getDeviceSession().setLinkStateForTesting (true, 61, 1, true);
    processor->loadPattern (1);
    auto& e = openEditor();
    // The setting is shared by all instances, so its value is kept and put back at the end.
    const auto instantSave = getAppSettings().instantPatternSave.get();

    for (const bool instant : { false, true })
    {
        getAppSettings().instantPatternSave.set (instant);
        // Each round sets another swing, 30 and then 50, so the second round has an edit of its
        // own to store and its result can be told from the first one's.
        state().setProperty (StateIds::swing, instant ? 50 : 30, processor->getUndoManager());
        ASSERT_TRUE (processor->isPatternModified (1));

        constexpr std::int64_t edit = 1'800'000'000'000;
        // The stamp is set by hand to a fixed time, replacing any time the change itself may have
        // left, so that the overridden clock below gives an exact age.
        processor->getEditStamps().patternEditTime.store (edit);
        {
            const platform::ScopedTimeOverride clock (edit + 5000);
            e.uiTimerCallback();
            EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), edit);
        }
        {
            const platform::ScopedTimeOverride clock (edit + 5001);
            e.uiTimerCallback();
            EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), 0);
        }

        if (instant)
        {
            // Straight into the pattern.
            EXPECT_FALSE (processor->isPatternModified (1));
            // Cells hold values in their stored form, so the expected swing is converted the same
            // way before it is compared.
            EXPECT_EQ (processor->getStoredValue (1, StateIds::swing),
                       VarnixAudioProcessor::toStoredValue (StateIds::swing, 50));
        }
        else
        {
            // The edit copy holds the state under the pattern it was edited from; the
            // pattern itself is left as it was.
            EXPECT_EQ (processor->getStoredValue (0, StateIds::patternNo),
                       VarnixAudioProcessor::toStoredValue (StateIds::patternNo, 1));
            EXPECT_EQ (processor->getStoredValue (0, StateIds::swing),
                       VarnixAudioProcessor::toStoredValue (StateIds::swing, 30));
            EXPECT_TRUE (processor->isPatternModified (1));
        }
    }
    getAppSettings().instantPatternSave.set (instantSave);
}

INSTANTIATE_TEST_SUITE_P (Editions, AutomaticStore,
                          ::testing::Values (VarnixAudioProcessor::Edition::maxForLive,
                                             VarnixAudioProcessor::Edition::standalone));

TEST_F (EditorWindowTest, StandaloneAutomaticStoreKeepsAnEditCopyOrStoresThePatternAndTellsTheListeners)
{
    struct Recorder : VarnixAudioProcessor::PatternChangedListener
    {
        // Pattern and flag are joined into one text: pattern 0 with the flag set becomes "0
        // force", without it just "0".
        void patternChanged (int pattern, bool force) override { calls.add (juce::String (pattern) + (force ? " force" : "")); }
        juce::StringArray calls;
    };

    makeProcessor (Edition::standalone);
    processor->storePattern (3, false);
    processor->loadPattern (3);
    auto& e = openEditor();
    const auto instantSave = getAppSettings().instantPatternSave.get();
    Recorder recorder;
    processor->addPatternChangedListener (&recorder);

    // Collects each cell of each user pattern in one list, so that a single comparison shows
    // whether any of them changed. The edit copy lies outside this range of blocks and may change
    // freely.
    const auto blocks = [this]
    {
        std::vector<float> cells;
        for (int block = PatternStore::firstUserPattern; block <= PatternStore::lastUserPattern; ++block)
            for (int cell = 0; cell < PatternStore::numCells; ++cell)
                cells.push_back (processor->getPatternStore().get (block, cell));
        return cells;
    };

    constexpr std::int64_t edit = 1'800'000'000'000;

    // Off: the edit copy holds the edit under its pattern number with layout 2; no pattern
    // block changes and no listener hears of it.
    getAppSettings().instantPatternSave.set (false);
    state().setProperty (StateIds::swing, 41, processor->getUndoManager());
    ASSERT_TRUE (processor->isPatternModified (3));
    // The blocks are copied after the edit but before the timer runs, and the recorder is emptied,
    // so that what follows is the work of the store alone.
    const auto before = blocks();
    recorder.calls.clear();
    processor->getEditStamps().patternEditTime.store (edit);
    {
        const platform::ScopedTimeOverride clock (edit + 5001);
        e.uiTimerCallback();
    }
    EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), 0);
    EXPECT_EQ (processor->getStoredValue (PatternStore::editBlock, StateIds::patternNo),
               VarnixAudioProcessor::toStoredValue (StateIds::patternNo, 3));
    EXPECT_EQ (processor->getStoredValue (PatternStore::editBlock, StateIds::layout),
               VarnixAudioProcessor::toStoredValue (StateIds::layout, 2));
    EXPECT_EQ (processor->getStoredValue (PatternStore::editBlock, StateIds::swing),
               VarnixAudioProcessor::toStoredValue (StateIds::swing, 41));
    EXPECT_TRUE (blocks() == before);
    EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString (", ");

    // On: pattern 3 itself, then the listeners with pattern 0 and the force flag.
    getAppSettings().instantPatternSave.set (true);
    // No new edit is needed: with instant saving off only the edit copy was written, so pattern 3
    // still counts as modified and a new stamp is enough to have it stored.
    processor->getEditStamps().patternEditTime.store (edit);
    {
        const platform::ScopedTimeOverride clock (edit + 5001);
        e.uiTimerCallback();
    }
    EXPECT_FALSE (processor->isPatternModified (3));
    EXPECT_EQ (processor->getStoredValue (3, StateIds::swing), VarnixAudioProcessor::toStoredValue (StateIds::swing, 41));
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "0 force" }));

    // An edit stamp without a modified pattern stores nothing and is cleared.
    recorder.calls.clear();
    // Pattern 3 was stored just before, so here the stamp is old enough but there is nothing to
    // store. It has to be cleared all the same, or each later tick would take it up again.
    processor->getEditStamps().patternEditTime.store (edit);
    {
        const platform::ScopedTimeOverride clock (edit + 6000);
        e.uiTimerCallback();
    }
    EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), 0);
    EXPECT_TRUE (recorder.calls.isEmpty());

    // The recorder lives on the stack, so it must be taken off the processor before the test ends.
    processor->removePatternChangedListener (&recorder);
    getAppSettings().instantPatternSave.set (instantSave);
}

TEST_F (EditorWindowTest, StandaloneTimerTouchesInternalOnceTheStoreIs500MsOld)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { calls.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
        juce::StringArray calls;
    };

    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    auto* internal = processor->getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    Recorder recorder;
    internal->addListener (&recorder);

    constexpr std::int64_t stored = 1'800'000'000'000;
    {
        const platform::ScopedTimeOverride clock (stored);
        // Stored under an overridden clock so that the stamp has a known value from which the ages
        // below are counted.
        processor->storePattern (4, false);
    }
    ASSERT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), stored);

    // The three ages cover the wait up to its last millisecond. At exactly 500 the host is told,
    // so this limit is inclusive, unlike the 5000 ms of the automatic store.
    for (const std::int64_t age : { 0, 1, 499 })
    {
        const platform::ScopedTimeOverride clock (stored + age);
        e.uiTimerCallback();
        EXPECT_TRUE (recorder.calls.isEmpty()) << age;
        EXPECT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), stored) << age;
    }
    {
        const platform::ScopedTimeOverride clock (stored + 500);
        e.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value", "end" }));
    // The stamp is the only memory of a pending notice: 0 means nothing to tell, which is why the
    // tick at 2000 ms adds no calls.
    EXPECT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), 0);

    // Once told, the host hears nothing more until the next store.
    {
        const platform::ScopedTimeOverride clock (stored + 2000);
        e.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls.size(), 3);

    // A stamp left by a store while no editor was open is acted on by the next editor.
    closeEditor();
    {
        const platform::ScopedTimeOverride clock (stored + 3000);
        // The stamp is kept by the processor, so it survives the time without an editor. The
        // listener stays on the parameter too, and the next editor's tick, 600 ms after this
        // store, brings its calls from 3 to 6.
        processor->storePattern (5, false);
    }
    auto& next = openEditor();
    {
        const platform::ScopedTimeOverride clock (stored + 3600);
        next.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls.size(), 6);
    internal->removeListener (&recorder);
}

TEST_F (EditorWindowTest, StandaloneStoreAtAnEditorsCloseIsToldAsTheEditorCloses)
{
    // The editor has been painted, which closing requires before it stores, and is not on the
    // desktop, so no window is involved in this test.
    openEditorOnAnEditedPattern (false);
    ASSERT_TRUE (processor->isPatternModified (4));
    auto& stamp = processor->getStandaloneHost().hostNoticeStamp();
    auto* internal = processor->getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    InternalTouches recorder;
    internal->addListener (&recorder);

    // Closing stores the edit and tells the host within the close: a save the user makes
    // right after it holds the store, and nothing follows that would mark it changed. (The
    // VST3 wrapper on Linux reaches the host only while an editor is attached, so a notice
    // left for later would wait for the next editor and mark a project saved meanwhile.)
    constexpr std::int64_t closed = 1'800'000'000'000;
    {
        // With the clock standing still the new stamp is 0 ms old at the close. The host is told
        // even so: closing does not wait for the 500 ms the timer allows.
        const platform::ScopedTimeOverride clock (closed);
        closeEditor();
    }
    EXPECT_FALSE (processor->isPatternModified (4));
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value", "end" }));
    EXPECT_EQ (stamp.load(), 0);

    // Told once: not again half a second later, nor by the next editor.
    {
        const platform::ScopedTimeOverride clock (closed + 600);
        // The expected result is false: for 300 ms the messages are pumped and a fourth call is
        // waited for that must not come. A notice left in the message queue would show up here.
        EXPECT_FALSE (test::pumpMessagesUntil ([&recorder] { return recorder.calls.size() > 3; }, 300));
    }
    auto& again = openEditor();
    again.setBounds (0, 0, 1092, 800);
    test::renderComponent (again);
    {
        const platform::ScopedTimeOverride clock (closed + 2000);
        again.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls.size(), 3);

    // An editor that closes with nothing to store tells nothing.
    {
        const platform::ScopedTimeOverride clock (closed + 5000);
        closeEditor();
        EXPECT_FALSE (test::pumpMessagesUntil ([&recorder] { return recorder.calls.size() > 3; }, 300));
    }
    EXPECT_EQ (recorder.calls.size(), 3);
    EXPECT_EQ (stamp.load(), 0);

    // A store the open editor's timer had not announced yet (younger than 500 ms) is told at
    // the close too.
    auto& third = openEditor();
    {
        const platform::ScopedTimeOverride clock (closed + 6000);
        processor->storePattern (5, false);
        // At age 0 the timer leaves the notice pending. The close 100 ms later, still short of
        // 500, has to deliver it, because no timer of this editor will run again.
        third.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls.size(), 3);
    {
        const platform::ScopedTimeOverride clock (closed + 6100);
        closeEditor();
    }
    EXPECT_EQ (recorder.calls.size(), 6);
    EXPECT_EQ (stamp.load(), 0);
    internal->removeListener (&recorder);
}

TEST_F (EditorWindowTest, StandaloneEditWaitingForItsStoreIsStoredAndToldWhenTheHostHidesTheWindow)
{
    // Opened on the desktop, since the hidden state belongs to a window; the check of the peer
    // below makes sure there is one.
    auto& e = openEditorOnAnEditedPattern (true);
    ASSERT_NE (e.getPeer(), nullptr);
    ASSERT_TRUE (processor->isPatternModified (4));
    auto& stamp = processor->getStandaloneHost().hostNoticeStamp();
    auto* internal = processor->getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    InternalTouches recorder;
    internal->addListener (&recorder);

    // Hidden before it was ever seen shown (a host that maps the window late): no close.
    {
        // The override replaces what the platform would report about the window, so hiding can be
        // tested without a host. Hidden only counts as a close when the window was seen shown
        // while the edit was waiting.
        const platform::ScopedWindowHiddenOverride hidden (true);
        e.uiTimerCallback();
    }
    EXPECT_TRUE (processor->isPatternModified (4));
    EXPECT_TRUE (recorder.calls.isEmpty());

    // Shown while the edit waits: nothing yet.
    {
        // This tick notes that the window is shown while an edit waits. It stores nothing, as the
        // edit is still far from 5000 ms old, but it makes the next hidden tick count as a close.
        const platform::ScopedWindowHiddenOverride shown (false);
        e.uiTimerCallback();
    }
    EXPECT_TRUE (processor->isPatternModified (4));
    EXPECT_TRUE (recorder.calls.isEmpty());

    // The host hides the window and keeps the editor: for the user that is a close. The edit
    // is stored and the host told at once, so a save that follows holds it; once only.
    {
        const platform::ScopedWindowHiddenOverride hidden (true);
        e.uiTimerCallback();
        // The pattern itself is stored and not just an edit copy, so it no longer counts as
        // modified. The notice goes out in the same tick instead of 500 ms later.
        EXPECT_FALSE (processor->isPatternModified (4));
        EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value", "end" }));
        EXPECT_EQ (stamp.load(), 0);
        // A second tick with the window still hidden finds neither an edit nor a stamp, so the
        // calls stay at 3.
        e.uiTimerCallback();
    }
    EXPECT_EQ (recorder.calls.size(), 3);

    e.removeFromDesktop();
    closeEditor();
    // The real close follows a hide that already stored and told everything, and must not repeat
    // it.
    EXPECT_EQ (recorder.calls.size(), 3);
    internal->removeListener (&recorder);
}

// The window seen shown while an earlier edit waited says nothing of a later one: an edit made
// while the host keeps the window hidden (a mapped controller) takes the automatic store's
// way, not a close's.
TEST_F (EditorWindowTest, AWindowSeenShownForAnEditAlreadyStoredAutomaticallyIsNoCloseForALaterEdit)
{
    auto& e = openEditorOnAnEditedPattern (true);
    ASSERT_NE (e.getPeer(), nullptr);
    auto* internal = processor->getParameterState().getParameter ("internal");
    ASSERT_NE (internal, nullptr);
    InternalTouches recorder;
    internal->addListener (&recorder);

    {
        const platform::ScopedWindowHiddenOverride shown (false);
        e.uiTimerCallback();
        // The automatic store takes the edit (its edit copy; the pattern stays edited).
        const platform::ScopedTimeOverride later (platform::currentTimeMillis() + 60'000);
        // With the clock a minute ahead the edit is older than 5000 ms and the automatic store
        // takes it while the window is shown. The edit time of 0 below confirms it.
        e.uiTimerCallback();
    }
    ASSERT_EQ (editoraccess::getPatternEditTime (*processor), 0);
    // How often the automatic store has told the host does not matter here; only calls beyond this
    // number would show that the later edit was handled as a close.
    const auto toldBefore = recorder.calls.size();

    // The host hides the window; then the pattern is edited again.
    {
        const platform::ScopedWindowHiddenOverride hidden (true);
        state().setProperty (StateIds::swing, 43, processor->getUndoManager());
        processor->markPatternEdited();
        e.uiTimerCallback();
        // The override of the clock has ended, so the new edit is stamped with the real time and
        // is only moments old. The stamp still being there shows that the edit waits for its 5000
        // ms instead of being stored by the hide.
        EXPECT_GT (editoraccess::getPatternEditTime (*processor), 0);
        EXPECT_EQ (recorder.calls.size(), toldBefore);
    }

    e.removeFromDesktop();
    closeEditor();
    internal->removeListener (&recorder);
}

TEST_F (EditorWindowTest, StandaloneTimerTellsTheHostOfAChangedSettingOrMappingOnceItIs500MsOld)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { calls.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { calls.add (starting ? "begin" : "end"); }
        juce::StringArray calls;
    };
    auto clickHeader = [this] (const char* name)
    {
        auto* button = dynamic_cast<juce::Button*> (editor->findHeaderWidget (name));
        ASSERT_NE (button, nullptr) << name;
        // triggerClick() only posts the click, so the messages are pumped before the result is
        // looked at.
        button->triggerClick();
        ASSERT_TRUE (test::pumpMessages());
    };
    auto mappingDialog = [this]
    { return dynamic_cast<UIDialogMapping*> (editor != nullptr ? editor->getCurrentDialog() : nullptr); };
    // A pattern stored before the case: the host has heard of that store already.
    auto storeUnannounced = [this] (int pattern)
    {
        // Storing sets the notice stamp itself; cleared, it cannot be mistaken for the change the
        // case is about.
        processor->storePattern (pattern, true);
        processor->getStandaloneHost().hostNoticeStamp() = 0;
    };

    struct Case
    {
        const char* what;
        std::function<void()> prepare, act;
    };
    // The lambdas reach the editor and processor through the fixture and not through stored
    // pointers, because both are made anew for each case. An empty prepare means that the case
    // starts right from the open editor.
    const Case cases[] {
        { "hold at its header button", {}, [&] { clickHeader ("uiHold"); } },
        { "mute at its header button", {}, [&] { clickHeader ("uiMute"); } },
        { "a note mapping deleted in the mapping dialog",
          [&]
          {
              clickHeader ("uiMapping");
              ASSERT_NE (mappingDialog(), nullptr);
          },
          [&]
          {
              // Column 5 of row 0 holds the delete button of the only mapping, made for note 60
              // before the editor opened. Without that mapping there would be no row to delete.
              auto* cell = dynamic_cast<UiTableCellMapping*> (mappingDialog()->getTable().getCellComponent (5, 0));
              ASSERT_NE (cell, nullptr);
              cell->buttonClicked (&cell->getDeleteButton());
              ASSERT_EQ (processor->getMidiMappingTable().getNoteFunction (60), MappingFunction::none);
          } },
        { "a stored pattern deleted at its slot", [&] { storeUnannounced (3); },
          [&]
          {
              auto* slots = dynamic_cast<UIPatternControl*> (editor->findHeaderWidget ("uiPatternControl"));
              ASSERT_NE (slots, nullptr);
              // The delete button is switched on first, so that the click on slot 3 deletes the
              // pattern instead of just choosing it. The click arrives as a message, hence the
              // wait.
              slots->getDeleteButton().setToggleState (true, juce::sendNotification);
              slots->getSlotButton (3).triggerClick();
              ASSERT_TRUE (test::pumpMessagesUntil ([this] { return processor->getCurrentPattern() == 3; }));
              // A pattern number of 0 in the stored block marks the slot as empty.
              ASSERT_EQ (processor->getStoredValue (3, StateIds::patternNo), 0.0f);
          } },
        { "another next pattern chosen for the stored pattern", [&] { storeUnannounced (1); },
          [&]
          {
              auto* next = dynamic_cast<juce::ComboBox*> (editor->findHeaderWidget ("uiNextPattern"));
              ASSERT_NE (next, nullptr);
              // A combo box sends no change when the chosen id is already selected, so 6 is taken
              // if it stands at 5. The choice goes straight into the stored pattern, not only into
              // the state tree.
              next->setSelectedId (next->getSelectedId() == 5 ? 6 : 5, juce::sendNotificationSync);
              ASSERT_EQ (processor->getStoredValue (1, StateIds::nextPattern),
                         VarnixAudioProcessor::toStoredValue (StateIds::nextPattern, next->getSelectedId()));
          } },
    };

    constexpr std::int64_t changed = 1'800'000'000'000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The old editor must be gone before makeProcessor() replaces the processor it works on.
        closeEditor();
        makeProcessor (Edition::standalone);
        processor->getMidiMappingTable().setNoteMapping (60, 2);
        auto& e = openEditor();
        e.setBounds (0, 0, 1092, 800);
        auto* internal = processor->getParameterState().getParameter ("internal");
        ASSERT_NE (internal, nullptr);
        Recorder recorder;
        internal->addListener (&recorder);
        if (c.prepare)
            c.prepare();

        // Opening the editor and its dialog changed nothing the host keeps.
        {
            // A tick well before the change shows that opening the editor and preparing the case
            // have left nothing to tell. Without it, a notice from the opening could pass for the
            // one expected later.
            const platform::ScopedTimeOverride clock (changed - 10'000);
            e.uiTimerCallback();
        }
        EXPECT_TRUE (recorder.calls.isEmpty());
        EXPECT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), 0);

        {
            // The action runs under the fixed clock, so the stamp it leaves must equal that time
            // exactly.
            const platform::ScopedTimeOverride clock (changed);
            c.act();
        }
        EXPECT_EQ (processor->getStandaloneHost().hostNoticeStamp().load(), changed);

        for (const std::int64_t age : { 0, 499 })
        {
            const platform::ScopedTimeOverride clock (changed + age);
            e.uiTimerCallback();
            EXPECT_TRUE (recorder.calls.isEmpty()) << age;
        }
        // The list is compared as a whole at both ages: three entries at 500 ms, and the same
        // three at 2000 ms, so the host is told once per change.
        for (const std::int64_t age : { 500, 2000 })
        {
            const platform::ScopedTimeOverride clock (changed + age);
            e.uiTimerCallback();
            EXPECT_EQ (recorder.calls, juce::StringArray ({ "begin", "value", "end" })) << age;
        }
        internal->removeListener (&recorder);
    }
}

TEST_F (EditorWindowTest, StandaloneEditorAndItsDialogsOpenedOnALoadedProjectTellTheHostNothing)
{
    // A project whose settings differ from a new instance's, as the host hands it back: every
    // value then arrives as text, which the editor's controls must not write back as a change.
    makeProcessor (Edition::standalone);
    // This undo manager belongs to the first instance, which the second makeProcessor() replaces;
    // it is used only up to that point.
    auto* undo = processor->getUndoManager();
    state().setProperty (StateIds::hold, true, undo);
    state().setProperty (StateIds::keyboardMode, 2, undo);
    state().setProperty (StateIds::transportMode, 2, undo);
    state().setProperty (StateIds::midiThruNotes, 1, undo);
    state().setProperty (familyMember (Family::automationMode, 2), 2, undo);
    state().setProperty (familyMember (Family::automationMidiCc, 2), 74, undo);
    processor->getMidiMappingTable().setNoteMapping (60, 3);
    juce::MemoryBlock project;
    processor->getStateInformation (project);

    makeProcessor (Edition::standalone);
    // Loading a project must not count as a change either: the stamp is checked right after it and
    // is still 0.
    processor->setStateInformation (project.getData(), (int)project.getSize());
    ASSERT_TRUE ((bool)state()[StateIds::hold]);
    auto& stamp = processor->getStandaloneHost().hostNoticeStamp();
    ASSERT_EQ (stamp.load(), 0);

    auto& e = openEditor();
    e.setBounds (0, 0, 1092, 800);
    test::renderComponent (e);
    // Each dialog is opened, drawn and closed before the next, with the messages pumped after both
    // steps. A control that wrote its start value back, at once or through a posted message, would
    // set the stamp and be caught under its button's name.
    for (const char* button : { "uiKeyboardSettings", "uiMidiThru", "uiMapping", "uiSettingss", "uiMidi" })
    {
        SCOPED_TRACE (button);
        auto* b = dynamic_cast<juce::Button*> (e.findHeaderWidget (button));
        ASSERT_NE (b, nullptr);
        b->triggerClick();
        ASSERT_TRUE (test::pumpMessages());
        ASSERT_NE (e.getCurrentDialog(), nullptr);
        test::renderComponent (e);
        e.getCurrentDialog()->closeDialog();
        ASSERT_TRUE (test::pumpMessages());
        EXPECT_EQ (stamp.load(), 0);
    }
}

TEST_F (EditorWindowTest, StandalonePatternStoredInTheEditorComesBackInANewInstance)
{
    makeProcessor (Edition::standalone);
    auto& e = openEditor();
    e.setBounds (0, 0, 1092, 800);
    auto* control = dynamic_cast<UIPatternControl*> (e.findHeaderWidget ("uiPatternControl"));
    ASSERT_NE (control, nullptr);

    // Edited in the editor's state, then stored into slot 5 with the store button.
    state().setProperty (StateIds::swing, 41, processor->getUndoManager());
    // The store button is switched on first, so that the click on slot 5 writes the edited state
    // there. The pattern number becomes 5 once the posted click has been handled.
    control->getStoreButton().setToggleState (true, juce::sendNotification);
    control->getSlotButton (5).triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return processor->getCurrentPattern() == 5; }));
    EXPECT_EQ (processor->getStoredValue (5, StateIds::swing), VarnixAudioProcessor::toStoredValue (StateIds::swing, 41));
    EXPECT_GT (processor->getStandaloneHost().hostNoticeStamp().load(), 0);

    juce::MemoryBlock saved;
    // The state is saved while the editor is still open, so it cannot owe its contents to the
    // store that closing an editor performs.
    processor->getStateInformation (saved);
    closeEditor();

    auto restored = std::make_unique<VarnixAudioProcessor> (Edition::standalone);
    attachUserInterface (*restored);
    restored->setStateInformation (saved.getData(), (int)saved.getSize());
    // The pattern number and the stored cells are there as soon as the state has been set; only
    // the state tree waits for the refresh below.
    EXPECT_EQ (restored->getCurrentPattern(), 5);
    EXPECT_EQ (restored->getStoredValue (5, StateIds::swing), VarnixAudioProcessor::toStoredValue (StateIds::swing, 41));
    // The tree follows the loaded pattern at the refresh the editor's timer runs.
    restored->refreshStateTree();
    EXPECT_EQ ((int)restored->getStateTree()[StateIds::swing], 41);

    // The restored instance's editor shows slot 5 as the filled, current one.
    std::unique_ptr<VarnixAudioProcessorEditor> restoredEditor (
        dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*restored)));
    ASSERT_NE (restoredEditor, nullptr);
    restoredEditor->setBounds (0, 0, 1092, 800);
    auto* restoredControl = dynamic_cast<UIPatternControl*> (restoredEditor->findHeaderWidget ("uiPatternControl"));
    ASSERT_NE (restoredControl, nullptr);
    EXPECT_EQ (restoredControl->getCurrentSlot(), 5);
    EXPECT_TRUE (restoredControl->getSlotButton (5).getToggleState());
    test::renderAndSave (*restoredEditor, 1.0f, "standalone-restored-editor");
    // The local editor works on the local instance, so it is deleted first.
    restoredEditor.reset();
    restored.reset();
}

TEST_F (EditorWindowTest, TimerStartsTheWorkerThreadsWhenTheDeviceAsks)
{
    makeProcessor();
    auto& e = openEditor();
    // A tick alone starts no threads in this edition; the request does. The tick that acts on a
    // request also takes it back, so the start happens once.
    e.uiTimerCallback();
    EXPECT_FALSE (processor->getDeviceSession().isBackgroundThreadRunning());

    processor->raiseRequest (VarnixAudioProcessor::Request::startThreads);
    e.uiTimerCallback();
    EXPECT_TRUE (processor->getDeviceSession().isBackgroundThreadRunning());
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::startThreads));
}

TEST_F (EditorWindowTest, TheStandaloneEditionStartsTheWorkerThreadsWithItsFirstEditor)
{
    // No device ever announces itself to this edition: the first editor's timer starts them.
    makeProcessor (Edition::standalone);
    // Requests that the new instance may hold are worked off first, and the threads still do not
    // run. Their start can then be put down to the editor's timer.
    processor->drainRequests();
    EXPECT_FALSE (processor->getDeviceSession().isBackgroundThreadRunning());

    auto& e = openEditor();
    e.uiTimerCallback();
    EXPECT_TRUE (processor->getDeviceSession().isBackgroundThreadRunning());
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::startThreads));

    // A later editor finds them running.
    closeEditor();
    openEditor().uiTimerCallback();
    EXPECT_TRUE (processor->getDeviceSession().isBackgroundThreadRunning());
}

TEST_F (EditorWindowTest, TimerRefreshesTheStateAndCountsOnlyEditsAsEdits)
{
    makeProcessor();
    auto& e = openEditor();
    constexpr std::int64_t now = 1'800'000'000'000;
    // The clock stands still for the whole test, so a stamp set by the timer can be compared with
    // an exact time.
    const platform::ScopedTimeOverride clock (now);

    // A load: refreshed, not an edit.
    processor->getEditStamps().patternEditTime.store (0);
    // The two requests together mean a load: the tree is refreshed but no edit time is set, or the
    // automatic store would later treat a freshly loaded pattern as edited. The first request
    // alone, as raised further down, counts as an edit.
    processor->raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
    processor->raiseRequest (VarnixAudioProcessor::Request::stateRefreshFromLoad);
    e.uiTimerCallback();
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefresh));
    EXPECT_FALSE (processor->isRequestRaised (VarnixAudioProcessor::Request::stateRefreshFromLoad));
    EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), 0);

    // A reload from an edit is stamped.
    processor->raiseRequest (VarnixAudioProcessor::Request::stateRefresh);
    e.uiTimerCallback();
    EXPECT_EQ (processor->getEditStamps().patternEditTime.load(), now);
}

TEST_F (EditorWindowTest, TransportChangesReachTheListenersOnceThroughTheTimer)
{
    makeProcessor();
    auto& e = openEditor();

    struct Listener : VarnixAudioProcessor::HostTansportListener
    {
        void hostTransportChanged (bool running) override { calls.add (running); }
        juce::Array<bool> calls;
    } listener;
    processor->addHostTransportListener (&listener);

    e.uiTimerCallback();
    EXPECT_TRUE (listener.calls.isEmpty());

    test::setMaxTransport (*processor, true);
    // Two ticks after one change: the editor compares with the state it saw last, so the second
    // tick finds no difference and the listeners hear of the start once.
    e.uiTimerCallback();
    e.uiTimerCallback();
    test::pumpMessages();
    EXPECT_EQ (listener.calls, juce::Array<bool> { true });
    EXPECT_TRUE (e.getLastTransportRunning());

    test::setMaxTransport (*processor, false);
    e.uiTimerCallback();
    test::pumpMessages();
    EXPECT_EQ (listener.calls, (juce::Array<bool> { true, false }));
    processor->removeHostTransportListener (&listener);
}

TEST_F (EditorWindowTest, AWindowOpenedWhileTheTransportRunsAnnouncesNothing)
{
    makeProcessor();
    test::setMaxTransport (*processor, true);
    auto& e = openEditor();
    // The editor takes over the transport's state as it opens. If it began with "stopped", its
    // first tick would announce a start that happened before the window was there.
    EXPECT_TRUE (e.getLastTransportRunning());

    struct Listener : VarnixAudioProcessor::HostTansportListener
    {
        void hostTransportChanged (bool) override { ++calls; }
        int calls = 0;
    } listener;
    processor->addHostTransportListener (&listener);
    e.uiTimerCallback();
    test::pumpMessages();
    EXPECT_EQ (listener.calls, 0);
    processor->removeHostTransportListener (&listener);
}

//==============================================================================
// Main tab pages

TEST_F (EditorWindowTest, MainTabPropertyShowsOnePageAndTakesTheOthersOff)
{
    makeProcessor();
    auto& e = openEditor();
    // The position in the array is the tab number: 0 sequencer, 1 automation, 2 settings.
    const std::array<UITab*, 3> pages { e.getSequencerPage(), e.getAutomationPage(), e.getSettingsPage() };

    // No "tabmain": the sequencer page.
    EXPECT_EQ (pages[0]->getParentComponent(), &e);
    EXPECT_TRUE (pages[0]->isVisible());
    EXPECT_EQ (pages[1]->getParentComponent(), nullptr);

    for (int tab : { 1, 2, 0 })
    {
        // The page changes within the call that sets the property; no message is pumped before the
        // checks. Starting at 1 makes each value a real change, as the sequencer page is shown at
        // first.
        state().setProperty (StateIds::tabMain, tab, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (pages[(size_t)i]->getParentComponent() == &e, i == tab) << tab << " " << i;
            EXPECT_EQ (pages[(size_t)i]->isVisible(), i == tab) << tab << " " << i;
        }
    }

    // Outside the tabs, including below them: nothing is shown.
    for (int tab : { -1, 3 })
    {
        // A number outside 0 to 2 takes the last page off the window without putting another on,
        // and nothing falls back to the sequencer page.
        state().setProperty (StateIds::tabMain, tab, nullptr);
        for (auto* page : pages)
        {
            EXPECT_FALSE (page->isVisible()) << tab;
            EXPECT_EQ (page->getParentComponent(), nullptr) << tab;
        }
    }
}

TEST_F (EditorWindowTest, StoredMainTabIsShownOnOpening)
{
    makeProcessor();
    // Set before the editor opens, so the constructor has to read the value; no change of the
    // property follows that could show the page.
    state().setProperty (StateIds::tabMain, 1, nullptr);
    auto& e = openEditor();
    EXPECT_EQ (e.getAutomationPage()->getParentComponent(), &e);
    EXPECT_EQ (e.getSequencerPage()->getParentComponent(), nullptr);
}

//==============================================================================
// Rendering modes

TEST_F (EditorWindowTest, SoftwareModeAttachesNoOpenGLContext)
{
    makeProcessor();
    getAppSettings().guiRenderMode.set (1);
    EXPECT_FALSE (openEditor().isOpenGLAttached());
}

TEST_F (EditorWindowTest, OpenGLModeAttachesBeforeTheConstructorReturnsAndRenders)
{
    // This test needs a screen for the OpenGL window, so the macro comes before anything is
    // opened.
    VARNIX_REQUIRE_DISPLAY();
    makeProcessor();
    // The mode has to be set before the editor is made, because the constructor is what attaches
    // the context.
    getAppSettings().guiRenderMode.set (2);
    auto& e = openEditor();
    ASSERT_TRUE (e.isOpenGLAttached());

    // Attaching twice changes nothing; detaching and attaching again works.
    e.attachOpenGL();
    EXPECT_TRUE (e.isOpenGLAttached());

    test::DesktopWindow window (e);
    // The context renders the window through Mesa under Xvfb: wait for a frame.
    auto* context = juce::OpenGLContext::getContextAttachedTo (e);
    ASSERT_NE (context, nullptr);
    std::atomic<bool> ranOnGLThread { false };
    // The last argument false means that the call does not wait for the OpenGL thread. Waiting
    // here would block the message thread, which has to keep pumping for the window to be drawn;
    // the atomic flag reports the run instead.
    context->executeOnGLThread ([&ranOnGLThread] (juce::OpenGLContext&) { ranOnGLThread = true; }, false);
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ranOnGLThread.load(); }, 10000));

    // Detached while the desktop window still holds the editor, which shows that the context can
    // be removed from a visible window.
    e.detachOpenGL();
    EXPECT_FALSE (e.isOpenGLAttached());
}
} // namespace

namespace
{
TEST_F (EditorWindowTest, OpensAndClosesWhileTheAudioThreadPlays)
{
    makeProcessor();
    // Prepared before the thread starts, so that the first block finds the processor ready.
    processor->prepareToPlay (44100.0, 512);

    std::atomic<bool> stop { false };
    std::atomic<int> notes { 0 }, blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            juce::int64 sample = 0;
            // At 120 bpm a beat lasts half a second, 22050 samples. The sample count runs on from
            // block to block, so the beat phase does not jump between them.
            const auto samplesPerBeat = 60.0 / 120.0 * 44100.0;
            while (!stop.load())
            {
                // The Max device's transport: channel 1 the play flag, channel 0 the beat phase.
                for (int i = 0; i < 512; ++i, ++sample)
                {
                    buffer.setSample (
                        0, i, (float)std::fmod ((double)sample, samplesPerBeat) / (float)samplesPerBeat);
                    buffer.setSample (1, i, 1.0f);
                }
                midi.clear();
                processor->processBlock (buffer, midi);
                for (const auto metadata : midi)
                    notes += metadata.getMessage().isNoteOn() ? 1 : 0;
                ++blocks;
                // A block of 512 samples stands for about 11.6 ms, so with a pause of 0.2 ms the
                // blocks can come much faster than in real use and meet the editor's work more
                // often.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    for (int round = 0; round < 8; ++round)
    {
        auto& e = openEditor();
        test::renderComponent (e);
        // The sizes alternate between scale 1.25 and 1.0, so each round places and renders for a
        // new scale while blocks are being processed.
        e.setSize (round % 2 == 0 ? 1365 : 1092, round % 2 == 0 ? 1000 : 800);
        for (int tick = 0; tick < 5; ++tick)
            e.uiTimerCallback();
        test::pumpMessages();
        closeEditor();
    }

    // Waits up to 30 seconds for a note. It must stay an EXPECT: an ASSERT would leave the
    // function before join(), and destroying a thread that can still be joined ends the program.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return notes.load() > 0; }, 30000)) << "the audio thread played no note";
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (notes.load(), 0);
    EXPECT_FALSE (processor->getEditStamps().patternEditTracking.load());
}
} // namespace

namespace
{
TEST_F (EditorWindowTest, StepColumnsFollowTheFixedPlacementsAtEveryWidth)
{
    makeProcessor();
    auto& e = openEditor();

    struct Case
    {
        int width, height, stepX, stepWidth, pageHeight;
    };
    for (const auto& c : { Case { 819, 600, 32, 41, 504 }, Case { 1092, 800, 43, 55, 671 },
                           Case { 1365, 1000, 53, 68, 839 }, Case { 2184, 1600, 86, 110, 1342 } })
    {
        e.setSize (c.width, c.height);
        for (int n = 1; n <= 16; ++n)
        {
            auto* column = e.getStep (n);
            // Each column lies on the sequencer page, so its bounds count from the page's top; y
            // is 0 although the page itself starts below the header.
            ASSERT_NE (column, nullptr);
            EXPECT_EQ (column->getParentComponent(), e.getSequencerPage());
            EXPECT_EQ (column->getName(), "uiStep" + juce::String (n));
            EXPECT_EQ (column->getBounds(),
                       juce::Rectangle<int> (c.stepX + (n - 1) * c.stepWidth, 0, c.stepWidth, c.pageHeight))
                << c.width << " step " << n;
        }
        EXPECT_EQ (e.getShownChordEditor()->getBounds(), e.getGeometry().chordEditor()) << c.width;
    }
    // Steps count from 1 to 16; numbers just outside give null instead of a neighbouring column.
    EXPECT_EQ (e.getStep (0), nullptr);
    EXPECT_EQ (e.getStep (17), nullptr);
}

TEST_F (EditorWindowTest, ChordStepShowsThatStepsChordEditorOnly)
{
    makeProcessor();
    state().setProperty (StateIds::chordStep, 3, nullptr);
    auto& e = openEditor();
    // The chord editor belongs to its step's column but is shown as a child of the page, where it
    // is wide enough to run from 43 to the window's edge, 1049 pixels at 1.0.
    auto& third = e.getStep (3)->getChordEditor();
    EXPECT_EQ (e.getShownChordEditor(), &third);
    EXPECT_EQ (third.getParentComponent(), e.getSequencerPage());
    EXPECT_EQ (third.getBounds(), juce::Rectangle<int> (43, 331, 1092 - 43, 52));

    state().setProperty (StateIds::chordStep, 7, nullptr);
    auto& seventh = e.getStep (7)->getChordEditor();
    // The former editor has to leave the page when another is chosen, since both have the same
    // bounds and would lie on top of each other.
    EXPECT_EQ (third.getParentComponent(), nullptr);
    EXPECT_EQ (seventh.getParentComponent(), e.getSequencerPage());
    EXPECT_TRUE (seventh.isVisible());
    EXPECT_EQ (seventh.getBounds(), juce::Rectangle<int> (43, 331, 1092 - 43, 52));

    // A stored number outside the steps shows none.
    state().setProperty (StateIds::chordStep, 0, nullptr);
    EXPECT_EQ (e.getShownChordEditor(), nullptr);
    EXPECT_EQ (seventh.getParentComponent(), nullptr);
}

TEST_F (EditorWindowTest, RightButtonValueOfOneColumnGoesToTheOthers)
{
    makeProcessor();
    auto& e = openEditor();
    // Step 4 is the source and must be left out: the call passes its value on to the other fifteen
    // and does not write it to step 4 itself.
    e.applyValueToOtherSteps (4, stepValueVelocity, 77);
    for (int n = 1; n <= 16; ++n)
    {
        const auto value = (int)state().getProperty (juce::Identifier ("1k" + juce::String (n)));
        if (n == 4)
            EXPECT_NE (value, 77);
        else
            EXPECT_EQ (value, 77) << n;
    }
}

TEST_F (EditorWindowTest, PicturesOfTheWindowAtTwoScales)
{
    makeProcessor();
    auto& e = openEditor();
    test::renderAndSave (e, 1.0f, "editor-steps-1.0");
    // 1638 / 1092 = 1.5. The picture is rendered at factor 1, so its width equals the editor's and
    // the larger scale comes from the layout alone.
    e.setSize (1638, 1200);
    const auto image = test::renderAndSave (e, 1.0f, "editor-steps-1.5");
    EXPECT_EQ (image.getWidth(), 1638);
}
} // namespace

namespace
{
//==============================================================================
// The whole step page

struct StepPageCase
{
    // All rectangles on this page count from the page's corner and not from the window's. The
    // columns are given by the first one's left edge and a common width.
    int width, height;
    juce::Rectangle<int> captionBar;
    int stepX, stepWidth, pageHeight;
    juce::Rectangle<int> master, chordEditor, stepTabBar;
};

class StepPageLayout : public EditorWindowTest, public ::testing::WithParamInterface<StepPageCase>
{
};

TEST_P (StepPageLayout, EveryPartSitsAtItsPlace)
{
    const auto& c = GetParam();
    makeProcessor();
    // A chord editor is shown only for a valid step number, so one is chosen before the opening;
    // the check of its bounds depends on it.
    state().setProperty (StateIds::chordStep, 2, nullptr);
    auto& e = openEditor();
    auto* page = e.getSequencerPage();
    ASSERT_NE (page, nullptr);

    // What the master row's controls were laid out at, before any resize.
    auto* master = e.getStepMaster();
    ASSERT_NE (master, nullptr);
    auto* duration = master->getSectionPage (0);
    ASSERT_NE (duration, nullptr);
    auto& durationPot = master->getStepLengthPot (3);
    ASSERT_EQ (durationPot.getParentComponent(), duration);
    // The bounds at scale 1.0 are kept as the base for the expected ones. They must be read before
    // setSize(), which changes them.
    const auto exportAtOne = master->getExportButton().getBounds();
    const auto potAtOne = durationPot.getBounds();

    e.setSize (c.width, c.height);
    const auto s = (float)c.width / 1092.0f;

    auto* captionBar = e.getStepCaptionBar();
    ASSERT_NE (captionBar, nullptr);
    EXPECT_EQ (captionBar->getName(), "uiStepCaptionBar");
    EXPECT_EQ (captionBar->getParentComponent(), page);
    EXPECT_TRUE (captionBar->isVisible());
    EXPECT_EQ (captionBar->getBounds(), c.captionBar) << c.width;

    for (int n = 1; n <= 16; ++n)
        EXPECT_EQ (e.getStep (n)->getBounds(),
                   juce::Rectangle<int> (c.stepX + (n - 1) * c.stepWidth, 0, c.stepWidth, c.pageHeight))
            << c.width << " step " << n;

    EXPECT_EQ (master->getName(), "uiStepMaster");
    EXPECT_EQ (master->getParentComponent(), page);
    EXPECT_TRUE (master->isVisible());
    // At 1.5 the columns end at 64 + 16 x 82 = 1376, which leaves the master 1638 - 1376 = 262
    // pixels.
    EXPECT_EQ (master->getBounds(), c.master) << c.width;
    EXPECT_EQ (master->getX(), e.getStep (16)->getRight());
    EXPECT_EQ (master->getRight(), c.width);

    ASSERT_NE (e.getShownChordEditor(), nullptr);
    EXPECT_EQ (e.getShownChordEditor()->getBounds(), c.chordEditor) << c.width;
    EXPECT_EQ (e.getStepTabBar()->getParentComponent(), page);
    // At 1.5 the bar's left edge 64.5 goes down to 64 and its bottom 511 x 1.5 = 766.5 up to 767,
    // so it becomes 1574 x 47.
    EXPECT_EQ (e.getStepTabBar()->getBounds(), c.stepTabBar) << c.width;

    // The row's own controls and those of its section pages follow the scale.
    const auto scaled = [s] (juce::Rectangle<int> r)
    { return (r.toFloat() * s).getSmallestIntegerContainer(); };
    EXPECT_EQ (master->getExportButton().getBounds(), scaled (exportAtOne)) << c.width;
    EXPECT_EQ (durationPot.getBounds(), scaled (potAtOne)) << c.width;
}

// At 1.0 everything comes from the constructor. At 1.5 the caption bar and the step tab
// bar are rescaled from their 1.0 bounds (rounded outward), the columns, the row and the
// chord editor are placed by formula again.
INSTANTIATE_TEST_SUITE_P (
    Scales, StepPageLayout,
    ::testing::Values (StepPageCase { 1092, 800, { 0, 0, 43, 671 }, 43, 55, 671, { 923, 0, 169, 671 },
                                      { 43, 331, 1049, 52 }, { 43, 480, 1049, 31 } },
                       StepPageCase { 1638, 1200, { 0, 0, 65, 1007 }, 64, 82, 1007, { 1376, 0, 262, 1007 },
                                      { 64, 496, 1573, 78 }, { 64, 720, 1574, 47 } }));

TEST_F (EditorWindowTest, StepPageOpensCompleteAtAStoredScale)
{
    // Opened at 1.5 from the settings, the constructor places everything at that scale.
    makeProcessor();
    // Both rows are needed: the size comes from the bounds and the scale from its own row, and the
    // constructor places the parts by that scale.
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowBounds, "0 0 1638 1200"));
    ASSERT_TRUE (setSetting (SettingsKeys::lastWindowScaleFactor, "1.5"));
    auto& e = openEditor();
    ASSERT_EQ (e.getWidth(), 1638);
    EXPECT_EQ (e.getStepCaptionBar()->getBounds(), juce::Rectangle<int> (0, 0, 65, 1007));
    EXPECT_EQ (e.getStep (1)->getBounds(), juce::Rectangle<int> (64, 0, 82, 1007));
    EXPECT_EQ (e.getStepMaster()->getBounds(), juce::Rectangle<int> (1376, 0, 262, 1007));
    // One pixel narrower and lower than the 1574 x 47 after a resize to 1.5: here the terms are
    // cut, 31 x 1.5 = 46.5 giving 46, while a resize grows the bounds at 1.0 outward.
    EXPECT_EQ (e.getStepTabBar()->getBounds(), juce::Rectangle<int> (64, 720, 1573, 46));
}
} // namespace
