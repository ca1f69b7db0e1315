/*
 * Builds, wires and tears down the column of controls for one sequencer step. The constructor runs
 * in a fixed order: layout table, widgets, stored state, callbacks, then attachments that tie the
 * widgets to this step's properties in the processor's state tree. A property's name is a family
 * code plus the step number, so columns share one tree without clashing. The eight sections (on,
 * pitch, octave and five sub-tabs) are also gathered in a table of lanes, which lets loops treat
 * them alike. Value tags given to the widgets lead back to them through one lookup, and the
 * destructor cuts off callbacks before it lets go of attachments and widgets.
 */
#include "editor/steps/UIStep.h"

#include "editor/steps/StepProcessorAccess.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    // One text for the locks of all eight lanes; the lock-all button has its own.
    const char* const lockHelpText = "en-/disable lock for this value. if enabled, this value is prevented "
                                     "from beeing diced and keeps its value.";

    constexpr int placementNotResized = juce::RectanglePlacement::doNotResize; // 768: centred, not resized
} // namespace

// The two texts explain the same three modes and differ in the unit they name, semi-tones or
// half-note. setHelpTexts picks one by a flag from the processor's edition facts.
juce::String UIStep::transposeModeHelpText (bool standalone)
{
    if (standalone)
        return "set the note-repeat transpose mode. [off = no transpose, up = each repeated note will be "
               "transposed up "
               "a semi-tones respecting the current scale, down = same as up but transposing down]";
    return "set the note-repeat transpose mode. [off = no transpose, up = each repeated note will be "
           "transposed up a "
           "half-note regarding current scale, down = same as up but transposing down]";
}

juce::String UIStep::transposeOffsetHelpText (bool standalone)
{
    if (standalone)
        return "set the transpose note range in semi-tones for each repeated step.";
    return "set the transpose note range in half-notes for each repeated step.";
}

//==============================================================================
UIStep::UIStep (const juce::String& name, int stepIndexToUse, VarnixAudioProcessor& processorToUse,
                Theme& themeToUse, SkinDrawables& skinToUse, LookAndFeelUIFader& faderLookAndFeelToUse,
                LookAndFeelUIPoti& potLookAndFeelToUse, StatusBarHandler* statusBarHandlerToUse)
    : juce::Component (name), processor (processorToUse), state (processorToUse.getStateTree()),
      theme (&themeToUse), skin (&skinToUse), faderLookAndFeel (&faderLookAndFeelToUse),
      potLookAndFeel (&potLookAndFeelToUse), statusBarHandler (statusBarHandlerToUse),
      stepIndex (stepIndexToUse)
{
    // Both scales start from the theme's scale at this moment, before any widget gets its bounds.
    registrationScale = appliedScale = theme->getScale();
    sectionsMayExceedMaster = getAppSettings().stepLengthSectionMayExceedMaster.get();

    // Has to come before createWidgets, whose makers look up their rectangles by layout key.
    fillLayoutTable();

    foundationColour = theme->getColour ("backcolor-foundation");
    laneColour = theme->getColour ("backcolor-alternative");
    laneGradientColour = theme->getColour ("backcolor-alternative-gradient");
    laneDisabledColour = theme->getColour ("backcolor-alternative-disabled");
    numberColour = theme->getColour ("AUTOMATION_INDICATOR_COLOR_ON");

    createWidgets();
    // Must follow createWidgets. That method ends by assigning whole lane entries, so a section
    // length stored earlier would be overwritten, and the lamps and faders that the state is
    // applied to would not exist yet.
    readStateAtConstruction();

    updateProbabilityRange();
    updatePitchValue();
    updateMasterLength();
    setSwingResolution ((int)stateValue (StateIds::swingResolution));
    showTab ((int)stateValue (StateIds::tabStep));
    registerChildBounds();
    updateChordSelectorLook();
    setHelpTexts();
    // Connected before the chord selector is switched on further down, because that switch relies
    // on its onClick being in place.
    connectButtonCallbacks();
    updateMuteLook();
    updateFaderLockFlags();
    updateHeaderButtons();

    // Comes after the ranges are set. An attachment brings in the stored value, and a juce slider
    // clamps what it is given to its current range, so a wrong range at this point would change
    // the value shown.
    createAttachments();

    // A juce slider does not call valueChanged when it is set to the value it already has. A
    // stored octave of 0 equals the 0 from makeFader, for example, so each fader is told once by
    // hand. The on lane has no fader and is skipped.
    updateAllLanes();
    for (auto& lane : lanes)
        if (lane.fader != nullptr)
            lane.fader->valueChanged();

    // The stored chord step is one number for all columns, so only the column with that index
    // lights its selector. The notification makes juce run onClick as for a real click, and
    // chordSelectorClicked does the rest.
    if ((int)stateValue (StateIds::chordStep) == stepIndex)
        chordSelector->setToggleState (true, juce::sendNotification);

    updateTimerState();
    // Joined near the end, when the widgets, lanes and attachments exist, so a transport callback
    // cannot meet a half-built column. The destructor leaves the list again.
    processor.addHostTransportListener (this);

    // The editor gives the column its bounds; until then it has its design size.
    setSize (theme->scaleRectangle ({ 0, 0, 55, 674 }).getWidth(),
             theme->scaleRectangle ({ 0, 0, 55, 674 }).getHeight());
}

UIStep::~UIStep()
{
    if (auto* box = copyPopup.get())
        box->dismiss();

    // The timer, a pending asynchronous update, the host transport and the state tree can each
    // call into this object. All four are cut off first, while the widgets they might touch are
    // still there.
    SequencerTimer::stopTimer();
    cancelPendingUpdate();
    processor.removeHostTransportListener (this);
    state.removeListener (this);

    // Qualified to name the listener list of the button base class, the same list that
    // createWidgets joined with an equally qualified call.
    onMode->juce::Button::removeListener (this);
    onRnd->removeListener (this);
    onProb->removeListener (this);
    // Mirrors the listeners added by makeFader and makeRandomButton. The on lane has no fader and
    // fails the test, which is why onRnd is removed separately above.
    for (auto& lane : lanes)
        if (lane.fader != nullptr)
        {
            lane.fader->removeListener (this);
            lane.random->removeListener (this);
        }

    childBounds.clear();
    layout.clear();

    // The attachments were given references to the widgets, so they must go while the widgets are
    // alive. Popping from the back removes the last one made first, an order that clearing the
    // vector would not promise.
    while (!attachments.empty())
        attachments.pop_back();

    // The widgets go in the reverse order of their creation (the members' order).
    for (auto& fader : tabFaders)
        fader->setLookAndFeel (nullptr);
    // The look-and-feels were passed in by the creator of the column and are not owned here. The
    // seven faders from makeFader and the two pots from makePot took one, and each gives it back
    // before it is destroyed.
    pitchFader->setLookAndFeel (nullptr);
    octaveFader->setLookAndFeel (nullptr);
    onProb->setLookAndFeel (nullptr);
    transposeOffset->setLookAndFeel (nullptr);
}

// Family "1d" in the column of step 3 gives "1d3". The number is added without padding, so step 12
// gives "1d12".
juce::Identifier UIStep::stepId (const char* family) const
{
    // The pooled identifier of the family's member for this step: the same object the
    // processor's tables hold.
    return juce::Identifier (juce::String (family) + juce::String (stepIndex));
}

// A property that the tree lacks comes back as a void var, which casts to 0 or false. Callers in
// this class cast without checking, so a missing value reads as 0.
juce::var UIStep::stateValue (const juce::Identifier& id) const
{
    return state.getProperty (id);
}

// Makes the lamp of one lane. The accent is used at 70 percent opacity. With secondPosition the
// off colour at half opacity is passed as well, otherwise a transparent one; pitch, octave and
// note repeat ask for it. The last two colours stay transparent here, whereas the number indicator
// fills them with the mute accent.
std::unique_ptr<UIStepIndicator> UIStep::makeLaneLamp (const juce::String& name,
                                                       const juce::String& accentKey, bool secondPosition)
{
    const auto lit = theme->getColour ("AUTOMATION_INDICATOR_COLOR_ON");
    const auto off = theme->getColour ("AUTOMATION_INDICATOR_COLOR_OFF");
    const auto disabled = theme->getColour ("AUTOMATION_INDICATOR_COLOR_DISABLED");
    const auto gradient = theme->getColour ("AUTOMATION_INDICATOR_COLOR_ON_GRADIENT");
    const auto second = theme->getColour (accentKey).withAlpha (0.7f);
    const auto secondPos = secondPosition ? off.withAlpha (0.5f) : juce::Colour();
    const juce::Colour transparent;
    return std::make_unique<UIStepIndicator> (name, lit, off, disabled, gradient, second, secondPos,
                                              transparent, transparent);
}

// The label receives its rectangle twice, as the layout table has it and scaled for the current
// size. Both come from the same key, so they cannot disagree.
std::unique_ptr<UIValueLabel> UIStep::makeValueLabel (const juce::String& name, int formatMode,
                                                      const juce::String& layoutKey)
{
    auto label = std::make_unique<UIValueLabel> (name, theme, skin, formatMode, "THEME_FONT_SMALL");
    label->setColours ("VALUE_ALT_BACKCOLOR_ENABLED", "VALUE_ALT_BACKCOLOR_DISABLED",
                       "VALUE_ALT_FONTCOLOR_ENABLED", "VALUE_ALT_FONTCOLOR_DISABLED",
                       "VALUE_ALT_FONTCOLOR_CONTRAST");
    label->setLayoutBounds (getLayoutRectangle (layoutKey));
    label->setBounds (scaled (layoutKey));
    return label;
}

// Makes a fader in whole steps. The label may be null, as for pitch, but a label that is wanted
// must be made first because the fader takes it in its constructor. The tag says which step value
// the fader edits, and getControlForType finds the fader again by it.
std::unique_ptr<UIFader> UIStep::makeFader (const juce::String& name, const juce::String& thumbKey,
                                            UIValueLabel* label, const juce::String& layoutKey,
                                            double minimum, double maximum, int tag)
{
    // One stem names both thumb images: "slider_thumb_pitch" becomes "slider_thumb_pitch_enabled"
    // and "slider_thumb_pitch_disabled".
    auto fader = std::make_unique<UIFader> (name, thumbKey + "_enabled", thumbKey + "_disabled",
                                            juce::Rectangle<int> (0, 0, 24, 16), 24, 0, label);
    fader->setLookAndFeel (faderLookAndFeel);
    fader->setTrackColours (theme->getColour ("fader-trackcolor-enabled"),
                            theme->getColour ("fader-trackcolor-disabled"),
                            theme->getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED"),
                            theme->getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED"));
    fader->setLayoutBounds (getLayoutRectangle (layoutKey));
    fader->setRange (minimum, maximum, 1.0);
    // Shown until the attachment gives the stored value; no notification, so nothing takes
    // it for an edit (a deferred one would arrive after the stored value and overwrite it).
    fader->setValue (tag == stepValueDivider ? 1.0 : 0.0, juce::dontSendNotification);
    // The silent setValue above does not trigger valueChanged, so the display has to be refreshed
    // by hand.
    fader->updateValueDisplay();
    fader->enableDoubleClickReturn();
    fader->enableShiftMoveEditing();
    fader->addListener (this);
    fader->setTag (tag);
    fader->setBounds (scaled (layoutKey));
    return fader;
}

// The column listens in two ways: as a button listener, which the destructor removes, and as a
// mouse listener. The false means that mouse events of the button's own children are not passed
// on.
std::unique_ptr<UIImageButton> UIStep::makeRandomButton (const juce::String& name,
                                                         const juce::String& layoutKey, int tag)
{
    auto button = std::make_unique<UIImageButton> (name, *theme, *skin, getLayoutRectangle (layoutKey), true,
                                                   placementNotResized);
    button->setImages ("BUTTON_VALUERANDOMIZE_ENABLED", "BUTTON_VALUERANDOMIZE_DISABLED",
                       "BUTTON_VALUERANDOMIZE_ENABLED_SELECTED", "BUTTON_VALUERANDOMIZE_DISABLED_SELECTED");
    button->setBounds (scaled (layoutKey));
    button->setTag (tag);
    button->addListener (this);
    button->addMouseListener (this, false);
    // The button acts on the press itself and does not wait for the mouse to be released.
    button->setTriggeredOnMouseDown (true);
    return button;
}

// Unlike a random button, a lock gets a fixed square image area whatever its layout rectangle is,
// and the column does not join its button listeners; clicks arrive through onClick. The lock-all
// button is made here too, with the tag for no value.
std::unique_ptr<UIImageButton> UIStep::makeLockButton (const juce::String& name,
                                                       const juce::String& layoutKey, int tag)
{
    auto button = std::make_unique<UIImageButton> (
        name, *theme, *skin, juce::Rectangle<int> (0, 0, buttonImageSize, buttonImageSize), true,
        placementNotResized);
    button->setImages ("BUTTON_LOCK_OFF", "BUTTON_LOCK_OFF_DISABLED", "BUTTON_LOCK_ON",
                       "BUTTON_LOCK_ON_DISABLED");
    button->setBounds (scaled (layoutKey));
    button->setTriggeredOnMouseDown (true);
    button->setTag (tag);
    button->addMouseListener (this, false);
    return button;
}

// Sets neither range, start value nor listener, since the two pots differ in these. The caller
// must add them before createAttachments binds the pot to its stored value.
std::unique_ptr<UIPoti> UIStep::makePot (const juce::String& name, const juce::String& fill,
                                         const juce::String& fillDisabled, const juce::String& gradient,
                                         const juce::String& gradientDisabled, const juce::String& layoutKey,
                                         int tag)
{
    auto pot = std::make_unique<UIPoti> (name, theme, juce::String(), juce::String(), fill, fillDisabled,
                                         gradient, gradientDisabled, 2, 0, 0, true, "THEME_FONT_PROB_POTI");
    pot->setLookAndFeel (potLookAndFeel);
    pot->setLayoutSize (18, 18);
    pot->setBounds (scaled (layoutKey));
    pot->setTag (tag);
    return pot;
}

// Makes the child widgets and, at the end, the lane table that points at them, so nothing called
// from here may use the lanes. Children added later lie in front of earlier ones, which makes the
// order of the blocks part of the look.
void UIStep::createWidgets()
{
    const auto accent1 = theme->getColour ("ACCENTCOLOR_1_ENABLED").withAlpha (0.2f);
    const auto mute = theme->getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED");
    const juce::Colour transparent;
    numberIndicator = std::make_unique<UIStepIndicator> ("uiNumberIndicator", accent1, transparent,
                                                         transparent, accent1, transparent, transparent,
                                                         mute.withAlpha (0.2f), mute.withAlpha (0.4f));
    numberIndicator->setBounds (scaled ("BOUNDS_NUMBER_INDICATOR"));
    addAndMakeVisible (*numberIndicator);

    numberCaption = std::make_unique<UICaption> (
        "uiNumber", *theme, juce::String (stepIndex), juce::Justification::centred, "THEME_FONT_HEADER",
        "THEME_ROOTNOTE_BACKCOLOR_WHITE", "TEXTCOLOR_ENABLED", "TEXTCOLOR_CONTRAST");
    numberCaption->setUIState (false);
    numberCaption->setBounds (scaled ("BOUNDS_NUMBER"));
    numberCaption->addMouseListener (this, false);
    addAndMakeVisible (*numberCaption);

    playButton = std::make_unique<UIImageButton> (
        "uiPlay", *theme, *skin, juce::Rectangle<int> (0, 0, 12, 12), false, placementNotResized);
    playButton->setImages ("BUTTON_PLAY_OFF", "BUTTON_PLAY_OFF", "BUTTON_PLAY_ON", "BUTTON_PLAY_ON");
    playButton->setBounds (scaled ("PLAY"));
    playButton->addMouseListener (this, false);
    addAndMakeVisible (*playButton);

    // The lock-all button acts on the eight locks; its own image never stays switched.
    allLockButton = makeLockButton ("uiAllLock", "ALL_LOCK", stepValueNone);
    allLockButton->setClickingTogglesState (false);
    addAndMakeVisible (*allLockButton);

    // These three start hidden and let clicks through to what lies beneath. The on, pitch and
    // octave widgets are children of the column and not of these containers, so hiding a container
    // does not hide them.
    auto makeContainer = [this] (const char* name, const char* key)
    {
        auto c = std::make_unique<juce::Component> (name);
        c->setBounds (scaled (key));
        c->setInterceptsMouseClicks (false, false);
        addChildComponent (*c);
        return c;
    };
    onContainer = makeContainer ("uiOnContainer", "ON_COTAINER");
    pitchContainer = makeContainer ("uiPitchContainer", "PITCH_COTAINER");
    octaveContainer = makeContainer ("uiOctaveContainer", "OCTAVE_COTAINER");

    // On section.
    onIndicator = makeLaneLamp ("uiOnIndicator", "ACCENTCOLOR_1_ENABLED", false);
    onIndicator->setBounds (scaled ("BOUNDS_ON_INDICATOR"));
    addAndMakeVisible (*onIndicator);

    onMode = std::make_unique<UIStepMode> ("uiOn", *theme, *skin);
    onMode->setTriggeredOnMouseDown (true);
    onMode->setDrawableBounds (getLayoutRectangle ("BOUNDS_ON"));
    onMode->setBounds (scaled ("BOUNDS_ON"));
    onMode->setTag (stepValueMode);
    onMode->juce::Button::addListener (this);
    onMode->addMouseListener (this, false);
    addAndMakeVisible (*onMode);

    onLock = makeLockButton ("uiOnLock", "BOUNDS_ON_LOCK", stepValueOnLock);
    addAndMakeVisible (*onLock);
    onRnd = makeRandomButton ("uiOnRnd", "BOUNDS_ON_RND", stepValueOnRandom);
    addAndMakeVisible (*onRnd);

    onProb = makePot ("uiOnProb", "accentcolor-velocity-enabled", "accentcolor-velocity-disabled",
                      "ACCENTCOLOR_VELOCITY_GRADIENT_ENABLED", "ACCENTCOLOR_VELOCITY_GRADIENT_DISABLED",
                      "BOUNDS_ON_PROB", stepValueOnProbability);
    onProb->setValue (0.0, juce::dontSendNotification);
    onProb->setDoubleClickReturnEnabled (true);
    onProb->setDoubleClickReturnValue (0.0);
    onProb->addListener (this);
    addAndMakeVisible (*onProb);

    // Pitch section.
    pitchIndicator = makeLaneLamp ("uiPitchIndicator", "accentcolor-pitch-enabled", true);
    pitchIndicator->setBounds (scaled ("BOUNDS_PITCH_INDICATOR"));
    addAndMakeVisible (*pitchIndicator);
    // Has no label because a widget of its own shows the pitch. The range 0 to 11 is a start
    // value: readStateAtConstruction passes the stored scaleNotes value to updatePitchRange before
    // the attachment is made.
    pitchFader =
        makeFader ("uiPitchFader", "slider_thumb_pitch", nullptr, "BOUNDS_PITCH", 0.0, 11.0, stepValuePitch);
    addAndMakeVisible (*pitchFader);
    pitchRnd = makeRandomButton ("uiPitchRnd", "BOUNDS_PITCH_RND", stepValuePitchRandom);
    addAndMakeVisible (*pitchRnd);
    pitchLock = makeLockButton ("uiPitchLock", "BOUNDS_PITCH_LOCK", stepValuePitchLock);
    addAndMakeVisible (*pitchLock);
    pitchValue = std::make_unique<UIStepPitchValue> ("uiPitchValue", *theme);
    pitchValue->setBounds (scaled ("BOUNDS_PITCH_VAL"));
    addAndMakeVisible (*pitchValue);

    chordSelector =
        std::make_unique<UIBorderButton> ("uiChordEditorSelector", *theme, *skin, "THEME_FONT_DEFAULT", true);
    chordSelector->setBorderWidth (1.0f);
    chordSelector->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED",
                                        "THEME_CONTROL_BORDERCOLOR_DISABLED", "ACCENTCOLOR_1_ENABLED",
                                        "ACCENTCOLOR_1_DISABLED");
    chordSelector->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                            "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED_COLORED");
    chordSelector->setTexts ("chord", juce::String());
    // With a group id, a toggling juce button can be clicked on but not off. juce clears other
    // buttons of a group only among children of the same parent, and the parent here is this
    // column, so the group does not reach the selectors of other columns.
    chordSelector->setRadioGroupId (4);
    chordSelector->setBounds (scaled ("BOUNDS_PITCH_CHRD"));
    addAndMakeVisible (*chordSelector);

    // Octave section; the chord editor is made here but never becomes a child.
    octaveIndicator = makeLaneLamp ("uiOctaveIndicator", "accentcolor-octave-enabled", true);
    octaveIndicator->setBounds (scaled ("BOUNDS_OCTAVE_INDICATOR"));
    addAndMakeVisible (*octaveIndicator);
    chordEditor = std::make_unique<UIChordEditor> ("uiChordEditor", processor, *theme, *skin,
                                                   statusBarHandler, stepIndex);
    // Made before its fader, which takes the label as an argument and writes to it during
    // makeFader.
    octaveValue = makeValueLabel ("uiOctaveValue", 1, "BOUNDS_OCTAVE_VAL");
    octaveValue->enablePlusSign();
    octaveValue->setText ("0");
    addAndMakeVisible (*octaveValue);
    octaveFader = makeFader ("uiOctaveFader", "slider_thumb_octave", octaveValue.get(), "BOUNDS_OCTAVE", -2.0,
                             2.0, stepValueOctave);
    addAndMakeVisible (*octaveFader);
    octaveRnd = makeRandomButton ("uiOctaveRnd", "BOUNDS_OCTAVE_RND", stepValueOctaveRandom);
    addAndMakeVisible (*octaveRnd);
    octaveLock = makeLockButton ("uiOctaveLock", "BOUNDS_OCTAVE_LOCK", stepValueOctaveLock);
    addAndMakeVisible (*octaveLock);

    // The five containers share the same bounds and hold their widgets as children, so switching a
    // tab means showing one container and hiding the others. The constructor calls showTab with
    // the stored tab.
    for (int tab = 0; tab < 5; ++tab)
    {
        tabContainers[(size_t)tab] =
            std::make_unique<juce::Component> ("uiTabContainer" + juce::String (tab));
        tabContainers[(size_t)tab]->setBounds (scaled ("BOUNDS_TAB_CONTAINER"));
        addAndMakeVisible (*tabContainers[(size_t)tab]);
    }

    // The sub-tab sections: duration, velocity, swing, divider, note repeat.
    const struct
    {
        const char* name;   // component name stem
        const char* key;    // layout key stem
        const char* accent; // lamp accent
        const char* thumb;
        // The layout keys of the value labels do not end alike: "BOUNDS_DURATION_VAL" but
        // "BOUNDS_DIVIDER_VALUE".
        const char* valueKeySuffix;
        int format;
        double minimum, maximum;
        // The tag of the section's random button is this plus one, so in the enumeration each
        // random value must directly follow its fader value.
        int faderTag;
    } tabs[] = {
        { "Duration", "DURATION", "accentcolor-duration-enabled", "slider_thumb_duration", "_VAL", 1, 0, 100,
          stepValueDuration },
        { "Velocity", "VELOCITY", "accentcolor-velocity-enabled", "slider_thumb_velocity", "_VAL", 1, 0, 127,
          stepValueVelocity },
        { "Swing", "SWING", "accentcolor-swing-enabled", "slider_thumb_swing", "_VAL", 4, 0, 75,
          stepValueSwing },
        { "Divider", "DIVIDER", "accentcolor-divider-enabled", "slider_thumb_divider", "_VALUE", 1, 1, 4,
          stepValueDivider },
        { "NoteRepeat", "NOTEREPEAT", "accentcolor-pitch-enabled", "slider_thumb_pitch", "_VALUE", 1, 0, 7,
          stepValueNoteRepeat },
    };

    // The row index is also the tab number, the offset of the lock tag and the offset from
    // durationSection, so the rows must stay in this order. Row 2 yields "uiSwingFader", the lamp
    // key "BOUNDS_SWING_INDICATOR" and the tag stepValueDurationLock + 2.
    for (int i = 0; i < 5; ++i)
    {
        const auto& t = tabs[i];
        auto& container = *tabContainers[(size_t)i];
        const juce::String stem ("ui" + juce::String (t.name));
        const juce::String key ("BOUNDS_" + juce::String (t.key));

        tabIndicators[(size_t)i] = makeLaneLamp (stem + "Indicator", t.accent, i == 4);
        tabIndicators[(size_t)i]->setBounds (scaled (key + "_INDICATOR"));
        container.addAndMakeVisible (*tabIndicators[(size_t)i]);

        tabValues[(size_t)i] = makeValueLabel (stem + "Value", t.format, key + t.valueKeySuffix);
        if (i == 1)
            tabValues[(size_t)i]->setText ("127");
        container.addAndMakeVisible (*tabValues[(size_t)i]);

        tabFaders[(size_t)i] = makeFader (stem + "Fader", t.thumb, tabValues[(size_t)i].get(), key, t.minimum,
                                          t.maximum, t.faderTag);
        container.addAndMakeVisible (*tabFaders[(size_t)i]);

        tabRnds[(size_t)i] = makeRandomButton (stem + "Rnd", key + "_RND", t.faderTag + 1);
        container.addAndMakeVisible (*tabRnds[(size_t)i]);

        // Lock tags follow one another without gaps, while fader and random tags alternate.
        // getControlForType depends on both patterns.
        tabLocks[(size_t)i] = makeLockButton (stem + "Lock", key + "_LOCK", stepValueDurationLock + i);
        container.addAndMakeVisible (*tabLocks[(size_t)i]);

        // Double-clicking the duration or velocity fader returns it to a default from the
        // application settings, read here when the column is built.
        if (i == 0)
            tabFaders[0]->setDoubleClickReturnValue ((double)getAppSettings().durationDefault.get());
        if (i == 1)
            tabFaders[1]->setDoubleClickReturnValue ((double)getAppSettings().velocityDefault.get());
        // In juce's velocity mode the speed of a drag decides how far the value moves, not just
        // the distance.
        if (i == 2)
            tabFaders[2]->setVelocityBasedMode (true);
    }

    auto& noteRepeatTab = *tabContainers[4];
    transposeMode = std::make_unique<UITransposeMode> ("uiNoteRepeatTransposeMode", *theme, *skin,
                                                       getLayoutRectangle ("BOUNDS_NOTEREPEAT_TRANSPOSE"));
    transposeMode->setBounds (scaled ("BOUNDS_NOTEREPEAT_TRANSPOSE"));
    transposeMode->setTag (stepValueTransposeMode);
    noteRepeatTab.addAndMakeVisible (*transposeMode);

    transposeStart = std::make_unique<UITransposeStart> ("uiNoteRepeatTransposeMode", *theme, *skin, 2);
    transposeStart->setBounds (scaled ("BOUNDS_NOTEREPEAT_TRANSPOSE_START"));
    noteRepeatTab.addAndMakeVisible (*transposeStart);

    // Carries the tag for no value, so getControlForType cannot find this pot.
    transposeOffset =
        makePot ("uiNoteRepeatTransposeOffset", "ACCENTCOLOR_8_ENABLED", "ACCENTCOLOR_8_DISABLED",
                 "ACCENTCOLOR_8_ENABLED_GRADIENT", "ACCENTCOLOR_8_DISABLED_GRADIENT",
                 "BOUNDS_NOTEREPEAT_TRANSPOSE_OFFSET", stepValueNone);
    transposeOffset->setRange (1.0, 5.0, 1.0);
    transposeOffset->setValue (1.0, juce::dontSendNotification);
    transposeOffset->setDoubleClickReturnEnabled (true);
    transposeOffset->setDoubleClickReturnValue (1.0);
    noteRepeatTab.addAndMakeVisible (*transposeOffset);

    // The lanes in section order, for the code that treats them alike.
    lanes[onSection] = { onIndicator.get(), nullptr, onRnd.get(), onLock.get(), nullptr, stepId ("2m") };
    lanes[pitchSection] = { pitchIndicator.get(), pitchFader.get(), pitchRnd.get(),
                            pitchLock.get(),      nullptr,          stepId ("2n") };
    lanes[octaveSection] = { octaveIndicator.get(), octaveFader.get(), octaveRnd.get(),
                             octaveLock.get(),      octaveValue.get(), stepId ("2o") };
    // The lock property of each tab, in tab order. These families must match the ones
    // createAttachments binds to the same lock buttons.
    const char* tabLockFamilies[] = { "2p", "2q", "2r", "2s", "2t" };
    for (int i = 0; i < 5; ++i)
        lanes[(size_t)(durationSection + i)] = {
            tabIndicators[(size_t)i].get(), tabFaders[(size_t)i].get(), tabRnds[(size_t)i].get(),
            tabLocks[(size_t)i].get(),      tabValues[(size_t)i].get(), stepId (tabLockFamilies[i])
        };
}

void UIStep::readStateAtConstruction()
{
    // From here on changes of the tree reach the column, so the widgets and lanes have to be
    // complete by now.
    state.addListener (this);

    masterLength = (int)stateValue (StateIds::stepLength);
    // Indexed by section number, so the order must be that of the lanes: on, pitch, octave,
    // duration, velocity, swing, divider, note repeat.
    const juce::Identifier* lengths[] = { &StateIds::stepLengthOn,       &StateIds::stepLengthPitch,
                                          &StateIds::stepLengthOctave,   &StateIds::stepLengthDuration,
                                          &StateIds::stepLengthVelocity, &StateIds::stepLengthSwing,
                                          &StateIds::stepLengthDivider,  &StateIds::stepLengthNoteRepeat };
    for (int s = 0; s < sectionCount; ++s)
        lanes[(size_t)s].length = (int)stateValue (*lengths[s]);

    updatePitchRange ((int)stateValue (StateIds::scaleNotes));
    swingOn = (bool)stateValue (StateIds::swingOn);
    updateLane (swingSection);
    probabilityMode = (int)stateValue (StateIds::stepOnProbMode);
}

// Binds 28 controls, each to one property of this step, and gives them all the processor's undo
// manager. In the column of step 5 the pitch fader is bound to "1d5". The attachments are kept in
// the order made, which the destructor reverses.
void UIStep::createAttachments()
{
    auto* undo = processor.getUndoManager();
    attachments.push_back (std::make_unique<StepModeAttachment> (state, *onMode, stepId ("1b"), undo));

    // A section's random family comes right after its value family, as with "1d" and "1e" for
    // pitch or "2g" and "2h" for note repeat. "1f" does not appear because it holds the chord
    // slots, which the chord editor writes. The locks run from "2m" to "2t" in section order.
    const struct
    {
        juce::Button* random;
        const char* randomFamily;
        juce::Button* lock;
        const char* lockFamily;
    } buttons[] = {
        { onRnd.get(), "1c", onLock.get(), "2m" },
        { pitchRnd.get(), "1e", pitchLock.get(), "2n" },
        { octaveRnd.get(), "1h", octaveLock.get(), "2o" },
        { tabRnds[0].get(), "1j", tabLocks[0].get(), "2p" },
        { tabRnds[1].get(), "1l", tabLocks[1].get(), "2q" },
        { tabRnds[2].get(), "1n", tabLocks[2].get(), "2r" },
        { tabRnds[3].get(), "1p", tabLocks[3].get(), "2s" },
        { tabRnds[4].get(), "2h", tabLocks[4].get(), "2t" },
    };
    for (const auto& b : buttons)
    {
        attachments.push_back (
            std::make_unique<ButtonAttachment> (state, *b.random, stepId (b.randomFamily), undo));
        attachments.push_back (
            std::make_unique<ButtonAttachment> (state, *b.lock, stepId (b.lockFamily), undo));
    }

    attachments.push_back (std::make_unique<SliderAttachment> (state, *onProb, stepId ("2i"), undo));

    const struct
    {
        juce::Slider* fader;
        const char* family;
    } faders[] = { { pitchFader.get(), "1d" },   { octaveFader.get(), "1g" },  { tabFaders[0].get(), "1i" },
                   { tabFaders[1].get(), "1k" }, { tabFaders[2].get(), "1m" }, { tabFaders[3].get(), "1o" },
                   { tabFaders[4].get(), "2g" } };
    for (const auto& f : faders)
        attachments.push_back (std::make_unique<SliderAttachment> (state, *f.fader, stepId (f.family), undo));

    attachments.push_back (std::make_unique<SliderAttachment> (state, *transposeOffset, stepId ("2l"), undo));
    attachments.push_back (
        std::make_unique<TransposeModeAttachment> (state, *transposeMode, stepId ("2j"), undo));
    attachments.push_back (
        std::make_unique<TransposeStartAttachment> (state, *transposeStart, stepId ("2k"), undo));
}

void UIStep::setHelpTexts()
{
    // Despite its name, this says which wording the edition wants, semi-tones or half-notes.
    const auto standalone = processor.getEditionFacts().helpTextsSaySemitones;
    auto* h = statusBarHandler;

    playButton->setStatusBarInfo ("play / preview this step.", h);
    allLockButton->setStatusBarInfo ("lock / unlock all values of this step.", h);
    onMode->setStatusBarInfo (
        "step mode [on=step is played, con=connects this step to its previous one, off=step is "
        "played without note output].",
        h);
    onRnd->setStatusBarInfo ("randomizes between the available step modes [on/connect/off].", h);
    pitchFader->setStatusBarInfo (
        "set the pitch for this step (use right mouse button to set all pitch values. press "
        "+ hold shift to activate on the fly selection mode).",
        h);
    pitchRnd->setStatusBarInfo ("activates pitch randomization for this step.", h);
    octaveFader->setStatusBarInfo (
        "set the octave for this step  (use right mouse button to set all octave values. "
        "press + hold shift to activate on the fly selection mode).",
        h);
    octaveRnd->setStatusBarInfo ("activates octave randomization for this step.", h);
    tabFaders[0]->setStatusBarInfo (
        "set the duration for this step (use right mouse button to set all duration "
        "values. press + hold shift to activate on the fly selection mode).",
        h);
    tabRnds[0]->setStatusBarInfo ("activates duration randomization for this step.", h);
    tabFaders[1]->setStatusBarInfo (
        "set the velocity for this step (use right mouse button to set all velocity "
        "values. press + hold shift to activate on the fly selection mode).",
        h);
    tabRnds[1]->setStatusBarInfo ("activates velocity randomization for this step.", h);
    tabFaders[2]->setStatusBarInfo (
        "set the individual swing (note offset) for this step (use right mouse button to "
        "set all step swing values. press + hold shift to activate on the fly selection "
        "mode).",
        h);
    tabRnds[2]->setStatusBarInfo ("activates step swing randomization for this step.", h);
    tabFaders[3]->setStatusBarInfo (
        "values greater 1 divides the note of this step into n parts (use right mouse "
        "button to set all divider values. press + hold shift to activate on the fly "
        "selection mode).",
        h);
    tabRnds[3]->setStatusBarInfo ("activates divider randomization for this step.", h);
    tabFaders[4]->setStatusBarInfo (
        "values greater 0 repeat the current note (use right mouse button to set all "
        "note-repeat values. press + hold shift to activate on the fly selection mode).",
        h);
    tabRnds[4]->setStatusBarInfo ("activates value randomization for this step.", h);
    transposeMode->setStatusBarInfo (transposeModeHelpText (standalone), h);
    transposeStart->setStatusBarInfo ("set the step count, after transpose kicks in.", h);
    transposeOffset->setStatusBarInfo (transposeOffsetHelpText (standalone), h);
    chordSelector->setStatusBarInfo ("shows the corresponding chord editor for this step.", h);
    for (auto& lane : lanes)
        lane.lock->setStatusBarInfo (lockHelpText, h);
}

void UIStep::connectButtonCallbacks()
{
    onRnd->onClick = [this] { updateLane (onSection); };
    // The section number is captured by value, because the loop variable is gone by the time a
    // click arrives.
    for (int s = pitchSection; s < sectionCount; ++s)
        lanes[(size_t)s].random->onClick = [this, s] { updateLane (s); };

    onMode->onValueChange = [this] { updateStepModeControls(); };
    transposeMode->onValueChange = [this] { updateTransposeControls(); };

    // juce flips a toggling button before it runs onClick, so copyLockToAllSteps already finds the
    // new state on the lock.
    for (int s = 0; s < sectionCount; ++s)
        lanes[(size_t)s].lock->onClick = [this, s] { copyLockToAllSteps (s); };

    // This button does not toggle, so a click has no effect of its own beyond this call.
    allLockButton->onClick = [this] { toggleAllLocks(); };
    chordSelector->onClick = [this] { chordSelectorClicked(); };
}

// Turns a value tag back into the widget that edits it. The column keeps ownership. Null is
// returned for the tag of no value and for tags that have no entry, so callers must check.
juce::Component* UIStep::getControlForType (int type) const
{
    switch (type)
    {
    case stepValueMode:
        return onMode.get();
    case stepValueOnRandom:
        return onRnd.get();
    case stepValuePitch:
        return pitchFader.get();
    case stepValuePitchRandom:
        return pitchRnd.get();
    case stepValueOctave:
        return octaveFader.get();
    case stepValueOctaveRandom:
        return octaveRnd.get();
    case stepValueDuration:
    case stepValueVelocity:
    case stepValueSwing:
    case stepValueDivider:
    case stepValueNoteRepeat:
        // Fader and random tags alternate from stepValueDuration on, so half the distance is the
        // tab number: velocity is 2 away and gives tab 1, note repeat is 8 away and gives tab 4.
        return tabFaders[(size_t)((type - stepValueDuration) / 2)].get();
    case stepValueDurationRandom:
    case stepValueVelocityRandom:
    case stepValueSwingRandom:
    case stepValueDividerRandom:
    case stepValueNoteRepeatRandom:
        // The same halving, counted from the duration's random tag, so that the distance is again
        // even.
        return tabRnds[(size_t)((type - stepValueDurationRandom) / 2)].get();
    case stepValueTransposeMode:
        return transposeMode.get();
    case stepValueOnProbability:
        return onProb.get();
    default:
        break;
    }

    // The lock tags run in section order, which makes the distance from the first one the lane
    // index. The bounds test keeps other tags from reading outside the lanes.
    if (type >= stepValueOnLock && type <= stepValueNoteRepeatLock)
        return lanes[(size_t)(type - stepValueOnLock)].lock;

    return nullptr;
}

// Numbers 0 to 3 mean the header and the on, pitch and octave lanes. Any other number, even a
// negative one, gives the flag of the tab lane, which the five sub-tabs share.
bool UIStep::getHoverFlag (int which) const noexcept
{
    switch (which)
    {
    case 0:
        return hoverHeader;
    case 1:
        return hoverOnLane;
    case 2:
        return hoverPitchLane;
    case 3:
        return hoverOctaveLane;
    default:
        return hoverTabLane;
    }
}
} // namespace varnix
