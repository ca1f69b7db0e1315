/*
 * Draws and runs two piano keyboards made of toggle buttons: UIScaleKeys, whose selection is a bit
 * mask, and UIStepChordKeys, whose selection is a list of steps counted from a root key. Both
 * place their keys with placePianoKeys, share one palette among them and lay them out again when
 * the theme's scale changes. A click goes through a notify method, which first updates which keys
 * can be clicked and then calls the owner's callback. Changes made by code raise a scoped flag
 * around their loops, and the notify methods return early while notifications are suppressed.
 */
#include "widgets/ScaleKeyboards.h"

namespace varnix
{
namespace
{
    // Counts from C as 0. Expects 0 to 11: a number from 12 up would count as white, so a keyboard
    // of several octaves reduces its index modulo 12 first.
    constexpr bool isBlackPitchClass (int pitchClass) noexcept
    {
        return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
    }

    // Replaces the alpha byte and keeps the rest: 0xFF3366CC with alpha 0xCC becomes 0xCC3366CC.
    juce::Colour withAlpha (juce::uint32 argb, juce::uint8 alpha)
    {
        return juce::Colour ((argb & 0x00FFFFFFu) | ((juce::uint32)alpha << 24));
    }

    /** Places the keys as a piano at the scale and returns the row's size. Neighbouring white
        keys share one scaled pixel, so their borders draw as one line. */
    juce::Rectangle<int> placePianoKeys (std::vector<std::unique_ptr<UIScaleButton>>& keys, float scale,
                                         int whiteWidth, int whiteHeight, int blackWidth, int blackHeight)
    {
        // Each size is cut to whole pixels by itself. A width of 20 at scale 1.5 gives 30 with an
        // overlap of 1, so the next white key starts at 29. Below scale 1 the overlap is 0.
        const int w = (int)((float)whiteWidth * scale);
        const int h = (int)((float)whiteHeight * scale);
        const int bw = (int)((float)blackWidth * scale);
        const int bh = (int)((float)blackHeight * scale);
        const int overlap = (int)scale;

        int x = 0;
        int right = 0;

        for (size_t i = 0; i < keys.size(); ++i)
        {
            auto& key = *keys[i];

            if (isBlackPitchClass ((int)i % 12))
            {
                // x is already the left edge of the next white key, so the black key is centred on
                // the border the two share. With x = 29, bw = 15 and an overlap of 1 it covers 22
                // to 37, whose middle lies in the shared pixel.
                key.setBounds (x - (bw - overlap) / 2, 0, bw, bh);
                // The white key to the right would otherwise lie above it, cover its right half
                // and take the clicks there. The argument false leaves the keyboard focus where it
                // is.
                key.toFront (false);
            }
            else
            {
                key.setBounds (x, 0, w, h);
                x += w - overlap;
            }

            // The largest right edge is kept because the row may end in a black key, which reaches
            // beyond the last white one.
            right = juce::jmax (right, key.getRight());
        }

        return { right, h };
    }
} // namespace

//==============================================================================
std::shared_ptr<const UIScaleButton::Palette> UIScaleButton::makePalette (Theme& theme, juce::uint32 accentColour)
{
    // Looks the colours up once, so that a whole keyboard can share the result and painting needs
    // no search by name. The theme's colours are copied: a palette does not follow later changes
    // to them.
    auto palette = std::make_shared<Palette>();
    auto& active = palette->active;
    auto& inactive = palette->inactive;

    auto colour = [&theme] (const char* key) { return theme.getColour (key); };
    const auto red = theme.getColour ("ACCENTCOLOR_RED_ENABLED").getARGB();

    active.whiteAvailable = colour ("THEME_SCALEKEYS_WHITE_BACKCOLOR_ENABLED");
    active.whiteUnavailable = colour ("THEME_SCALEKEYS_WHITE_BACKCOLOR_DISABLED");
    active.blackAvailable = colour ("THEME_SCALEKEYS_BLACK_BACKCOLOR_ENABLED");
    active.blackUnavailable = colour ("THEME_SCALEKEYS_BLACK_BACKCOLOR_DISABLED");
    active.whiteBorder = colour ("THEME_CONTROL_BORDERCOLOR_ENABLED");
    // The accent and the red are laid over the key's fill, so they are translucent: 0xCC is 80
    // percent and 0x33 is 20. The inactive set uses half of each, 0x66 and about 0x1A.
    active.accent = withAlpha (accentColour, 0xCC);
    active.unavailableOverlay = withAlpha (red, 0x33);
    active.marker = colour ("backcolor-main");
    active.captionWhiteAvailable = colour ("fontcolor-main-enabled");
    active.captionWhiteUnavailable = colour ("TEXTCOLOR_ENABLED");
    active.captionBlack = colour ("fontcolor-main-inverted-enabled");
    active.captionRoot = colour ("fontcolor-main-inverted-enabled");

    // The two black-key keys end with a blank: that is how the Default theme stores them.
    inactive.whiteAvailable = colour ("SCALEKEYS_WHITE_BACKCOLOR_ENABLED_VISUALLY_DISABLED");
    inactive.whiteUnavailable = colour ("SCALEKEYS_WHITE_BACKCOLOR_DISABLED_VISUALLY_DISABLED");
    inactive.blackAvailable = colour ("SCALEKEYS_BLACK_BACKCOLOR_ENABLED_VISUALLY_DISABLED ");
    inactive.blackUnavailable = colour ("SCALEKEYS_BLACK_BACKCOLOR_DISABLED_VISUALLY_DISABLED ");
    inactive.whiteBorder = colour ("THEME_CONTROL_BORDERCOLOR_DISABLED");
    inactive.accent = withAlpha (accentColour, 0x66);
    inactive.unavailableOverlay = withAlpha (red, 0x1A);
    inactive.marker = colour ("backcolor-main-disabled");
    inactive.captionWhiteAvailable = colour ("fontcolor-main-enabled");
    inactive.captionWhiteUnavailable = colour ("fontcolor-main-enabled");
    inactive.captionBlack = colour ("fontcolor-main-inverted-enabled");
    inactive.captionRoot = colour ("fontcolor-main-inverted-disabled");

    return palette;
}

// For a single key with a palette of its own; a keyboard makes one palette and passes it to the
// other constructor.
UIScaleButton::UIScaleButton (const juce::String& name, Theme& theme, SkinDrawables& skin,
                              juce::uint32 accentColour, int markerHeightToUse)
    : UIScaleButton (name, theme, skin, makePalette (theme, accentColour), markerHeightToUse)
{
}

UIScaleButton::UIScaleButton (const juce::String& name, Theme& theme, SkinDrawables& skin,
                              std::shared_ptr<const Palette> paletteToUse, int markerHeightToUse)
    : UIButton (name, theme, skin), markerHeight (markerHeightToUse), keyTheme (theme),
      palette (std::move (paletteToUse))
{
    // The button flips its own toggle state on a click, so the click handlers only have to read
    // it.
    setClickingTogglesState (true);
}

const UIScaleButton::ColourSet& UIScaleButton::currentColours() const
{
    return isUIStateActive() ? palette->active : palette->inactive;
}

juce::Colour UIScaleButton::getKeyColour() const
{
    const auto& set = currentColours();

    if (blackKey != 0)
        return available ? set.blackAvailable : set.blackUnavailable;

    return available ? set.whiteAvailable : set.whiteUnavailable;
}

// The root is tested first because the accent covers black and white root keys alike, and the
// caption has to stand out against that.
juce::Colour UIScaleButton::getKeyTextColour() const
{
    const auto& set = currentColours();

    if (root)
        return set.captionRoot;

    if (blackKey != 0)
        return set.captionBlack;

    return available ? set.captionWhiteAvailable : set.captionWhiteUnavailable;
}

// Paints in layers from the bottom up: fill, border, root accent, unavailable tint, selection
// marker, caption. The order matters because accent and tint are translucent and blend with what
// lies below; a root key that is unavailable shows both.
void UIScaleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& set = currentColours();
    const float s = keyTheme.getScale();
    const float w = (float)getWidth();
    const float h = (float)getHeight();
    const bool on = getToggleState();

    g.setColour (getKeyColour());
    g.fillRect (0.0f, 0.0f, w, h);

    if (blackKey == 0)
    {
        g.setColour (set.whiteBorder);
        g.drawRect (0.0f, 0.0f, w, h, s);

        // One scaled pixel in from each side, so that accent and tint leave the border line in its
        // own colour.
        const juce::Rectangle<float> inner (s, s, juce::jmax (w - 2.0f * s, 0.0f),
                                            juce::jmax (h - 2.0f * s, 0.0f));

        if (root)
        {
            g.setColour (set.accent);
            g.fillRect (inner);
        }

        if (!available)
        {
            g.setColour (set.unavailableOverlay);
            g.fillRect (inner);
        }

        if (on && available)
        {
            // The marker is a bar standing on the bottom of the key's inset area. With h = 60,
            // scale 1 and markerHeight 8, room is 52 and the bar runs from 48 to 56, leaving 4
            // pixels below it. On a very low key it shrinks to the room there is.
            const float room = juce::jmax (h - 8.0f * s, 0.0f);
            const float m = juce::jmin (room, (float)markerHeight * s);
            // An accent bar would be lost on the root key, which is already filled with the
            // accent.
            g.setColour (root ? set.marker : set.accent);
            g.fillRect (4.0f * s, 4.0f * s + room - m, juce::jmax (w - 8.0f * s, 0.0f), m);
        }
    }
    else
    {
        // A black key has no border, so accent and tint cover it completely, and its marker is
        // inset by 2 scaled pixels instead of 4.
        if (root)
        {
            g.setColour (set.accent);
            g.fillRect (0.0f, 0.0f, w, h);
        }

        if (!available)
        {
            g.setColour (set.unavailableOverlay);
            g.fillRect (0.0f, 0.0f, w, h);
        }

        if (on && available)
        {
            const float room = juce::jmax (h - 4.0f * s, 0.0f);
            const float m = juce::jmin (room, (float)markerHeight * s);
            g.setColour (set.marker);
            g.fillRect (2.0f * s, 2.0f * s + room - m, juce::jmax (w - 4.0f * s, 0.0f), m);
        }
    }

    if (showCaption)
    {
        // The caption is centred in a small box at the key's top left corner, above the marker.
        const float box = (blackKey == 0 ? 14.0f : 13.0f) * s;
        g.setFont (keyTheme.getFont ("THEME_FONT_SMALL"));
        g.setColour (getKeyTextColour());
        g.drawText (caption, juce::Rectangle<float> (0.0f, 0.0f, box, (blackKey == 0 ? 18.0f : 13.0f) * s),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
UIScaleKeys::UIScaleKeys (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : juce::Component (name), theme (themeToUse), skin (skinToUse)
{
    const auto palette = UIScaleButton::makePalette (theme, theme.getColour ("ACCENTCOLOR_1_ENABLED").getARGB());

    for (int i = 0; i < keyCount; ++i)
    {
        keys.push_back (
            std::make_unique<UIScaleButton> ("scaleButton" + juce::String (i), theme, skin, palette, 8));
        addAndMakeVisible (*keys.back());
        keys.back()->addListener (this);
    }

    // The layout needs the keys, so listening for scale changes starts only when they exist and
    // are placed.
    layoutKeys();
    theme.addListener (this);
}

UIScaleKeys::~UIScaleKeys()
{
    theme.removeListener (this);

    for (auto& key : keys)
        key->removeListener (this);
}

// Sets geometry, key kind and root mark together and ends by fitting the component to the row. It
// also clears the captions.
void UIScaleKeys::layoutKeys()
{
    laidOutScale = theme.getScale();
    const auto size = placePianoKeys (keys, laidOutScale, whiteWidth, whiteHeight, blackWidth, blackHeight);

    for (int i = 0; i < keyCount; ++i)
    {
        auto& key = *keys[(size_t)i];
        key.caption.clear();
        key.blackKey = isBlackPitchClass (i) ? 1 : 0;
        key.root = (i == rootPitchClass());
        key.repaint();
    }

    setSize (size.getWidth(), size.getHeight());
}

void UIScaleKeys::themeScaleChanged (const float& newScale)
{
    // Skips the work when the keys already fit this scale. The layout reads its scale from the
    // theme, so the theme must hold the new value by the time this is called.
    if (newScale != laidOutScale)
        layoutKeys();
}

// Bit k stands for keyAbove (k), not for the key's place in the row. With the keys for 0, 4 and 7
// on the mask is 1 + 16 + 128 = 145.
int UIScaleKeys::getSelectedKeys() const
{
    int mask = 0;

    for (int k = 0; k < keyCount; ++k)
        if (keyAbove (k).getToggleState())
            mask |= 1 << k;

    return mask;
}

// Unlike getSelectedKeys this leaves out unavailable keys, since they must not count towards the
// minimum.
int UIScaleKeys::countSelected() const
{
    int count = 0;

    for (auto& key : keys)
        if (key->available && key->getToggleState())
            ++count;

    return count;
}

// Sets each key from its bit. The flag covers just the loop, so enablement is worked out once from
// the finished selection and the owner is told at most once.
void UIScaleKeys::setSelectedKeys (int mask, bool notify)
{
    {
        const juce::ScopedValueSetter<bool> suppress (settingSelection, true);

        for (int k = 0; k < keyCount; ++k)
            keyAbove (k).setToggleState ((mask & (1 << k)) != 0, juce::sendNotification);
    }

    updateKeyEnablement();

    if (notify)
        notifySelectionChanged();
}

// Takes over availableMask and switches off keys that are no longer available. A negative
// selectionMask keeps what is left of the current selection; zero or more replaces it.
void UIScaleKeys::applyAvailableKeys (int selectionMask, bool notify)
{
    {
        const juce::ScopedValueSetter<bool> suppress (applyingAvailability, true);

        for (int k = 0; k < keyCount; ++k)
        {
            auto& key = keyAbove (k);
            key.available = (availableMask & (1 << k)) != 0;

            if (!key.available)
                key.setToggleState (false, juce::sendNotification);

            key.repaint();
        }

        updateKeyEnablement();

        if (selectionMask >= 0)
            setSelectedKeys (selectionMask, notify);
    }

    // Must stay outside the scope above: topUpMinimum does nothing while notifications are
    // suppressed.
    topUpMinimum();

    if (notify)
        notifySelectionChanged();
}

void UIScaleKeys::setRootKeyToggleable (bool shouldBeToggleable)
{
    rootToggleable = shouldBeToggleable;
    updateKeyEnablement();
}

// Disables a key when it is on and no more than the minimum is selected, when it is the root and
// the root is fixed, or when it is unavailable. With a minimum of 1 and a single key on, that key
// cannot be switched off. A negative mask stands for the current selection.
void UIScaleKeys::updateKeyEnablement (int mask)
{
    if (mask < 0)
        mask = getSelectedKeys();

    const int selected = countSelected();

    for (int k = 0; k < keyCount; ++k)
    {
        auto& key = keyAbove (k);
        const bool on = (mask & (1 << k)) != 0;
        const bool disabled =
            (on && selected <= minimumSelected) || (k == 0 && !rootToggleable) || !key.available;
        key.setEnabled (!disabled);
    }
}

// Switches on available keys from the root upwards until the minimum is reached. With a minimum of
// 3 and two keys on, the first available key that is off is added. If too few keys are available
// the selection stays below the minimum.
void UIScaleKeys::topUpMinimum()
{
    if (minimumSelected <= 0 || !enforceMinimum || notificationsSuppressed())
        return;

    int missing = minimumSelected - countSelected();

    for (int i = 0; i < keyCount && missing > 0; ++i)
    {
        auto& key = keyAbove (i);

        if (key.available && !key.getToggleState())
        {
            // Sends nothing, since a notification would come back through buttonClicked; the
            // callers report the result themselves.
            key.setToggleState (true, juce::dontSendNotification);
            --missing;
        }
    }
}

// JUCE also calls this for setToggleState with sendNotification, which is why loops over the keys
// raise a flag first. Topping up comes before the notification so that the owner receives the
// completed selection.
void UIScaleKeys::buttonClicked (juce::Button*)
{
    topUpMinimum();
    notifySelectionChanged();
}

void UIScaleKeys::notifySelectionChanged()
{
    if (notificationsSuppressed())
        return;

    updateKeyEnablement();

    if (onSelectionChanged != nullptr)
        onSelectionChanged (getSelectedKeys());
}

void UIScaleKeys::setStatusBarInfo (const juce::String& text, StatusBarHandler* handler)
{
    StatusBarInfo::setStatusBarInfo (text, handler);

    // The keys cover the keyboard and get the mouse events themselves, so each needs the text too.
    for (auto& key : keys)
        key->setStatusBarInfo (text, handler);
}

void UIScaleKeys::mouseEnter (const juce::MouseEvent&)
{
    sendStatusBarInfo();
}

void UIScaleKeys::mouseExit (const juce::MouseEvent&)
{
    clearStatusBarInfo();
}

//==============================================================================
UIStepChordKeys::UIStepChordKeys (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse)
    : juce::Component (name), theme (themeToUse), skin (skinToUse)
{
    const auto palette = UIScaleButton::makePalette (theme, theme.getColour ("ACCENTCOLOR_1_ENABLED").getARGB());

    for (int i = 0; i < keyCount; ++i)
    {
        keys.push_back (
            std::make_unique<UIScaleButton> ("scaleButton" + juce::String (i), theme, skin, palette, 10));
        addAndMakeVisible (*keys.back());
        // The lambda holds a plain this pointer; the destructor clears it from each key.
        keys.back()->onClick = [this] { notifyKeysChanged(); };
    }

    updateKeys (true);
    theme.addListener (this);
}

UIStepChordKeys::~UIStepChordKeys()
{
    theme.removeListener (this);

    for (auto& key : keys)
        key->onClick = nullptr;
}

// Returns -1 without a root. With 72 keys the highest root left in place is 60, and a stored 66
// becomes 54.
int UIStepChordKeys::effectiveRootKey() const noexcept
{
    if (rootKey < 0)
        return -1;

    // A root from stored data may lie above the keys; it keeps its pitch class and moves
    // down by octaves until a whole octave of keys lies above it, so the chord stays visible.
    int key = rootKey;

    while (key > keyCount - 12)
        key -= 12;

    return key;
}

// Steps need a starting point even without a root, so key 24 stands in for counting. It is not
// marked or locked as a root.
int UIStepChordKeys::countingRoot() const noexcept
{
    const int key = effectiveRootKey();
    return key < 0 ? 24 : key;
}

// With place false it renews only root marks, key kinds and octave labels, and leaves the geometry
// alone.
void UIStepChordKeys::updateKeys (bool place)
{
    if (place)
    {
        laidOutScale = theme.getScale();
        const auto size =
            placePianoKeys (keys, laidOutScale, whiteWidth, whiteHeight, blackWidth, blackHeight);
        setSize (size.getWidth(), size.getHeight());
    }

    const int rootIndex = effectiveRootKey();
    const bool withOctaves = octaveLabelBase > -10;

    for (int i = 0; i < keyCount; ++i)
    {
        auto& key = *keys[(size_t)i];
        key.blackKey = isBlackPitchClass (i % 12) ? 1 : 0;
        key.root = (i == rootIndex);

        // The C keys carry their octave numbers once the chord editor has set the base:
        // without them six octaves of keys are hard to tell apart.
        if (withOctaves && i % 12 == 0)
        {
            // With a base of -1 key 24 is labelled 24 / 12 - 1 = 1.
            key.caption = juce::String (i / 12 + octaveLabelBase);
            key.showCaption = true;
        }
        else
        {
            key.caption.clear();
        }

        key.repaint();
    }
}

void UIStepChordKeys::themeScaleChanged (const float& newScale)
{
    if (newScale != laidOutScale)
        updateKeys (true);
}

int UIStepChordKeys::countOn() const
{
    int count = 0;

    for (auto& key : keys)
        if (key->getToggleState())
            ++count;

    return count;
}

int UIStepChordKeys::lowestOn() const
{
    for (int i = 0; i < keyCount; ++i)
        if (keys[(size_t)i]->getToggleState())
            return i;

    return -1;
}

int UIStepChordKeys::highestOn() const
{
    for (int i = keyCount - 1; i >= 0; --i)
        if (keys[(size_t)i]->getToggleState())
            return i;

    return -1;
}

// The index is not checked: it has to lie between 0 and keyCount - 1.
void UIStepChordKeys::setKey (int index, bool on)
{
    keys[(size_t)index]->setToggleState (on, toggleNotification);
}

// Turns each key that is on into its distance from the root, counted in available keys, so the
// chord keeps its shape in scale steps. With root 24 and the C major keys available, key 28 gives
// 2 (26 and 28), key 23 gives -1 and the root itself 0. The list runs from the lowest key to the
// highest.
std::vector<int> UIStepChordKeys::getSelectedSteps() const
{
    const int root = countingRoot();
    std::vector<int> steps;

    for (int i = 0; i < keyCount; ++i)
    {
        if (!keys[(size_t)i]->getToggleState())
            continue;

        int count = 0;

        if (i > root)
        {
            for (int k = root + 1; k <= i; ++k)
                count += keys[(size_t)k]->available ? 1 : 0;
        }
        else if (i < root)
        {
            for (int k = i; k < root; ++k)
                count -= keys[(size_t)k]->available ? 1 : 0;
        }

        steps.push_back (count);
    }

    return steps;
}

// The reverse of getSelectedSteps. With clearFirst false the steps are added to the keys already
// on. Availability must be set beforehand, as the counting depends on it.
void UIStepChordKeys::setSelectedSteps (const std::vector<int>& steps, bool clearFirst)
{
    if (clearFirst)
    {
        {
            const juce::ScopedValueSetter<bool> suppress (settingSelection, true);

            for (int i = 0; i < keyCount; ++i)
                setKey (i, false);
        }

        updateKeyEnablement();
    }

    const int root = countingRoot();

    {
        const juce::ScopedValueSetter<bool> suppress (settingSelection, true);

        for (const int count : steps)
        {
            if (count == 0)
            {
                // A stored 100 names the step's own note: shown on the root key, so that
                // writing the chord back keeps it.
                setKey (root, true);
                continue;
            }

            // Walks away from the root, up for a positive step and down for a negative one. A step
            // that runs off the end of the keyboard is dropped without a sign.
            const int direction = count > 0 ? 1 : -1;
            int reached = 0;

            for (int k = root + direction; k >= 0 && k < keyCount; k += direction)
            {
                // The order of the tests matters: an unavailable key ends the condition before
                // ++reached, so it is passed over without being counted.
                if (keys[(size_t)k]->available && ++reached == std::abs (count))
                {
                    setKey (k, true);
                    break;
                }
            }
        }
    }

    updateKeyEnablement();
}

void UIStepChordKeys::clearSilently()
{
    {
        const juce::ScopedValueSetter<bool> suppress (settingSelection, true);

        for (int i = 0; i < keyCount; ++i)
            setKey (i, false);
    }

    // Updates the enablement directly instead of going through notifyKeysChanged, so onKeysChanged
    // is not called from here.
    updateKeyEnablement();
}

void UIStepChordKeys::applyAvailableKeys()
{
    {
        const juce::ScopedValueSetter<bool> suppress (applyingAvailability, true);
        // In C++ the remainder of a negative number is negative, so -3 % 12 is -3; adding 12 and
        // reducing again gives 9.
        const int offset = ((keyOffset % 12) + 12) % 12;

        for (int i = 0; i < keyCount; ++i)
        {
            // Rotates the mask within each octave: with an offset of 2, bit 0 goes to key 2 and
            // bit 10 wraps round to key 0. Each key is visited once as long as the keyboard
            // consists of whole octaves.
            auto& key = *keys[(size_t)((i / 12) * 12 + (i + offset) % 12)];
            key.available = (availableMask & (1 << (i % 12))) != 0;

            if (!key.available)
                key.setToggleState (false, juce::sendNotification);

            key.repaint();
        }
    }

    updateKeyEnablement();
}

// The root key can never be clicked. Another key that is on can be switched off, and one that is
// off can be switched on while it is available and fewer than 12 keys are on.
void UIStepChordKeys::updateKeyEnablement()
{
    const int count = countOn();
    const int rootIndex = effectiveRootKey();

    for (int i = 0; i < keyCount; ++i)
    {
        auto& key = *keys[(size_t)i];
        const bool on = key.getToggleState();
        key.setEnabled (i != rootIndex && (on || (count < 12 && key.available)));
    }
}

// Moves one end of the chord past the other. Upwards, the next key above the highest whose pitch
// class belongs to the chord goes on and the lowest goes off; downwards is the mirror image. With
// root 24 and keys 28 and 31 on, up gives 31 and 36, and down gives 19 and 28.
void UIStepChordKeys::invert (bool upward)
{
    const int rootIndex = effectiveRootKey();
    const int lowest = lowestOn();
    const int highest = highestOn();

    if (lowest < 0)
        return;

    bool pitchClasses[12] = {};
    bool otherThanRoot = false;
    const int rootPitchClass = rootIndex >= 0 ? rootIndex % 12 : -1;

    for (int i = 0; i < keyCount; ++i)
    {
        if (keys[(size_t)i]->getToggleState())
        {
            pitchClasses[i % 12] = true;
            otherThanRoot = otherThanRoot || (i % 12 != rootPitchClass);
        }
    }

    // The root's note belongs to the chord even when its key is not on, so an inversion may land
    // on it in another octave.
    if (rootPitchClass >= 0)
        pitchClasses[rootPitchClass] = true;

    // Keys that merely repeat the root's note have no inversion. Without a root, one key that is
    // on is enough to go on.
    if (!otherThanRoot)
        return;

    const int start = upward ? highest + 1 : lowest - 1;
    const int direction = upward ? 1 : -1;

    // If no fitting key is left before the end of the keyboard, the chord stays as it is and
    // nobody is notified.
    for (int k = start; k >= 0 && k < keyCount; k += direction)
    {
        if (k == rootIndex || !pitchClasses[k % 12])
            continue;

        {
            // Between the two calls the chord has a key too many; the flag keeps that state from
            // the owner, who is told once below.
            const juce::ScopedValueSetter<bool> suppress (inverting, true);
            setKey (k, true);
            setKey (upward ? lowest : highest, false);
        }

        notifyKeysChanged();
        return;
    }
}

void UIStepChordKeys::invertChordUp()
{
    invert (true);
}

void UIStepChordKeys::invertChordDown()
{
    invert (false);
}

void UIStepChordKeys::notifyKeysChanged()
{
    if (notificationsSuppressed())
        return;

    // Comes before the callback, so the owner finds the keys' enablement already matching the new
    // selection.
    updateKeyEnablement();

    if (onKeysChanged != nullptr)
        onKeysChanged();
}

void UIStepChordKeys::setUIState (bool state)
{
    // Stored before the children are updated. It counts as active only while the component itself
    // is enabled as well.
    uiState = state;
    applyUIStateToChildren (*this, true);
    repaint();
}

bool UIStepChordKeys::isUIStateActive() const
{
    return uiState && isEnabled();
}

void UIStepChordKeys::setStatusBarInfo (const juce::String& text, StatusBarHandler* handler)
{
    StatusBarInfo::setStatusBarInfo (text, handler);

    for (auto& key : keys)
        key->setStatusBarInfo (text, handler);
}

void UIStepChordKeys::mouseEnter (const juce::MouseEvent&)
{
    sendStatusBarInfo();
}

void UIStepChordKeys::mouseExit (const juce::MouseEvent&)
{
    clearStatusBarInfo();
}
} // namespace varnix
