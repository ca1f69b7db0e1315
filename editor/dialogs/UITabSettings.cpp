/*
 * Keeps a page of controls and the processor's state tree in step, both ways. Pots and combo boxes
 * are bound by attachments, while the key row is wired by hand: its edits leave through
 * onKeyPoolChanged, and tree changes come back through valueTreePropertyChanged. A single table
 * supplies the name, place, range and property of each pot, and its order decides which pots form
 * a range. The constructor relies on its own sequence: controls, attachments, range rules, then
 * the values pulled from the tree, with initialised set last. The destructor cuts the bindings
 * before it destroys the controls they refer to.
 */
#include "editor/dialogs/UITabSettings.h"

#include "state/StateIdentifiers.h"

#include <array>
#include <cmath>

namespace varnix
{
namespace
{
    // Rows come in neighbouring pairs, the min end first and the max end right after it, because
    // the constructor pairs pots by index. A new range therefore needs two adjacent rows, a larger
    // array size and two more texts at the same positions in setStatusTexts.
    struct SettingsPotEntry
    {
        const char* name;
        const char* layoutKey;
        int x, y;
        double minimum, maximum;
        const juce::Identifier* property;
        // When false, startValue is not read and the pot gets its first value from its attachment;
        // the note-repeat rows work this way.
        bool hasStartValue;
        double startValue;
    };

    // Every max pot's range is its min pot's range moved up by one, so a partner pushed by
    // installRangeRule still fits: a duration minimum of 99 pushes the maximum to 100, the top of
    // its range. The names matter as well: applySwingResolution looks up two of them, and the
    // prefix "swing" selects the swing step in the constructor.
    const std::array<SettingsPotEntry, 12>& settingsPotEntries()
    {
        static const std::array<SettingsPotEntry, 12> entries { {
            { "octaveMinSettings", "BOUNDS_OCTAVE_MIN_SET", 290, 156, -2, 1, &StateIds::octaveRangeMin, true, -2 },
            { "octaveMaxSettings", "BOUNDS_OCTAVE_MAX_SET", 350, 156, -1, 2, &StateIds::octaveRangeMax, true, 2 },
            { "durationMinSettings", "BOUNDS_DURATION_MIN_SET", 290, 216, 0, 99, &StateIds::durationRangeMin, true, 0 },
            { "durationMaxSettings", "BOUNDS_DURATION_MAX_SET", 350, 216, 1, 100, &StateIds::durationRangeMax, true, 100 },
            { "velocityMinSettings", "BOUNDS_VELOCITY_MIN_SET", 290, 276, 0, 126, &StateIds::velocityRangeMin, true, 0 },
            { "velocityMaxSettings", "BOUNDS_VELOCITY_MAX_SET", 350, 276, 1, 127, &StateIds::velocityRangeMax, true, 127 },
            { "swingMinSettings", "BOUNDS_SWING_MIN_SET", 290, 336, 0, 74, &StateIds::swingRangeMin, true, 0 },
            { "swingMaxSettings", "BOUNDS_SWING_MAX_SET", 350, 336, 1, 75, &StateIds::swingRangeMax, true, 75 },
            { "dividerMinSettings", "BOUNDS_DIVIDER_MIN_SET", 290, 396, 1, 3, &StateIds::dividerRangeMin, true, 1 },
            { "dividerMaxSettings", "BOUNDS_DIVIDER_MAX_SET", 350, 396, 2, 4, &StateIds::dividerRangeMax, true, 4 },
            { "noteRepeatMin", "BOUNDS_NOTEREPEAT_MIN_SET", 290, 456, 0, 6, &StateIds::noteRepeatRangeMin, false, 0 },
            { "noteRepeatMax", "BOUNDS_NOTEREPEAT_MAX_SET", 350, 456, 1, 7, &StateIds::noteRepeatRangeMax, false, 0 },
        } };
        return entries;
    }

    // The twelve low bits, one for each key of an octave: 2^12 - 1 = 4095.
    constexpr int allKeys = 4095;
} // namespace

UITabSettings::UITabSettings (const juce::String& componentName, int tabIndex, VarnixAudioProcessor& p,
                              Theme& themeToUse, SkinDrawables& skinToUse, LookAndFeelUIPoti& lookAndFeel,
                              StatusBarHandler& statusHandler)
    : UITab (componentName, tabIndex),
      processor (p),
      theme (themeToUse),
      skin (skinToUse),
      potLookAndFeel (lookAndFeel),
      statusBarHandler (statusHandler)
{
    foundationColour = theme.getColour ("backcolor-foundation");
    labelColour = theme.getColour ("fontcolor-main-enabled");
    labelContrastColour = theme.getColour ("fontcolor-main-contrast");
    headerColour = theme.getColour ("TEXTCOLOR_ENABLED");
    topColour = theme.getColour ("backcolor-alternative");
    bottomColour = theme.getColour ("backcolor-alternative-gradient");
    buildLayout();

    scaleKeys = std::make_unique<UIScaleKeys> ("scaleKeysSettings", theme, skin);
    addAndMakeVisible (*scaleKeys);
    scaleKeys->setRootKeyToggleable (true);
    scaleKeys->minimumSelected = 2;
    scaleKeys->enforceMinimum = true;
    // Only a provisional selection: applyKeyPool and applyPitchRange replace it with the stored
    // pitchRange before the constructor ends.
    scaleKeys->setSelectedKeys (readInt (StateIds::scaleNotes), false);
    scaleKeys->onSelectionChanged = [this] (int mask) { onKeyPoolChanged (mask); };

    for (const auto& entry : settingsPotEntries())
    {
        auto pot = std::make_unique<UIPoti> (entry.name, &theme, "THEME_FILE_POTI40_ENABLED", "THEME_FILE_POTI40_ENABLED",
                                             "THEME_POTI_FILLCOLOR_TOP_ENABLED", "THEME_POTI_FILLCOLOR_TOP_DISABLED",
                                             "THEME_POTI_FILLCOLOR_BOTTOM_ENABLED",
                                             "THEME_POTI_FILLCOLOR_BOTTOM_DISABLED", 4, 5, 4, true, "THEME_FONT_DEFAULT");
        placePot (*pot, entry.layoutKey);
        pot->setRange (entry.minimum, entry.maximum, 1.0);
        if (entry.hasStartValue)
            pot->setValue (entry.startValue, juce::dontSendNotification);
        pots.push_back (std::move (pot));
    }

    swingInterval = std::make_unique<UIComboBox> ("swingInterval");
    addAndMakeVisible (*swingInterval);
    swingInterval->setBounds (theme.scaleRectangle (layout.get ("BOUNDS_swing_fader_interval_SET")));
    swingInterval->setLookAndFeel (&potLookAndFeel);
    swingInterval->setLayoutSize (60, 20);
    // The item ids are the step sizes themselves, 1 and 25, the same numbers the swing rules
    // compare the stored resolution with.
    swingInterval->addItem ("1 (Fine)", 1);
    swingInterval->addItem ("25 (0%, 25%, 50%, 75%)", 25);
    swingInterval->setSelectedId (1, juce::dontSendNotification);

    octaveOffset = std::make_unique<UIComboBox> ("octaveOffset");
    addAndMakeVisible (*octaveOffset);
    octaveOffset->setBounds (theme.scaleRectangle (layout.get ("octave-offset")));
    octaveOffset->setLookAndFeel (&potLookAndFeel);
    octaveOffset->setLayoutSize (60, 20);
    // An item's id is its offset plus 3, so -1, 0 and +1 become 2, 3 and 4.
    octaveOffset->addItem ("-1", 2);
    octaveOffset->addItem ("0 (default)", 3);
    octaveOffset->addItem ("+1", 4);
    octaveOffset->setSelectedId (3, juce::dontSendNotification);

    auto& state = processor.getStateTree();
    // JUCE registers listeners with the ValueTree object, not with the data it shares, so the
    // destructor has to remove this one through the same getStateTree() reference.
    state.addListener (this);

    auto* undo = processor.getUndoManager();
    attachments.push_back (std::make_unique<ComboBoxAttachment> (state, *swingInterval, StateIds::swingResolution, undo));
    attachments.push_back (std::make_unique<ComboBoxAttachment> (state, *octaveOffset, StateIds::octaveOffset, undo));
    for (size_t i = 0; i < settingsPotEntries().size(); ++i)
        attachments.push_back (std::make_unique<SliderAttachment> (state, *pots[i], *settingsPotEntries()[i].property, undo));

    // Pairs pots 0 and 1, 2 and 3, up to 10 and 11. Only the pair 6 and 7 has names starting with
    // "swing" and so follows the swing interval.
    for (size_t i = 0; i + 1 < pots.size(); i += 2)
        installRangeRule (*pots[i], *pots[i + 1], juce::String (pots[i]->getName()).startsWith ("swing"));

    // A tree listener hears only later changes, so the values already stored are fetched once by
    // hand. The root goes first because the masks count from it, and notify is false so that
    // showing the page is not taken for an edit.
    applyRootNote (false);
    applyKeyPool (false, false);
    applyPitchRange();
    applySwingResolution (getSwingResolution());
    setStatusTexts();
    placeScaleKeys();

    initialised = true;
}

UITabSettings::~UITabSettings()
{
    // Has to come first: a property change arriving after this point would otherwise reach
    // controls that are being taken down.
    processor.getStateTree().removeListener (this);
    while (!attachments.empty())
        attachments.pop_back();
    // The look-and-feel belongs to the caller, so each control drops its pointer to it before
    // being destroyed.
    octaveOffset->setLookAndFeel (nullptr);
    swingInterval->setLookAndFeel (nullptr);
    octaveOffset.reset();
    swingInterval.reset();
    while (!pots.empty())
    {
        pots.back()->setLookAndFeel (nullptr);
        pots.pop_back();
    }
    scaleKeys.reset();
}

//==============================================================================
void UITabSettings::buildLayout()
{
    // Width and height are zero because placeScaleKeys uses only the origin of this entry.
    layout.set ("BOUNDS_SCALEKEYS_SET", 294, 70, 0, 0);
    for (const auto& entry : settingsPotEntries())
        layout.set (entry.layoutKey, entry.x, entry.y, 40, 40);
    layout.set ("BOUNDS_swing_fader_interval_SET", 294, 520, 180, 20);
    layout.set ("octave-offset", 294, 560, 90, 20);
}

void UITabSettings::placePot (UIPoti& pot, const juce::String& layoutKey)
{
    addAndMakeVisible (pot);
    if (&pot.getLookAndFeel() != static_cast<juce::LookAndFeel*> (&potLookAndFeel))
        pot.setLookAndFeel (&potLookAndFeel);
    pot.setBounds (theme.scaleRectangle (layout.get (layoutKey)));
    pot.setLayoutSize (40, 40);
}

void UITabSettings::placeScaleKeys()
{
    const auto origin = layout.get ("BOUNDS_SCALEKEYS_SET");
    const auto s = theme.getScale();
    scaleKeys->setTopLeftPosition ((int)std::floor ((float)origin.getX() * s), (int)std::floor ((float)origin.getY() * s));
}

// Only the key row is placed again here; pots and combo boxes keep the bounds the constructor gave
// them, so a changed layout entry for one of those has no effect on a resize.
void UITabSettings::resized()
{
    placeScaleKeys();
}

void UITabSettings::setStatusTexts()
{
    auto* handler = &statusBarHandler;
    scaleKeys->setStatusBarInfo ("set the key pool for pitch randomization.", handler);
    const std::array<const char*, 12> texts {
        "set the min value for octave randomization.",      "set the max value for octave randomization.",
        "set the min value for duration randomization.",    "set the max value for duration randomization.",
        "set the min value for velocity randomization.",    "set the max value for velocity randomization.",
        "set the min value for step swing randomization.",  "set the max value for step swing randomization.",
        "set the min value for divider randomization.",     "set the max value for divider randomization.",
        "set the min value for note-repeat randomization.", "set the max value for note-repeat randomization.",
    };
    for (size_t i = 0; i < pots.size(); ++i)
        pots[i]->setStatusBarInfo (texts[i], handler);
    swingInterval->setStatusBarInfo (
        "set the swing fader interval for this pattern [1=fine, 25=four step mode (0, 25, 50, 75)].", handler);
    octaveOffset->setStatusBarInfo ("set the octave offset for this pattern.", handler);
}

UIPoti* UITabSettings::findPot (const juce::String& name) const
{
    for (auto& pot : pots)
        if (pot->getName() == name)
            return pot.get();
    return nullptr;
}

UIComboBox* UITabSettings::findComboBox (const juce::String& name) const
{
    if (swingInterval != nullptr && swingInterval->getName() == name)
        return swingInterval.get();
    if (octaveOffset != nullptr && octaveOffset->getName() == name)
        return octaveOffset.get();
    return nullptr;
}

// The fallback counts only when the property is absent; a stored 0 is returned as 0.
int UITabSettings::readInt (const juce::Identifier& id, int fallback) const
{
    return (int)processor.getStateTree().getProperty (id, fallback);
}

//==============================================================================
// Ranges

void UITabSettings::installRangeRule (UIPoti& minPot, UIPoti& maxPot, bool swing)
{
    // The partner is set with an asynchronous notification: its attachment then stores
    // the pushed value, and its own rule runs in turn.
    auto step = [this, swing] { return swing ? (getSwingResolution() == 25 ? 25 : 1) : 1; };
    // A pair shown as the page is built stays as it is stored: opening the editor never
    // writes to the state.
    minPot.onValueChange = [&minPot, &maxPot, step]
    {
        // Equal ends count as crossed, so the partner lands one step beyond. With a duration
        // maximum of 40, moving the minimum to 60 sets the maximum to 61; the maximum's own rule
        // then finds 61 above 60 and the exchange stops. The step is worked out on each call, so a
        // new swing interval applies without installing the rule again.
        if (!Attachment::isShowingInitialValue() && minPot.getValue() >= maxPot.getValue())
            maxPot.setValue (minPot.getValue() + step(), juce::sendNotificationAsync);
    };
    maxPot.onValueChange = [&minPot, &maxPot, step]
    {
        // The mirror case. With a swing interval of 25 and a minimum of 50, moving the maximum
        // down to 25 sets the minimum to 25 - 25 = 0, the bottom of its range.
        if (!Attachment::isShowingInitialValue() && maxPot.getValue() <= minPot.getValue())
            minPot.setValue (maxPot.getValue() - step(), juce::sendNotificationAsync);
    };
}

int UITabSettings::getSwingResolution() const
{
    return readInt (StateIds::swingResolution, 1);
}

void UITabSettings::applySwingResolution (int interval)
{
    // Any interval other than 25 is treated as the fine step of 1.
    const auto s = interval == 25 ? 25 : 1;
    auto* minPot = findPot ("swingMinSettings");
    auto* maxPot = findPot ("swingMaxSettings");
    // At 25 the minimum can stand on 0, 25 or 50 and the maximum on 25, 50 or 75, which leaves
    // room for a push of one full step at either end. Both pots are used without a null check, so
    // their names must stay in settingsPotEntries.
    minPot->setRange (0.0, s == 25 ? 50.0 : 74.0, (double)s);
    maxPot->setRange ((double)s, 75.0, (double)s);
    // Shown snapped to the new steps; the stored values stay until the user moves a pot.
    minPot->updateValueDisplay();
    maxPot->updateValueDisplay();
}

//==============================================================================
// Key pool (masks count from the key row's root)

void UITabSettings::applyRootNote (bool notify)
{
    // Read before the root moves, so that the same mask can be handed back once the keys are laid
    // out around the new root.
    const auto selection = scaleKeys->getSelectedKeys();
    // In C++ the remainder of a negative number is not positive, so 12 is added to bring it into
    // 0..11: a root of -1 gives -1, then 11.
    scaleKeys->rootKey = ((readInt (StateIds::rootNote) % 12) + 12) % 12;
    scaleKeys->layoutKeys();
    scaleKeys->applyAvailableKeys (selection, notify);
}

void UITabSettings::applyKeyPool (bool scaleChanged, bool notify)
{
    scaleKeys->availableMask = readInt (StateIds::scaleNotes);
    // A new scale asks for all twelve keys instead of the stored pitchRange, since the old choice
    // was made for the previous scale's notes. The available mask must be set before this call.
    scaleKeys->applyAvailableKeys (scaleChanged ? allKeys : readInt (StateIds::pitchRange), notify);
}

void UITabSettings::applyPitchRange()
{
    scaleKeys->setSelectedKeys (readInt (StateIds::pitchRange), false);
}

void UITabSettings::onKeyPoolChanged (int mask)
{
    // While the page is built or a pattern loads, the keys only follow the tree.
    if (!initialised || processor.isLoadingPattern())
        return;

    // Leaving this page out of the notification keeps applyPitchRange from setting the key row
    // again in the middle of its own callback; other listeners still hear the change, and it can
    // be undone.
    processor.getStateTree().setPropertyExcludingListener (this, StateIds::pitchRange, mask,
                                                           processor.getUndoManager());
}

// Root, scale and pool changes pass notify as true, unlike the constructor, so a selection the key
// row reports in response is stored by onKeyPoolChanged, unless a pattern is loading.
void UITabSettings::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == StateIds::swingResolution)
        applySwingResolution ((int)tree.getProperty (property));
    else if (property == StateIds::scale)
        applyKeyPool (true, true);
    else if (property == StateIds::scaleNotes)
        applyKeyPool (false, true);
    else if (property == StateIds::pitchRange)
        applyPitchRange();
    else if (property == StateIds::highContrastMode)
    {
        highContrast = (bool)tree.getProperty (property);
        repaint();
    }
    else if (property == StateIds::rootNote)
        applyRootNote (true);
}

//==============================================================================
void UITabSettings::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    auto px = [s] (float v) { return (int)(v * s); };
    const auto w = getWidth();
    const auto h = getHeight();
    // Limited to the page height, so the title and footer bands stay inside a very low page.
    const auto band = juce::jmin (h, px (60.0f));

    g.setGradientFill (juce::ColourGradient::vertical (topColour, 0.0f, bottomColour, (float)h));
    g.fillAll();

    g.setColour (headerColour);
    g.setFont (theme.getFont ("THEME_FONT_DIALOGHEADER"));
    g.drawText ("pattern settings", juce::Rectangle<int> (0, 0, w, band), juce::Justification::centred, false);
    g.setFont (theme.getFont ("THEME_FONT_HEADER"));
    g.drawText ("settings from this area apply only to the current pattern", juce::Rectangle<int> (0, h - band, w, band),
                juce::Justification::centred, false);

    g.setColour (highContrast ? labelContrastColour : labelColour);
    struct Row
    {
        const char* text;
        int y, height;
    };
    std::vector<Row> rows;
    rows.push_back ({ "random. note range:", px (70.0f), px (60.0f) });
    // At scale 1 this is 26 + 120 = 146, so the octave label spans 146 to 206 and is centred on
    // 176, the middle of its pots at 156 with height 40. The pots' table advances by the same 60
    // per row; changing one spacing means changing the other.
    auto y = px (26.0f) + 2 * px (60.0f);
    for (const auto* text : { "random. octave range:", "random. duration range:", "random. velocity range:",
                              "random. swing range:", "random. divider range:", "random. note-repeat range:" })
    {
        rows.push_back ({ text, y, px (60.0f) });
        y += px (60.0f);
    }
    rows.push_back ({ "swing fader interval:", y, px (40.0f) });
    y += px (40.0f);
    rows.push_back ({ "pattern octave offset:", y, px (40.0f) });

    // Labels are right-aligned and end at 30 + 240 = 270, 20 units short of the min pots at 290.
    for (const auto& row : rows)
        g.drawText (row.text, juce::Rectangle<int> (px (30.0f), row.y, px (240.0f), row.height),
                    juce::Justification::centredRight, false);

    g.setFont (theme.getFont ("THEME_FONT_DEFAULT"));
    g.drawText ("min", juce::Rectangle<int> (px (290.0f), px (130.0f), px (40.0f), px (26.0f)),
                juce::Justification::centredTop, false);
    g.drawText ("max", juce::Rectangle<int> (px (350.0f), px (130.0f), px (40.0f), px (26.0f)),
                juce::Justification::centredTop, false);

    g.setColour (foundationColour);
    g.fillRect (0, 0, px (1.0f), h);
    g.fillRect (w - px (1.0f), 0, px (1.0f), h);
}
} // namespace varnix
