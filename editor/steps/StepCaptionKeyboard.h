#pragma once

#include "theme/SkinDrawables.h"
#include "theme/Theme.h"
#include "widgets/UIImageButton.h"

#include <functional>
#include <map>

namespace varnix
{
/** The twelve note names by pitch class; the black keys get a raised "#" when drawn. */
const juce::StringArray& stepNoteNames();
bool isBlackPitchClass (int pitchClass) noexcept;

/** The scale keyboard of the step caption bar: one key per note of the pattern's scale,
    highest at the top, each with its note name. While the mouse rests on a key's row a play
    button shows beside it; holding it auditions that pitch (onPreviewStart with the key's
    semitone above the root, onPreviewStop on release).

    An audition always ends: the release is reported once for every start, even when the
    scale changes under the held button, and hiding the keyboard, resizing it or deleting
    it ends a held audition at once. */
class UIStepScalePitch : public juce::Component
{
public:
    UIStepScalePitch (const juce::String& name, Theme& theme, SkinDrawables& skin);
    ~UIStepScalePitch() override;

    std::function<void (int)> onPreviewStart;
    std::function<void()> onPreviewStop;

    void setTranspose (int value);
    void setRootNote (int value);
    void setScaleNotes (int mask);
    void setHighContrast (bool on);

    /** Forgets where the play buttons lie; the next paint lays them out again. */
    void invalidateKeyLayout();
    /** The editor's UI timer calls it on every tick: shows the play button under the mouse. */
    void updateHoveredKey();

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // For tests and the caption bar.
    UIImageButton& getPlayButton (int bit) noexcept { return *playButtons[bit]; }
    int getHoveredKey() const noexcept { return hoveredKey; }
    bool isPreviewHeld() const noexcept { return previewHeld; }
    int getScaleNotes() const noexcept { return scaleNotes; }
    /** The play button (bit index) whose laid-out row contains a screen position; -1 none. */
    int findKeyAtScreenPosition (juce::Point<int> screenPosition) const;
    /** The key rectangles as paint lays them out, by bit index (tests). */
    std::map<int, juce::Rectangle<float>> getKeyRectangles() const;

    static constexpr int keyboardHeight = 214;
    static constexpr int keyWidth = 16;
    static constexpr int keyHeight = 16;

private:
    void showHoveredKey (int key);
    void stopHeldPreview();

    int transpose = 0;
    int rootNote = 24;
    int scaleNotes = 4095;
    Theme* theme;
    SkinDrawables* skin;
    float cornerSize = 0.0f;
    juce::OwnedArray<UIImageButton> playButtons;
    bool layoutPending = true;
    bool highContrast = false;
    int hoveredKey = -1;
    bool previewHeld = false;
    juce::Colour whiteBack, blackBack, whiteText, blackText, contrastColour;

    JUCE_DECLARE_NON_COPYABLE (UIStepScalePitch)
};

/** The pitch cell of a step column: the note name of the step's pitch on a white or black
    key ground. */
class UIStepPitchValue : public juce::Component
{
public:
    UIStepPitchValue (const juce::String& name, Theme& theme);

    void setTranspose (int value);
    void setRootNote (int value);
    void setScaleNotes (int mask);
    void setPitch (int degree);
    void setHighContrast (bool on);

    int getPitchClass() const noexcept { return pitchClass; }
    bool isHighContrast() const noexcept { return highContrast; }
    juce::Colour getBackgroundColour() const;
    juce::Colour getTextColour() const;

    void paint (juce::Graphics&) override;

private:
    void update();

    int transpose = 0;
    int rootNote = 24;
    int pitch = 0;
    int pitchClass = 0;
    int scaleNotes = 4095;
    Theme* theme;
    bool highContrast = false;
    juce::Colour whiteBack, blackBack, whiteBackDisabled, blackBackDisabled, whiteText, blackText, whiteTextDisabled,
        blackTextDisabled, contrastColour;
};

/** A vertical ruler of value labels and tick marks beside a lane ("-" a minor tick, "--" a
    major one), rendered into an image on resize. */
class UIStepScale : public juce::Component
{
public:
    UIStepScale (const juce::String& name, Theme& theme);

    void setColourKeys (const juce::String& enabledKey, const juce::String& disabledKey,
                        const juce::String& contrastKey);
    void setLabel (int position, const juce::String& text);
    void setHighContrast (bool on);

    void resized() override;
    void paint (juce::Graphics&) override;

    const juce::Image& getImage() const noexcept { return image; }
    juce::Colour getDrawColour() const;
    /** The vertical centre of a label position in the current size. */
    float centreOf (int position) const;

private:
    void render();

    std::map<int, juce::String> labels;
    Theme* theme;
    juce::Colour enabledColour, disabledColour, contrastColour;
    juce::Image image;
    bool highContrast = false;
};
} // namespace varnix
