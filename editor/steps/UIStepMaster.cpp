/*
 * Builds the column of master controls for the sequencer's eight sections and turns their clicks
 * and drags into changes of the state tree. On, pitch and octave sit directly on this component;
 * the later sections sit on stacked pages, one shown at a time. Attachments tie pots and mode
 * buttons to the tree, tool clicks pass through runTool to mastertools, and copy clicks open a
 * popup whose choice is applied when its callback runs. Tree changes return through
 * valueTreePropertyChanged, which switches the page and narrows the pots. Pages must exist before
 * their sections, and pot ranges must be set before the attachments.
 */
#include "editor/steps/UIStepMaster.h"

#include "editor/steps/MidiExportDrag.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    using mastertools::SectionOperation;

    // Draw the image unscaled and centred in the button.
    constexpr int imagePlacement = juce::RectanglePlacement::doNotResize;

    // These tables are indexed by section number, as are the property lists further down, so a new
    // or moved section has to change in the same place in each of them.
    const char* const sectionWords[UIStepMaster::sectionCount] = { "on",       "pitch",     "octave",
                                                                   "duration", "velocity",  "swing",
                                                                   "divider",  "noteRepeat" };
    const char* const sectionSuffixes[UIStepMaster::sectionCount] = { "On",       "Pitch",     "Octave",
                                                                      "Duration", "Velocity",  "Swing",
                                                                      "Divider",  "NoteRepeat" };
    // Indexed by tool number. The first four entries also serve the whole-pattern row, which has
    // no plus and minus, so those two must stay at the end.
    const char* const toolSuffixes[UIStepMaster::toolCount] = {
        "Rnd", "Def", "Left", "Right", "Plus", "Minus"
    };
    const char* const toolStems[UIStepMaster::toolCount] = { "BUTTON_RANDOMIZE", "BUTTON_DEFAULT",
                                                             "BUTTON_LEFT",      "BUTTON_RIGHT",
                                                             "BUTTON_UP",        "BUTTON_DOWN" };

    // Copy captions by section code - 1; the whole pattern's is " 'all sections'".
    const char* const copyCaptions[UIStepMaster::sectionCount] = { "'on'",       "'pitch'",      "'octave'",
                                                                   "'duration'", "'velocity'",   "'swing'",
                                                                   "'divider'",  "'note repeat'" };

    // Holds theme keys, not colours; createSection passes them to the pot in this order.
    struct PotColours
    {
        const char *fill, *fillDisabled, *gradient, *gradientDisabled;
    };

    const PotColours potColours[UIStepMaster::sectionCount] = {
        { "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED", "ACCENTCOLOR_1_ENABLED_GRADIENT",
          "ACCENTCOLOR_1_DISABLED_GRADIENT" },
        { "accentcolor-pitch-enabled", "accentcolor-pitch-disabled", "ACCENTCOLOR_PITCH_GRADIENT_ENABLED",
          "ACCENTCOLOR_PITCH_GRADIENT_DISABLED" },
        { "accentcolor-octave-enabled", "accentcolor-octave-disabled", "ACCENTCOLOR_OCTAVE_GRADIENT_ENABLED",
          "ACCENTCOLOR_OCTAVE_GRADIENT_DISABLED" },
        { "accentcolor-duration-enabled", "accentcolor-duration-disabled",
          "ACCENTCOLOR_DURATION_GRADIENT_ENABLED", "ACCENTCOLOR_DURATION_GRADIENT_DISABLED" },
        { "accentcolor-velocity-enabled", "accentcolor-velocity-disabled",
          "ACCENTCOLOR_VELOCITY_GRADIENT_ENABLED", "ACCENTCOLOR_VELOCITY_GRADIENT_DISABLED" },
        { "accentcolor-swing-enabled", "accentcolor-swing-disabled", "ACCENTCOLOR_SWING_GRADIENT_ENABLED",
          "ACCENTCOLOR_SWING_GRADIENT_DISABLED" },
        { "accentcolor-divider-enabled", "accentcolor-divider-disabled",
          "ACCENTCOLOR_DIVIDER_GRADIENT_ENABLED", "ACCENTCOLOR_DIVIDER_GRADIENT_DISABLED" },
        // Note repeat shares the pitch colours.
        { "accentcolor-pitch-enabled", "accentcolor-pitch-disabled", "ACCENTCOLOR_PITCH_GRADIENT_ENABLED",
          "ACCENTCOLOR_PITCH_GRADIENT_DISABLED" },
    };

    juce::String toolId (int section, int tool)
    {
        // The on section's four tools share the whole-pattern tools' ids; the row tells
        // them apart by object.
        if (section == UIStepMaster::Section::on)
            return juce::String ("all") + toolSuffixes[tool];
        // Section 1 with tool 0 gives "pitchRnd", while the on section with the same tool gives
        // "allRnd".
        return juce::String (sectionWords[section]) + toolSuffixes[tool];
    }
} // namespace

//==============================================================================
const juce::Identifier& UIStepMaster::stepLengthProperty (int section)
{
    // Built on first use and holds addresses, so callers get a reference to the shared identifier
    // itself. The clamp makes a negative section read as the first one and a too large one as the
    // last, never outside the array.
    static const juce::Identifier* ids[sectionCount] = {
        &StateIds::stepLengthOn,       &StateIds::stepLengthPitch,     &StateIds::stepLengthOctave,
        &StateIds::stepLengthDuration, &StateIds::stepLengthVelocity,  &StateIds::stepLengthSwing,
        &StateIds::stepLengthDivider,  &StateIds::stepLengthNoteRepeat
    };
    return *ids[juce::jlimit (0, sectionCount - 1, section)];
}

const juce::Identifier& UIStepMaster::playModeProperty (int section)
{
    // Same section order and clamping as stepLengthProperty; setAllPlayModes and the attachments
    // walk it by index.
    static const juce::Identifier* ids[sectionCount] = {
        &StateIds::playModeOn,       &StateIds::playModePitch,     &StateIds::playModeOctave,
        &StateIds::playModeDuration, &StateIds::playModeVelocity,  &StateIds::playModeSwing,
        &StateIds::playModeDivider,  &StateIds::playModeNoteRepeat
    };
    return *ids[juce::jlimit (0, sectionCount - 1, section)];
}

const juce::Identifier& UIStepMaster::resetModeProperty (int section)
{
    // Same section order and clamping as stepLengthProperty; setAllResetModes and the attachments
    // walk it by index.
    static const juce::Identifier* ids[sectionCount] = {
        &StateIds::resetModeOn,       &StateIds::resetModePitch,     &StateIds::resetModeOctave,
        &StateIds::resetModeDuration, &StateIds::resetModeVelocity,  &StateIds::resetModeSwing,
        &StateIds::resetModeDivider,  &StateIds::resetModeNoteRepeat
    };
    return *ids[juce::jlimit (0, sectionCount - 1, section)];
}

juce::String UIStepMaster::playModeHelpText (Theme& theme)
{
    // The colour words come from the theme, so the help text names what the current theme holds
    // for each mode.
    return "activate random step play order [grey=off, " + theme.getValue ("ACCENTCOLOR_4_TEXT") +
           "=mode 1 (identical consecutive steps possible), " + theme.getValue ("ACCENTCOLOR_6_TEXT") +
           "=mode 2 (avoids identical consecutive steps)].";
}

juce::String UIStepMaster::resetModeHelpText (Theme& theme)
{
    return "activate retrigger mode [grey=off, " + theme.getValue ("ACCENTCOLOR_1_TEXT") +
           "=bar (retriggers the sequence on every bar change), " + theme.getValue ("ACCENTCOLOR_2_TEXT") +
           "=pattern (retriggers the sequence on every pattern change)].";
}

//==============================================================================
UIStepMaster::UIStepMaster (const juce::String& componentId, Theme& themeToUse, SkinDrawables& skinToUse,
                            VarnixAudioProcessor& processorToUse, LookAndFeelUIPoti& lookAndFeelToUse,
                            StatusBarHandler* handler)
    : theme (themeToUse), skin (skinToUse), processor (processorToUse), state (processorToUse.getStateTree()),
      lookAndFeel (lookAndFeelToUse), statusBarHandler (handler)
{
    setName (componentId);
    setComponentID (componentId);

    // 1. Colour and measures.
    foundationColour = theme.getColour ("backcolor-foundation");
    // These measures must be set before the first control is placed, since the placing code below
    // and in createSection reads them.
    scaledButton = S (buttonSize);
    xl = S (9);
    // xm is the column of the mode buttons, x0 to x3 are the four tool columns, unscaled at 83,
    // 103, 123 and 143. The offset and the step are scaled and cut to whole pixels separately, so
    // the tool columns stay equally spaced at any scale.
    xm = S (54);
    x0 = S (83);
    x1 = S (83) + S (20);
    x2 = S (83) + 2 * S (20);
    x3 = S (83) + 3 * S (20);
    rowStep = S (20);

    // 2. The export drag source.
    exportButton = std::make_unique<UIImageButton> (
        "uiExport", theme, skin, juce::Rectangle<int> (0, 0, 22, 18), false, imagePlacement);
    exportButton->setComponentID ("uiExport");
    exportButton->setImages ("BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON", "BUTTON_EXPORT_ON");
    // Brings the button's mouse events to this class's mouseDown, mouseDrag and mouseUp, which
    // tell the sources apart by eventComponent.
    exportButton->addMouseListener (this, false);
    place (*this, *exportButton, { xl, S (6), S (22), S (18) });

    // 3. The top row, then the sections; the pages come between octave and duration.
    const int topXs[4] = { x0, x1, x2, x3 };
    for (int tool = 0; tool < 4; ++tool)
    {
        allTools[(size_t)tool] = makeToolButton (juce::String ("all") + toolSuffixes[tool], toolStems[tool]);
        place (*this, *allTools[(size_t)tool], { topXs[tool], S (6), scaledButton, scaledButton });
    }

    copyAllButton = makeToolButton ("uiCopyAll", "BUTTON_COPY");
    place (*this, *copyAllButton, { xm, S (6), scaledButton, scaledButton });

    for (int section = 0; section < sectionCount; ++section)
    {
        // The pages have to exist before the first section that lives on one, because parentOf
        // dereferences the page when createSection asks for its parent.
        if (section == Section::duration)
        {
            const auto s = theme.getScale();
            for (int i = 0; i < (int)pages.size(); ++i)
            {
                auto& page = pages[(size_t)i];
                page = std::make_unique<juce::Component> ("uiTabContainer" + juce::String (i));
                page->setComponentID ("uiTabContainer" + juce::String (i));
                // The page itself lets clicks through and only its children take them, so its
                // empty areas do not block what lies beneath.
                page->setInterceptsMouseClicks (false, true);
                place (*this, *page, { 0, (int)(509.0f * s), (int)(163.0f * s), (int)(167.0f * s) });
            }
        }

        createSection (section);

        if (section == Section::on)
        {
            probMode = std::make_unique<UIStepOnProbMode> ("uiProbModeOn", theme, skin);
            probMode->setComponentID ("uiProbModeOn");
            // Fills the place of plus and minus, which the on section lacks: it starts at x2 in
            // the second row and ends at the right edge of the x3 column.
            place (*this, *probMode, { x2, S (32) + rowStep, scaledButton + S (20), scaledButton });
        }
    }

    auto& noteRepeatPage = *pages[4];
    // Same top offset as createSection uses on a page. The section's own controls take the first
    // two rows, so the caption goes in the third row and the box in the fourth, unscaled at y 51
    // and 71.
    const auto pageY = (int)(11.0f * theme.getScale());
    stepModeCaption = std::make_unique<UICaption> ("uiNoteRepeatStepModeCaption", theme, "step mode",
                                                   juce::Justification::left | juce::Justification::bottom,
                                                   "THEME_FONT_DEFAULT_CAPTION", "fontcolor-main-enabled",
                                                   "fontcolor-main-disabled", "TEXTCOLOR_CONTRAST");
    stepModeCaption->setComponentID ("uiNoteRepeatStepModeCaption");
    place (noteRepeatPage, *stepModeCaption, { x0, pageY + 2 * S (20), S (74), S (16) });

    stepModeBox = std::make_unique<UIComboBox> ("uiNoteRepeatStepMode");
    stepModeBox->setComponentID ("uiNoteRepeatStepMode");
    stepModeBox->setLookAndFeel (&lookAndFeel);
    stepModeBox->setLayoutSize (74, 18);
    // Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected".
    stepModeBox->addItem ("advance", 1);
    stepModeBox->addItem ("hold", 2);
    place (noteRepeatPage, *stepModeBox, { x0, pageY + 3 * S (20), S (74), S (18) });

    // 4. The pots follow the master step length.
    applyMasterStepLength ((int)processor.getStateProperty (StateIds::stepLength));

    // 5. Bindings; each takes the tree's value at once.
    createAttachments();

    // 6. The selected sub-tab's page.
    showSectionPage (getStepTab());
    // Sets the starting value; later changes of the high contrast property arrive through
    // valueTreePropertyChanged.
    stepModeCaption->alternate = (bool)processor.getStateProperty (StateIds::highContrastMode);

    // 7. Help texts, then the tools.
    setHelpTexts();
    connectToolActions();

    // 8. Listeners.
    Clipboard::addListener (this);
    // Registered last, since the callback uses the pages, the pots and the caption without
    // checking them for null.
    state.addListener (this);
}

UIStepMaster::~UIStepMaster()
{
    // The popup's content holds a pointer to copySelection, a member of this object, so the box is
    // dismissed before anything else goes.
    if (auto* box = copyPopup.get())
        box->dismiss();

    // From here on no tree change can reach valueTreePropertyChanged, which would touch controls
    // that are about to be destroyed.
    state.removeListener (this);
    Clipboard::removeListener (this);

    // Each attachment goes before its control, the pages last.
    probModeAttachment.reset();
    stepModeAttachment.reset();
    for (auto& a : potAttachments)
        a.reset();
    for (auto& a : resetModeAttachments)
        a.reset();
    for (auto& a : playModeAttachments)
        a.reset();

    // The look and feel is borrowed by reference from the creator, so the pots and the box let go
    // of it before they are destroyed.
    for (auto& section : sections)
        if (section.pot != nullptr)
            section.pot->setLookAndFeel (nullptr);
    if (stepModeBox != nullptr)
        stepModeBox->setLookAndFeel (nullptr);

    exportButton.reset();
    for (auto& tool : allTools)
        tool.reset();
    copyAllButton.reset();
    for (auto& section : sections)
    {
        for (auto& tool : section.tools)
            tool.reset();
        section.copy.reset();
        section.pot.reset();
        section.playMode.reset();
        section.resetMode.reset();
    }
    probMode.reset();
    stepModeCaption.reset();
    stepModeBox.reset();

    // A page does not own the controls added to it; the members reset above do. Those controls
    // leave while their parent still exists.
    for (auto& page : pages)
        page.reset();
}

int UIStepMaster::S (int n) const noexcept
{
    // The cast drops the fraction, so a scaled measure is never rounded up.
    return (int)theme.scaleValue (n);
}

// Bounds are in the parent's coordinates and already scaled. The parent takes no ownership; the
// caller's member keeps the child alive.
void UIStepMaster::place (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds)
{
    child.setVisible (true);
    parent.addAndMakeVisible (child);
    child.setBounds (bounds);
}

// A negative page number means that the section lies directly on this component. Otherwise the
// page must already have been created.
juce::Component& UIStepMaster::parentOf (int section)
{
    const auto page = pageOf (section);
    return page < 0 ? static_cast<juce::Component&> (*this) : *pages[(size_t)page];
}

// The stem grows into four image names: "BUTTON_COPY" asks the skin for BUTTON_COPY_ENABLED,
// _DISABLED, _ENABLED_CLICKED and _DISABLED_CLICKED. The 18 by 18 rectangle is unscaled; the
// caller sets the scaled bounds with place().
std::unique_ptr<UIImageButton> UIStepMaster::makeToolButton (const juce::String& id, const juce::String& stem)
{
    auto button = std::make_unique<UIImageButton> (id, theme, skin, juce::Rectangle<int> (0, 0, 18, 18),
                                                   false, imagePlacement);
    button->setComponentID (id);
    button->setImages (stem + "_ENABLED", stem + "_DISABLED", stem + "_ENABLED_CLICKED",
                       stem + "_DISABLED_CLICKED");
    return button;
}

// Lays a section out in two rows beside its pot: play mode and the first four tools above, reset
// mode, copy, plus and minus below. It creates and places the controls but binds nothing to the
// tree; createAttachments does that later.
void UIStepMaster::createSection (int section)
{
    auto& controls = sections[(size_t)section];
    auto& parent = parentOf (section);
    // The first three offsets count from the top of this component, the last from the top of a
    // page, so the remaining sections share one value and line up when the tabs are switched.
    const auto y = section == Section::on       ? S (32)
                   : section == Section::pitch  ? S (85)
                   : section == Section::octave ? S (394)
                                                : (int)(11.0f * theme.getScale());
    const auto y2 = y + rowStep;
    // Indexed by tool: plus and minus reuse x2 and x3, which puts them under the left and right
    // shift. The copy button takes x0 in that second row.
    const int toolXs[toolCount] = { x0, x1, x2, x3, x2, x3 };

    for (int tool = 0; tool < toolCount; ++tool)
    {
        // The on section gets no plus and minus. Their slots stay null, which is why later loops
        // over the tools test the pointer first.
        if (section == Section::on && (tool == plus || tool == minus))
            continue;

        controls.tools[(size_t)tool] = makeToolButton (toolId (section, tool), toolStems[tool]);
        // Relies on plus and minus being numbered after the other tools: anything below plus goes
        // in the upper row.
        place (parent, *controls.tools[(size_t)tool],
               { toolXs[tool], tool < plus ? y : y2, scaledButton, scaledButton });
    }

    controls.copy = makeToolButton (juce::String ("uiCopy") + sectionSuffixes[section], "BUTTON_COPY");
    place (parent, *controls.copy, { x0, y2, scaledButton, scaledButton });

    const auto& colours = potColours[section];
    const auto potName = juce::String ("uiStepLength") + sectionSuffixes[section];
    controls.pot =
        std::make_unique<UIPoti> (potName, &theme, "THEME_FILE_POTI32_ENABLED", "THEME_FILE_POTI36_DISABLED",
                                  colours.fill, colours.fillDisabled, colours.gradient,
                                  colours.gradientDisabled, 4, 4, 3, true, "THEME_FONT_DEFAULT");
    auto& pot = *controls.pot;
    pot.setComponentID (potName);
    const auto p = (int)(36.0f * theme.getScale());
    place (parent, pot, { xl, y + 2, p, p });
    pot.setLookAndFeel (&lookAndFeel);
    // The knob image is fetched at its unscaled size; the skin renders it for the scale.
    pot.setLayoutSize (36, 36);
    // The full range holds until applyMasterStepLength narrows it, and stays if the settings let a
    // section exceed the master length.
    pot.setRange (1.0, 16.0, 1.0);
    // Shown until the attachment gives the stored count; without a notification, which
    // would arrive after it and write 16 over it.
    pot.setValue (16.0, juce::dontSendNotification);
    pot.setDoubleClickReturnEnabled (true);
    pot.setDoubleClickReturnValue (16.0);
    // sliderValueChanged uses this to spread a right-button drag to all sections, and it ignores
    // pots whose tag is not 1.
    pot.addListener (this);
    pot.setTag (1);

    const auto playName = juce::String ("uiPlayMode") + sectionSuffixes[section];
    controls.playMode =
        std::make_unique<UIPlayMode> (playName, theme, skin, juce::Rectangle<int> (0, 0, 18, 18));
    controls.playMode->setComponentID (playName);
    // Lets mouseUp see a right click on this button, which copies its mode to all sections. The
    // reset mode button below is registered for the same reason.
    controls.playMode->addMouseListener (this, false);
    place (parent, *controls.playMode, { xm, y, scaledButton, scaledButton });

    const auto resetName = juce::String ("uiResetMode") + sectionSuffixes[section];
    controls.resetMode =
        std::make_unique<UIResetMode> (resetName, theme, skin, juce::Rectangle<int> (0, 0, 18, 18));
    controls.resetMode->setComponentID (resetName);
    controls.resetMode->addMouseListener (this, false);
    place (parent, *controls.resetMode, { xm, y2, scaledButton, scaledButton });
}

// Needs all controls in place and the pot ranges already set, because a JUCE slider holds an
// incoming value to its range. With a master length of 8 and the limit in force, a stored section
// length of 12 shows as 8.
void UIStepMaster::createAttachments()
{
    auto* undo = processor.getUndoManager();
    probModeAttachment =
        std::make_unique<StepProbModeAttachment> (state, *probMode, StateIds::stepOnProbMode, undo);
    stepModeAttachment =
        std::make_unique<ComboBoxAttachment> (state, *stepModeBox, StateIds::noteRepeatMode, undo);

    for (int s = 0; s < sectionCount; ++s)
        potAttachments[(size_t)s] = std::make_unique<SliderAttachment> (state, *sections[(size_t)s].pot,
                                                                        stepLengthProperty (s), undo);
    for (int s = 0; s < sectionCount; ++s)
        resetModeAttachments[(size_t)s] = std::make_unique<ResetModeAttachment> (
            state, *sections[(size_t)s].resetMode, resetModeProperty (s), undo);
    for (int s = 0; s < sectionCount; ++s)
        playModeAttachments[(size_t)s] = std::make_unique<PlayModeAttachment> (
            state, *sections[(size_t)s].playMode, playModeProperty (s), undo);
}

void UIStepMaster::setHelpTexts()
{
    auto* h = statusBarHandler;
    exportButton->setStatusBarInfo (
        "drag & drop midi export for the note sequencer. (drag & hold to grab the midi "
        "information and drop it onto your host.)",
        h);
    copyAllButton->setStatusBarInfo ("copies all section of the note sequencer to or from other patterns.",
                                     h);
    allTools[dice]->setStatusBarInfo (
        "dice all values of the whole sequencer tab (use right mouse button to include "
        "step randomize option).",
        h);
    allTools[defaults]->setStatusBarInfo (
        "set all values of the whole sequencer tab to default (use right mouse "
        "button to exclude step randomize option).",
        h);
    allTools[shiftLeft]->setStatusBarInfo ("left shift each step of the whole sequencer tab.", h);
    allTools[shiftRight]->setStatusBarInfo ("right shift each step of the whole sequencer tab.", h);

    const juce::String toolTexts[toolCount] = {
        "dice all values of this section (use right mouse button to include step randomize option).",
        "set all values of this section to default (use right mouse button to exclude step randomize).",
        "left shift each step of this section (use right mouse button to exclude step randomize).",
        "right shift each step of this section (use right mouse button to exclude step randomize).",
        "increase each value of this section.",
        "decrease each value of this section.",
    };
    // Built once before the loop, as the text is the same for all sections.
    const auto playText = playModeHelpText (theme);
    const auto resetText = resetModeHelpText (theme);

    for (auto& controls : sections)
    {
        for (int tool = 0; tool < toolCount; ++tool)
            if (auto& button = controls.tools[(size_t)tool])
                button->setStatusBarInfo (toolTexts[tool], h);
        controls.copy->setStatusBarInfo (
            "copies this section of the note sequencer to or from other patterns.", h);
        controls.pot->setStatusBarInfo (
            "set the individual step length for this section (use right mouse button to "
            "set the step length of all sections simultaniously).",
            h);
        controls.playMode->setStatusBarInfo (playText, h);
        controls.resetMode->setStatusBarInfo (resetText, h);
    }

    probMode->setStatusBarInfo (
        "set the probability mode [rand = randomize, % = probability, fix = every n cycle].", h);
    stepModeBox->setStatusBarInfo (
        "set the step mode for note repeat [advance = step position advances internally "
        "during repeat, hold = step position is held internally during repeat].",
        h);
}

void UIStepMaster::connectToolActions()
{
    // Uses onMouseUp rather than onClick because the tool needs the event's modifiers. On release,
    // JUCE still reports the button that was let go, so a right click is recognised here.
    auto connect = [this] (UIImageButton& button, int tool, int section)
    {
        button.onMouseUp = [this, tool, section] (const juce::MouseEvent& e)
        { runTool (tool, section, e.mods.isRightButtonDown()); };
    };

    for (int tool = 0; tool < 4; ++tool)
        connect (*allTools[(size_t)tool], tool, allSections);

    // The pointer test skips the on section's missing plus and minus.
    for (int section = 0; section < sectionCount; ++section)
        for (int tool = 0; tool < toolCount; ++tool)
            if (auto& button = sections[(size_t)section].tools[(size_t)tool])
                connect (*button, tool, section);

    auto connectCopy = [this] (UIImageButton& button, int code, const juce::String& caption)
    {
        // The raw pointer is good for as long as it is used, since the lambda is stored in the
        // button it points to. The caption is captured by value because it is built from a
        // temporary string.
        auto* b = &button;
        button.onClick = [this, b, code, caption]
        { openCopyPatternPopup (code, caption, *b, b->rightClicked ? 2 : 1); };
    };

    // Copy codes are shifted by one to leave 0 for the whole pattern: section 0 has code 1,
    // section 7 has code 8.
    connectCopy (*copyAllButton, 0, " 'all sections'");
    for (int section = 0; section < sectionCount; ++section)
        connectCopy (*sections[(size_t)section].copy, section + 1, copyCaptions[section]);
}

void UIStepMaster::runTool (int tool, int section, bool rightButton)
{
    // Plus and minus must be handled before the table below, which has entries for the first four
    // tools only; tool 4 would read past its end.
    if (tool == plus || tool == minus)
    {
        mastertools::stepSectionValues (processor, section, tool == plus, rightButton, getSwingResolution());
        return;
    }

    const SectionOperation::Kind kinds[4] = { SectionOperation::randomize, SectionOperation::reset,
                                              SectionOperation::rotateLeft, SectionOperation::rotateRight };
    const auto op = mastertools::operationFor (kinds[tool], section, rightButton);

    // A performer, when one is set, takes over completely; the operation is then not also run on
    // the processor here.
    if (sectionOperationPerformer)
        sectionOperationPerformer (op);
    else
        mastertools::performSectionOperation (processor, op);
}

//==============================================================================
juce::Component* UIStepMaster::getSectionPage (int index) const
{
    // An index outside the pages gives null, so callers have to check the result.
    return index >= 0 && index < (int)pages.size() ? pages[(size_t)index].get() : nullptr;
}

// Exactly one page shows for a valid index. Any other index hides them all, and so a bad stored
// tab number leaves the area empty instead of failing.
void UIStepMaster::showSectionPage (int index)
{
    for (int i = 0; i < (int)pages.size(); ++i)
        pages[(size_t)i]->setVisible (i == index);
}

int UIStepMaster::getStepTab() const
{
    return (int)processor.getStateProperty (StateIds::tabStep);
}

int UIStepMaster::getSwingResolution() const
{
    return (int)processor.getStateProperty (StateIds::swingResolution);
}

void UIStepMaster::applyMasterStepLength (int n)
{
    // When sections may be longer than the master, the pots keep the range they have.
    if (getAppSettings().stepLengthSectionMayExceedMaster.get())
        return;

    // A missing or damaged "steplength" must not give the pots an empty range.
    const auto length = juce::jlimit (1, 16, n);

    // The length is now between 1 and 16: a stored 0 became 1 and 20 became 16. JUCE pulls a pot's
    // value into its new range, so a pot at 12 goes to 8 when the master length becomes 8, and a
    // double click then returns it to 8 as well.
    for (auto& controls : sections)
    {
        auto& pot = *controls.pot;
        pot.setRange (1.0, (double)length, 1.0);
        pot.setDoubleClickReturnValue ((double)length);
        pot.repaint();
    }
}

void UIStepMaster::setAllResetModes (const juce::var& value)
{
    // Writes to the tree, not to the buttons. The section the value came from is written too,
    // which changes nothing because its value is equal.
    for (int s = 0; s < sectionCount; ++s)
        state.setProperty (resetModeProperty (s), value, processor.getUndoManager());
}

void UIStepMaster::setAllPlayModes (const juce::var& value)
{
    for (int s = 0; s < sectionCount; ++s)
        state.setProperty (playModeProperty (s), value, processor.getUndoManager());
}

void UIStepMaster::openCopyPatternPopup (int sectionCode, const juce::String& caption,
                                         juce::Component& anchor, int initialMode)
{
    // Nothing is being edited before the first pattern slot was selected.
    const auto current = mastertools::getEditedPattern (processor);
    if (current == 0)
        return;

    mastertools::storeEditedPattern (processor);

    // The selection is a member, not a local, because the popup keeps a pointer to it and the
    // callback reads it after this method has returned. It is filled afresh at each opening, so an
    // earlier choice does not carry over.
    copySelection.mode = initialMode;
    copySelection.numbers = mastertools::filledPatternsExcept (processor, current);

    auto* parent = findDialogHolder (&anchor);
    if (parent == nullptr)
        parent = anchor.getTopLevelComponent();

    const auto s = theme.getScale();
    auto* content =
        new PopupContentCopyPattern (theme, skin, caption, current, &copySelection, "pattern", false);
    // The box is shown inside the parent, so the anchor's area has to be converted to the parent's
    // coordinates.
    const auto target = parent->getLocalArea (&anchor, anchor.getLocalBounds());
    // The popup can outlive this component; the safe pointer turns null in that case and the
    // callback then does nothing.
    juce::Component::SafePointer<UIStepMaster> self (this);

    auto& box = PopupBox::show (content, target, parent, juce::Colours::transparentBlack,
                                theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                [self, sectionCode]
                                {
                                    if (self != nullptr)
                                        mastertools::applySectionCopy (self->processor, sectionCode,
                                                                       self->copySelection);
                                });
    // Kept so that the destructor can dismiss a box that is still open.
    copyPopup = &box;
}

//==============================================================================
void UIStepMaster::mouseDown (const juce::MouseEvent& event)
{
    // Events also arrive from the mode buttons and from this component itself; those are ignored
    // here.
    if (event.eventComponent != exportButton.get())
        return;

    // A left press passes in any case, a right press only when the edition allows any button to
    // free the export.
    if (!event.mods.isRightButtonDown() || processor.getEditionFacts().exportFreedByAnyButton)
        onExternalDragFinished();
}

void UIStepMaster::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent != exportButton.get())
        return;

    // JUCE calls mouseDrag repeatedly while the mouse moves, and each call from the export button
    // is handed on; nothing here remembers that a drag has begun.
    startMidiExportDrag (event, processor, makeNotesExportRequest);
}

void UIStepMaster::mouseUp (const juce::MouseEvent& event)
{
    // Left clicks are left to the buttons' own handling; this method serves only the right-click
    // copy to all sections.
    if (!event.mods.isRightButtonDown())
        return;

    for (int s = 0; s < sectionCount; ++s)
    {
        if (event.eventComponent == sections[(size_t)s].resetMode.get())
        {
            // The value is read from the tree, not from the button, so the sections receive what
            // is stored for the clicked one at this moment.
            setAllResetModes (state.getProperty (resetModeProperty (s)));
            return;
        }

        if (event.eventComponent == sections[(size_t)s].playMode.get())
        {
            setAllPlayModes (state.getProperty (playModeProperty (s)));
            return;
        }
    }
}

void UIStepMaster::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour (foundationColour);
    g.fillRect (0.0f, 0.0f, s, h);
    // Each line is one unscaled pixel thick. The horizontal ones subtract s so that they end at 30
    // and 74, where the step columns' on and pitch lanes begin: at scale 2 the upper one covers y
    // 58 to 60.
    g.fillRect (77.0f * s, 0.0f, s, h);
    g.fillRect (0.0f, 30.0f * s - s, w, s);
    g.fillRect (0.0f, 74.0f * s - s, w, s);
}

void UIStepMaster::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener on a tree is also told about changes in its children. Comparing with state drops
    // those, so a child's property of the same name cannot switch the page or the ranges.
    if (tree != state || property == StateIds::patternNo)
        return;

    if (property == StateIds::tabStep)
        showSectionPage (getStepTab());
    else if (property == StateIds::stepLength)
        applyMasterStepLength ((int)tree.getProperty (property));
    else if (property == StateIds::highContrastMode)
    {
        stepModeCaption->alternate = (bool)tree.getProperty (property);
        stepModeCaption->repaint();
    }
}

void UIStepMaster::sliderValueChanged (juce::Slider* slider)
{
    auto* pot = dynamic_cast<UIPoti*> (slider);
    // Only a pot moved with the right button spreads its value. Writing the other sections'
    // lengths can move their pots as well, and this test is made on each pot separately, so those
    // calls end here unless that pot has its own flag set.
    if (pot == nullptr || pot->tag != 1 || !pot->rightButtonDown)
        return;

    // The pots move in whole steps, so the cast loses nothing. Dragging one to 7 writes 7 to the
    // step length of all eight sections, with the undo manager passed along.
    const auto value = (int)pot->getValue();
    for (int s = 0; s < sectionCount; ++s)
        state.setProperty (stepLengthProperty (s), value, processor.getUndoManager());
}

juce::String UIStepMaster::getClipboardSourceName()
{
    // Includes the pattern number so that patterns get distinct names: pattern 3 gives
    // "sequencer_3".
    return "sequencer_" + juce::String (processor.getCurrentPattern());
}

// Null means either an index out of range or a tool the section does not have, such as plus on the
// on section.
UIImageButton* UIStepMaster::getTool (int section, int tool) const noexcept
{
    if (section < 0 || section >= sectionCount || tool < 0 || tool >= toolCount)
        return nullptr;
    return sections[(size_t)section].tools[(size_t)tool].get();
}
} // namespace varnix
