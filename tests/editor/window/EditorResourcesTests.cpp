// The theme, skin images and look-and-feels of an instance are made when its first editor
// opens, on the message thread, for the display found then; an instance whose editor never
// opens makes none. Every editor of the instance draws with the same ones.

#include "editor/window/EditorResources.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "theme/SkinDrawables.h"
#include "theme/SkinImageBuilder.h"
#include "theme/Theme.h"
#include "widgets/LookAndFeelUIChordButton.h"
#include "widgets/UIEditLabel.h"
#include "widgets/UIFader.h"
#include "widgets/UIPoti.h"

#include <ostream>
#include <tuple>

using namespace varnix;
using varnix::test::GuiProcessorTest;

namespace
{
class EditorResourcesTest : public GuiProcessorTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> openEditor (VarnixAudioProcessor& p)
    {
        return std::unique_ptr<juce::AudioProcessorEditor> (p.createEditor());
    }
};

juce::Colour popupGround (LookAndFeelBase& lookAndFeel)
{
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, 20, 10);
    return image.getPixelAt (10, 5);
}

/** What an instance holds for its editors, counted. */
struct Held
{
    int processorListeners, themeListeners, desktopComponents;
    size_t skinPictures, skinNames, themeValues;

    auto tied() const
    {
        return std::tie (processorListeners, themeListeners, desktopComponents, skinPictures, skinNames,
                         themeValues);
    }
    bool operator== (const Held& other) const { return tied() == other.tied(); }
    /** Names each count in a failure message. */
    friend std::ostream& operator<< (std::ostream& out, const Held& h)
    {
        return out << "processor listeners " << h.processorListeners << ", theme listeners " << h.themeListeners
                   << ", desktop components " << h.desktopComponents << ", skin pictures " << h.skinPictures
                   << ", skin names " << h.skinNames << ", theme values " << h.themeValues;
    }
};
} // namespace

TEST_F (EditorResourcesTest, AnInstanceWhoseEditorNeverOpensMakesNone)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        auto& p = makeProcessor (edition);
        ASSERT_TRUE (p.hasEditor());

        // What a host does with an instance it never shows: blocks, a state saved and
        // given back.
        p.prepareToPlay (48000.0, 256);
        // Cleared: the device's clock comes in on the audio inputs, which a new buffer leaves undefined.
        juce::AudioBuffer<float> audio (2, 256);
        audio.clear();
        juce::MidiBuffer midi;
        for (int i = 0; i < 4; ++i)
            p.processBlock (audio, midi);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        p.setStateInformation (saved.getData(), (int)saved.getSize());

        EXPECT_FALSE (p.hasUserInterfaceResources());

        auto editor = openEditor (p);
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (p.hasUserInterfaceResources());
    }
}

TEST_F (EditorResourcesTest, EveryEditorOfAnInstanceDrawsWithTheOnesTheFirstMade)
{
    auto& p = makeProcessor();
    auto first = openEditor (p);
    ASSERT_NE (first, nullptr);
    auto* resources = &p.getUserInterfaceResources();
    auto* theme = &p.getTheme();
    auto* lookAndFeel = &p.getLookAndFeelBase();
    EXPECT_EQ (&first->getLookAndFeel(), lookAndFeel);

    first.reset();
    auto second = openEditor (p);
    EXPECT_EQ (&p.getUserInterfaceResources(), resources);
    EXPECT_EQ (&p.getTheme(), theme);
    EXPECT_EQ (&second->getLookAndFeel(), lookAndFeel);
}

TEST_F (EditorResourcesTest, TheyAreTheDefaultThemeItsSkinImagesAndTheLookAndFeelsDrawnFromThem)
{
    for (const auto edition : { Edition::maxForLive, Edition::standalone })
    {
        auto& p = makeProcessor (edition);
        auto editor = openEditor (p);
        auto& theme = p.getTheme();
        auto& skin = p.getSkinDrawables();

        EXPECT_EQ (theme.getName(), "Default");
        EXPECT_EQ (theme.getValue ("fontname"), "Arial");
        EXPECT_EQ (theme.getFontTable().size(), 14u);
        EXPECT_EQ (theme.getScale(), 1.0f);

        EXPECT_EQ (skin.getKinds().count ("slider_thumb_small_enabled"), 1u);
        EXPECT_EQ (skin.getKinds().count ("THEME_FILE_POTI48_ENABLED"), 1u);
        EXPECT_EQ (skin.getKinds().at ("BUTTON_PLUS_ENABLED_CLICKED"), SkinDrawables::drawingKind);
        EXPECT_EQ (skin.getScale(), 1.0f);

        for (auto* lookAndFeel :
             std::initializer_list<LookAndFeelBase*> { &p.getLookAndFeelBase(), &p.getLookAndFeelFader(),
                                                       &p.getLookAndFeelPoti(), &p.getLookAndFeelPotiPure() })
        {
            EXPECT_EQ (lookAndFeel->getBaseFontSize(), theme.getFloat ("fontsize-main"));
            EXPECT_EQ (lookAndFeel->getUIScale(), 1.0f);
        }

        EXPECT_EQ (popupGround (p.getLookAndFeelBase()), theme.getColour ("COMBOBOX_POPUP_BACKCOLOR"));
        EXPECT_EQ (popupGround (p.getLookAndFeelPoti()), theme.getColour ("COMBOBOX_POPUP_BACKCOLOR"));
        // The fader's popups use the disabled palette.
        EXPECT_EQ (popupGround (p.getLookAndFeelFader()), theme.getColour ("COMBOBOX_POPUP_BACKCOLOR_DISABLED"));
    }
}

TEST_F (EditorResourcesTest, EachInstanceHasItsOwnFromTheDisplayItsFirstEditorOpenedOn)
{
    // Made on a high-density display, started on a normal one: the display at the first
    // editor counts.
    std::unique_ptr<VarnixAudioProcessor> onHighDensity;
    {
        ScopedMainDisplayDensity display (96.0);
        onHighDensity = std::make_unique<VarnixAudioProcessor> (Edition::maxForLive);
        attachUserInterface (*onHighDensity);
    }
    std::unique_ptr<juce::AudioProcessorEditor> highEditor;
    {
        ScopedMainDisplayDensity display (192.0);
        highEditor = openEditor (*onHighDensity);
    }

    ScopedMainDisplayDensity display (96.0);
    auto& onNormal = makeProcessor();
    auto normalEditor = openEditor (onNormal);

    EXPECT_NE (&onHighDensity->getTheme(), &onNormal.getTheme());
    EXPECT_NE (&onHighDensity->getSkinDrawables(), &onNormal.getSkinDrawables());
    EXPECT_NE (&onHighDensity->getLookAndFeelPotiPure(), &onNormal.getLookAndFeelPotiPure());

    const auto smallThumbWidth = [] (VarnixAudioProcessor& p)
    { return p.getSkinDrawables().getBitmaps().at (1.25f).at ("slider_thumb_small_enabled").image.getWidth(); };

    EXPECT_EQ (smallThumbWidth (*onHighDensity), 28);
    EXPECT_EQ (smallThumbWidth (onNormal), 14);

    highEditor.reset();
    onHighDensity.reset();
}

TEST_F (EditorResourcesTest, OpeningTheEditorAgainWhilePlayingLeavesNoMoreBehindInTheInstance)
{
    auto& p = makeProcessor();
    const int blockSize = 512;
    p.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> audio (juce::jmax (2, p.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    juce::int64 played = 0;

    // The Max device's transport signal: playing at 120 bpm.
    const auto play = [&] (int blocks)
    {
        const auto samplesPerBeat = 22050.0;
        for (int b = 0; b < blocks; ++b, played += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                audio.setSample (0, i, (float)(std::fmod ((double)(played + i), samplesPerBeat) / samplesPerBeat));
                audio.setSample (1, i, 1.0f);
            }
            midi.clear();
            p.processBlock (audio, midi);
        }
    };

    // Open, painted and playing a while, closed: as a user looking in while the host plays.
    const auto openAndClose = [&]
    {
        auto editor = openEditor (p);
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (test::pumpMessages());
        test::renderComponent (*editor);
        play (16);
        ASSERT_TRUE (test::pumpMessages());
        test::renderComponent (*editor);
        editor.reset();
        ASSERT_TRUE (test::pumpMessages());
    };

    const auto held = [&]
    {
        return Held { p.getNumListenersForTesting(),
                      p.getTheme().getNumListeners(),
                      juce::Desktop::getInstance().getNumComponents(),
                      p.getSkinDrawables().getCache().size(),
                      p.getSkinDrawables().getKinds().size(),
                      p.getTheme().getValueTable().size() };
    };

    // The first openings make what an instance keeps for all its editors.
    openAndClose();
    openAndClose();
    const auto before = held();

    for (int cycle = 0; cycle < 5; ++cycle)
        openAndClose();

    const auto after = held();
    EXPECT_EQ (after, before);
    // A closed editor leaves none of its listeners on the instance.
    EXPECT_EQ (after.themeListeners, 0);
}
