#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/UIButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varnix
{
/** One key of the scale and chord keyboards: a toggle drawn from theme colours, with a
    mark for the root, a red wash for a pitch the scale does not allow and an on-marker. */
class UIScaleButton : public UIButton
{
public:
    struct ColourSet
    {
        juce::Colour whiteAvailable, whiteUnavailable, blackAvailable, blackUnavailable, whiteBorder, accent,
            unavailableOverlay, marker, captionWhiteAvailable, captionWhiteUnavailable, captionBlack,
            captionRoot;
    };
    /** A key's colours while its UI state is on and off. A keyboard resolves them once for
        all its keys. */
    struct Palette
    {
        ColourSet active, inactive;
    };
    static std::shared_ptr<const Palette> makePalette (Theme& theme, juce::uint32 accentColour);

    UIScaleButton (const juce::String& name, Theme& theme, SkinDrawables& skin, juce::uint32 accentColour,
                   int markerHeight);
    UIScaleButton (const juce::String& name, Theme& theme, SkinDrawables& skin,
                   std::shared_ptr<const Palette> palette, int markerHeight);

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    juce::Colour getKeyColour() const;
    juce::Colour getKeyTextColour() const;

    juce::String caption;
    bool showCaption = false;
    bool root = false;
    bool available = false;
    int markerHeight = 8;
    int blackKey = 0;

private:
    const ColourSet& currentColours() const;

    Theme& keyTheme;
    std::shared_ptr<const Palette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIScaleButton)
};

//==============================================================================
/** One octave of twelve keys selecting a scale: bit k of the mask is the key k semitones
    above the root. The pattern's scale in the editor and the global scale setting use it. */
class UIScaleKeys : public juce::Component,
                    public StatusBarInfo,
                    public Theme::Listener,
                    public juce::Button::Listener,
                    public NoResizeHandler
{
public:
    UIScaleKeys (const juce::String& name, Theme& theme, SkinDrawables& skin);
    ~UIScaleKeys() override;

    /** Switches the keys by the mask (bit k = k semitones above the root). */
    void setSelectedKeys (int mask, bool notify);
    int getSelectedKeys() const;
    /** Makes the keys of availableMask available, switches the others off and, for a
        selectionMask of 0 or more, selects it; then tops up to the minimum. */
    void applyAvailableKeys (int selectionMask, bool notify);
    void setRootKeyToggleable (bool shouldBeToggleable);
    /** Places the keys at the current UI scale, marks the root and sizes the row. */
    void layoutKeys();
    /** Keys that are available and on. */
    int countSelected() const;
    /** Enables the keys for a mask (the current selection when negative). */
    void updateKeyEnablement (int mask = -1);

    void setStatusBarInfo (const juce::String& text, StatusBarHandler* handler) override;
    void themeScaleChanged (const float& newScale) override;
    void buttonClicked (juce::Button* button) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    UIScaleButton* getKey (int index) const { return keys[(size_t)index].get(); }

    std::function<void (int)> onSelectionChanged;
    int availableMask = 0;
    static constexpr int keyCount = 12;
    int rootKey = 24;
    static constexpr int whiteWidth = 22, whiteHeight = 40, blackWidth = 17, blackHeight = 20;
    bool rootToggleable = true;
    int minimumSelected = 2;
    bool enforceMinimum = false;

private:
    int rootPitchClass() const noexcept { return ((rootKey % 12) + 12) % 12; }
    UIScaleButton& keyAbove (int semitones) const
    {
        return *keys[(size_t)((rootPitchClass() + semitones) % 12)];
    }
    bool notificationsSuppressed() const noexcept { return applyingAvailability || settingSelection; }
    void topUpMinimum();
    void notifySelectionChanged();

    bool applyingAvailability = false;
    bool settingSelection = false;
    Theme& theme;
    SkinDrawables& skin;
    std::vector<std::unique_ptr<UIScaleButton>> keys;
    float laidOutScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIScaleKeys)
};

//==============================================================================
/** Six octaves of keys selecting the notes of a step's chord around a fixed root key. The
    selection is reported as signed counts of available keys above (positive) or below
    (negative) the root, the form the chord slots store. At most twelve keys are on. */
class UIStepChordKeys : public juce::Component,
                        public UIStateManager,
                        public Theme::Listener,
                        public StatusBarInfo
{
public:
    UIStepChordKeys (const juce::String& name, Theme& theme, SkinDrawables& skin);
    ~UIStepChordKeys() override;

    /** Places the keys (when place is set), then sets each key's kind, root mark and
        caption and repaints it. */
    void updateKeys (bool place);
    std::vector<int> getSelectedSteps() const;
    void setSelectedSteps (const std::vector<int>& steps, bool clearFirst);
    void invertChordUp();
    void invertChordDown();
    void applyAvailableKeys();
    void updateKeyEnablement();
    void notifyKeysChanged();
    /** All keys off without any notification, then the enablement follows. */
    void clearSilently();

    void setUIState (bool state) override;
    bool isUIStateActive() const override;
    void setStatusBarInfo (const juce::String& text, StatusBarHandler* handler) override;
    void themeScaleChanged (const float& newScale) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    UIScaleButton* getKey (int index) const { return keys[(size_t)index].get(); }
    int countOn() const;

    std::function<void()> onKeysChanged;
    int availableMask = 0;
    static constexpr int keyCount = 72;
    int keyOffset = 24;
    /** Index of the chord's root key, -1 for none. */
    int rootKey = -1;
    /** The octave number of the lowest C key; below -9 for no octave captions. */
    int octaveLabelBase = -99;
    static constexpr int whiteWidth = 20, whiteHeight = 40, blackWidth = 15, blackHeight = 20;
    juce::NotificationType toggleNotification = juce::dontSendNotification;

    /** The key counted from: the root key brought into the keyboard, or key 24 without one. */
    int countingRoot() const noexcept;
    /** The root key inside the keyboard, or -1 when there is none. */
    int effectiveRootKey() const noexcept;

private:
    bool notificationsSuppressed() const noexcept
    {
        return applyingAvailability || inverting || settingSelection;
    }
    void setKey (int index, bool on);
    int lowestOn() const;
    int highestOn() const;
    void invert (bool upward);

    Theme& theme;
    SkinDrawables& skin;
    bool applyingAvailability = false;
    bool inverting = false;
    bool settingSelection = false;
    std::vector<std::unique_ptr<UIScaleButton>> keys;
    float laidOutScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIStepChordKeys)
};
} // namespace varnix
