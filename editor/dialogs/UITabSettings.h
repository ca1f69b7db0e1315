#pragma once

#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"
#include "widgets/LayoutTable.h"
#include "widgets/ScaleKeyboards.h"
#include "widgets/UIComboBox.h"
#include "widgets/UIPoti.h"
#include "widgets/UITab.h"

#include <memory>
#include <vector>

namespace varnix
{
/** The "settings" page of the editor's main tabs: the settings of the current pattern.
    The key pool random pitches are drawn from, the ends of six random ranges, the swing
    fader interval and the pattern's octave offset, each a property of the processor's
    state tree, so a loaded pattern reaches the page through its bindings alone.

    The pots of a range keep min below max: moving one end past the other pushes the
    other along, also when the values arrive from the tree. Message thread only. */
class UITabSettings : public UITab, public juce::ValueTree::Listener
{
public:
    UITabSettings (const juce::String& componentName, int tabIndex, VarnixAudioProcessor& processor, Theme& theme,
                   SkinDrawables& skin, LookAndFeelUIPoti& potLookAndFeel, StatusBarHandler& statusBarHandler);
    ~UITabSettings() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    UIScaleKeys* getScaleKeys() const noexcept { return scaleKeys.get(); }
    /** The pot or combo box of that component name; null when the page has none. */
    UIPoti* findPot (const juce::String& name) const;
    UIComboBox* findComboBox (const juce::String& name) const;
    LayoutTable& getLayoutTable() noexcept { return layout; }
    bool isHighContrast() const noexcept { return highContrast; }
    bool isInitialised() const noexcept { return initialised; }

private:
    void buildLayout();
    void placePot (UIPoti& pot, const juce::String& layoutKey);
    void placeScaleKeys();
    void applyRootNote (bool notify);
    void applyKeyPool (bool scaleChanged, bool notify);
    void applyPitchRange();
    int getSwingResolution() const;
    void applySwingResolution (int interval);
    void setStatusTexts();
    void onKeyPoolChanged (int mask);
    void installRangeRule (UIPoti& minPot, UIPoti& maxPot, bool swing);
    int readInt (const juce::Identifier& id, int fallback = 0) const;

    VarnixAudioProcessor& processor;
    Theme& theme;
    SkinDrawables& skin;
    LookAndFeelUIPoti& potLookAndFeel;
    StatusBarHandler& statusBarHandler;
    LayoutTable layout;

    juce::Colour foundationColour, labelColour, labelContrastColour, headerColour, topColour, bottomColour;
    bool highContrast = false;
    bool initialised = false;

    std::unique_ptr<UIScaleKeys> scaleKeys;
    std::vector<std::unique_ptr<UIPoti>> pots;
    std::unique_ptr<UIComboBox> swingInterval, octaveOffset;
    std::vector<std::unique_ptr<Attachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UITabSettings)
};
} // namespace varnix
