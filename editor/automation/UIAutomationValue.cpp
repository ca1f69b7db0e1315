/*
 * Implements one step of an automation track: a value shown as a pot or a fader, a switch for on,
 * randomize or off, and a play lamp. Attachments tie the value and the mode to the state tree, and
 * only the control on show is bound. A change of the switch goes first to its listeners, among
 * them the attachment that writes the tree, and then to a callback that decides from the tree
 * whether the value may be edited. Values spread to other steps in two ways: a value changed with
 * the right button is reported through onLaneValueChanged, and a mode is dragged from the switch
 * onto cells of the same track.
 */
#include "editor/automation/UIAutomationValue.h"

#include "editor/automation/AutomationEditionFacts.h"

#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

#include <cmath>

namespace varnix
{
namespace
{
    /** The smallest whole-pixel rectangle holding the unscaled one times the scale. */
    juce::Rectangle<int> scaledRectangle (juce::Rectangle<int> r, float scale)
    {
        // Rounds the edges outward and takes the size from them, so nothing is cut off. At scale
        // 1.25 the rectangle 0, 13, 40, 40 has its top at 16.25 and its bottom at 66.25, which
        // gives y 16 and height 51; the width is exactly 50.
        const auto x = std::floor ((float)r.getX() * scale);
        const auto y = std::floor ((float)r.getY() * scale);
        const auto right = std::ceil ((float)r.getRight() * scale);
        const auto bottom = std::ceil ((float)r.getBottom() * scale);
        return { (int)x, (int)y, (int)(right - x), (int)(bottom - y) };
    }

    // Unscaled, and the same size that layoutFor gives the switch in both display modes.
    const juce::Rectangle<int> switchDrawingArea { 0, 0, 18, 18 };
} // namespace

//==============================================================================
UIAutomationValueSwitch::UIAutomationValueSwitch (const juce::String& name, Theme& themeToUse,
                                                  SkinDrawables& skinToUse, juce::Rectangle<int> drawingArea)
    : UIButton (name, themeToUse, skinToUse)
{
    setDrawableBounds (drawingArea);
}

UIAutomationValueSwitch::~UIAutomationValueSwitch() = default;

// Notifies even when the value is unchanged. The order matters: the attachment, a listener, passes
// the value to the tree before onValueChange runs, and the cell's callback then reads the mode
// from the tree. Called the other way round, it would judge by the old mode.
void UIAutomationValueSwitch::setValue (int newValue)
{
    value = newValue;
    listeners.call ([newValue] (Listener& l) { l.automationValueSwitchChanged (newValue); });
    if (onValueChange)
        onValueChange();
    repaint();
}

void UIAutomationValueSwitch::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void UIAutomationValueSwitch::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

// Mouse mode 2 gives each button its own pair: right switches between off and on, left between
// randomize and on. From off, a left click gives randomize and a right click gives on. In the
// other modes a left click goes round from on to randomize to off and back to on.
int UIAutomationValueSwitch::nextValue (int current, int mouseMode, bool rightButton) noexcept
{
    if (mouseMode == 2)
    {
        if (rightButton)
            return current == off ? on : off;
        return current == randomize ? on : randomize;
    }

    switch (current)
    {
        case on: return randomize;
        // The right button skips off in this cycle, so it only moves between on and randomize once
        // the switch has left off.
        case randomize: return rightButton ? on : off;
        case off: return on;
        default: return current;
    }
}

// For example, on in an active switch gives BUTTON_AUTOMATION_VALUE_ON_ENABLED. An unknown value
// gives an empty name, and paintButton then draws nothing.
juce::String UIAutomationValueSwitch::imageNameFor (int v, bool active)
{
    const char* kind = v == on ? "ON" : v == randomize ? "RND" : v == off ? "OFF" : nullptr;
    if (kind == nullptr)
        return {};
    return juce::String ("BUTTON_AUTOMATION_VALUE_") + kind + (active ? "_ENABLED" : "_DISABLED");
}

void UIAutomationValueSwitch::clicked (const juce::ModifierKeys& modifiers)
{
    // Read at every click: the settings dialog may have changed it since.
    setValue (nextValue (value, getAppSettings().onOffMouseMode.get(), modifiers.isRightButtonDown()));
}

void UIAutomationValueSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    const auto name = imageNameFor (value, isUIStateActive());
    if (name.isEmpty() || g.isClipEmpty())
        return;

    // The picture is rendered at the drawing area times the UI scale: centred as it is,
    // never stretched to the switch's bounds.
    const auto& image = skin->getImage (name, getDrawableBounds());
    if (image.isValid())
        g.drawImageAt (image, (getWidth() - image.getWidth()) / 2, (getHeight() - image.getHeight()) / 2);
}

//==============================================================================
AutomationValueSwitchAttachment::AutomationValueSwitchAttachment (juce::ValueTree& stateToUse,
                                                                  const juce::Identifier& propertyToUse,
                                                                  UIAutomationValueSwitch& valueSwitch,
                                                                  juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&valueSwitch)
{
    // The cached value is set before the initial update, and the listener is added last, so that
    // taking over the tree's value is not reported back as a change by the user.
    cachedValue = juce::var (valueSwitch.getValue());
    sendInitialUpdate();
    valueSwitch.addListener (this);
}

AutomationValueSwitchAttachment::~AutomationValueSwitchAttachment()
{
    // Listening to the tree ends first, so that no update can arrive while the attachment is being
    // taken apart.
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void AutomationValueSwitchAttachment::setWidgetValue (const juce::var& newValue)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    // setValue calls automationValueSwitchChanged before it returns. The flag makes that call skip
    // the write, so a value that came from the tree is not sent back to it. The nested lock is no
    // problem because a juce::CriticalSection can be entered again by the same thread.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    control->setValue ((int)newValue);
}

void AutomationValueSwitchAttachment::automationValueSwitchChanged (int newValue)
{
    const juce::ScopedLock sl (lock);
    if (!updating)
        setStateValue (juce::var (newValue));
}

//==============================================================================
UIAutomationValue::UIAutomationValue (const juce::String& name, int trackToUse, int stepToUse,
                                      VarnixAudioProcessor& processorToUse, Theme& themeToUse, SkinDrawables& skin,
                                      LookAndFeelUIPoti& potLookAndFeel, LookAndFeelUIFader& faderLookAndFeel,
                                      StatusBarHandler* statusBarHandlerToUse, int displayModeToUse)
    : juce::Component (name), track (trackToUse), step (stepToUse), processor (processorToUse),
      state (processorToUse.getStateTree()), theme (themeToUse), statusBarHandler (statusBarHandlerToUse),
      valueId (familyMember (Family::trackStepValue, trackToUse, stepToUse)),
      modeId (familyMember (Family::trackStepMode, trackToUse, stepToUse))
{
    uiState = 1;

    const juce::Colour transparent;
    lamp = std::make_unique<UIStepIndicator> (
        "uiIndicator", theme.getColour ("AUTOMATION_INDICATOR_COLOR_ON"), theme.getColour ("AUTOMATION_INDICATOR_COLOR_OFF"),
        theme.getColour ("AUTOMATION_INDICATOR_COLOR_DISABLED"),
        theme.getColour ("AUTOMATION_INDICATOR_COLOR_ON_GRADIENT"), theme.getColour ("ACCENTCOLOR_1_ENABLED"),
        transparent, transparent, transparent);
    addAndMakeVisible (*lamp);

    const juce::String valueHelp = juce::String ("set the value for this automation step (use right mouse button "
                                                 "to set all values in this lane. press + hold ")
                                   + "ctrl" + " to activate fine-tune mode).";

    // The pot and the fader are both built whatever the display mode is; setDisplayMode adds one
    // of them as a child and takes the other out.
    pot = std::make_unique<UIPoti> ("uiPoti", &theme, "THEME_FILE_POTI40_ENABLED", "THEME_FILE_POTI40_DISABLED",
                                    "THEME_POTI_FILLCOLOR_TOP_ENABLED", "THEME_POTI_FILLCOLOR_TOP_DISABLED",
                                    "THEME_POTI_FILLCOLOR_BOTTOM_ENABLED", "THEME_POTI_FILLCOLOR_BOTTOM_DISABLED", 4, 5,
                                    4, true, "THEME_FONT_DEFAULT");
    pot->setLookAndFeel (&potLookAndFeel);
    pot->setLayoutSize (40, 40);
    pot->setDoubleClickReturnEnabled (true);
    pot->setDoubleClickReturnValue (0.0);
    // The tag tells sliderValueChanged and the drop code which kind of value this control carries.
    // Without a tag above 0 they ignore the control.
    pot->setTag (stepValueType);
    pot->setRange (0.0, 127.0, 1.0);
    pot->setStatusBarInfo (valueHelp, statusBarHandler);

    valueLabel = std::make_unique<UIValueLabel> ("uiValue", &theme, &skin, 1, "THEME_FONT_SMALL");
    valueLabel->setColours ("VALUE_ALT_BACKCOLOR_ENABLED", "VALUE_ALT_BACKCOLOR_DISABLED", "VALUE_ALT_FONTCOLOR_ENABLED",
                            "VALUE_ALT_FONTCOLOR_DISABLED", "VALUE_ALT_FONTCOLOR_CONTRAST");
    valueLabel->setValue (0.0);

    // The fader is given the value label, so the label has to exist before this line.
    fader = std::make_unique<UIFader> ("uiFader", "SLIDER_THUMB_AUTOMATION_ENABLED", "SLIDER_THUMB_AUTOMATION_DISABLED",
                                       juce::Rectangle<int> (0, 0, 18, 12), 18, 0, valueLabel.get());
    fader->setLookAndFeel (&faderLookAndFeel);
    fader->setTrackColours (theme.getColour ("fader-trackcolor-enabled"), theme.getColour ("fader-trackcolor-disabled"),
                            theme.getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_ENABLED"),
                            theme.getColour ("THEME_FADER_TRACKCOLOR_GRADIENT_DISABLED"));
    fader->setRange (0.0, 127.0, 1.0);
    fader->enableDoubleClickReturn();
    fader->setDoubleClickReturnValue (0.0);
    fader->setValue (0.0, juce::sendNotificationAsync);
    fader->enableShiftMoveEditing();
    fader->setTag (stepValueType);
    fader->setStatusBarInfo (valueHelp, statusBarHandler);

    valueSwitch = std::make_unique<UIAutomationValueSwitch> ("uiValueSwitch", theme, skin, switchDrawingArea);
    addAndMakeVisible (*valueSwitch);
    valueSwitch->setTag (valueModeType);
    valueSwitch->addListener (this);
    // The click must act on the press: the drag started by onMouseDown carries the switch's value,
    // and with a click on release it would carry the old one.
    valueSwitch->setTriggeredOnMouseDown (true);
    if (AutomationEditionFacts::of (processor.getEdition()).randomizeShownAsDice)
        valueSwitch->setStatusBarInfo ("set the value mode for this automation step [grey=off (played but without "
                                       "value output), "
                                           + theme.getValue ("ACCENTCOLOR_1_TEXT") + "=on, dice=randomize].",
                                       statusBarHandler);
    else
        valueSwitch->setStatusBarInfo ("set the value mode for this automation step [grey=off (played but without "
                                       "value output), "
                                           + theme.getValue ("ACCENTCOLOR_1_TEXT") + "=on, "
                                           + theme.getValue ("ACCENTCOLOR_5_TEXT") + "=randomize].",
                                       statusBarHandler);
    // The switch has taken its new value when the press reaches this callback.
    valueSwitch->onMouseDown = [this] (const juce::MouseEvent&) { startModeDrag(); };
    valueSwitch->onValueChange = [this] { refreshValueEditability(); };

    setDisplayMode (displayModeToUse);
    refreshValueEditability();

    // Created last because its initial update may set the switch, which runs
    // refreshValueEditability and so needs the pot and the fader.
    switchAttachment = std::make_unique<AutomationValueSwitchAttachment> (state, modeId, *valueSwitch,
                                                                          processor.getUndoManager());
}

UIAutomationValue::~UIAutomationValue()
{
    // Both controls are asked to drop this listener although only the shown one has it; removing a
    // listener that was not added does nothing. The callbacks capture this, so they are cleared as
    // well.
    pot->removeListener (this);
    fader->removeListener (this);
    valueSwitch->removeListener (this);
    valueSwitch->onMouseDown = nullptr;
    valueSwitch->onValueChange = nullptr;

    // The attachments refer to the controls and go before them.
    switchAttachment.reset();
    valueAttachment.reset();

    // The look and feel objects are borrowed from the caller of the constructor, so the controls
    // let go of them here.
    pot->setLookAndFeel (nullptr);
    fader->setLookAndFeel (nullptr);
}

juce::Slider& UIAutomationValue::getShownControl() const noexcept
{
    if (displayMode == faders)
        return *fader;
    return *pot;
}

void UIAutomationValue::setDisplayMode (int mode)
{
    // A damaged setting value shows the built-in default, the faders.
    displayMode = mode == pots ? pots : faders;

    if (displayMode == pots)
    {
        // Only the shown control reports to this cell. Taking a control out of the parent does not
        // delete it, because the cell still owns it and may show it again later.
        pot->addListener (this);
        fader->removeListener (this);
        removeChildComponent (valueLabel.get());
        removeChildComponent (fader.get());
        addAndMakeVisible (*pot);
    }
    else
    {
        addAndMakeVisible (*valueLabel);
        removeChildComponent (pot.get());
        pot->removeListener (this);
        fader->addListener (this);
        addAndMakeVisible (*fader);
    }

    // Only the shown control is bound, so a hidden one never writes the tree.
    valueAttachment.reset();
    boundControl = &getShownControl();
    valueAttachment = std::make_unique<SliderAttachment> (state, *boundControl, valueId, processor.getUndoManager());

    // The positions depend on displayMode, so they are worked out again after each switch of
    // controls.
    updateLayout();
}

// Gives unscaled positions within the cell; updateLayout applies the scale. In pot mode the lamp,
// the pot and the switch are stacked and share the centre line x = 20: 12 + 16 / 2, 0 + 40 / 2 and
// 11 + 18 / 2. An unknown child gets an empty rectangle.
juce::Rectangle<int> UIAutomationValue::layoutFor (const juce::Component& child, const UIAutomationValue& cell, int mode)
{
    const bool potMode = mode == pots;
    if (&child == cell.pot.get())
        return { 0, 13, 40, 40 };
    if (&child == cell.fader.get())
        return { 0, 12, 18, 62 };
    if (&child == cell.valueLabel.get())
        return { 18, 60, 24, 16 };
    if (&child == cell.lamp.get())
        return potMode ? juce::Rectangle<int> (12, 5, 16, 4) : juce::Rectangle<int> (0, 5, 18, 4);
    if (&child == cell.valueSwitch.get())
        return potMode ? juce::Rectangle<int> (11, 57, 18, 18) : juce::Rectangle<int> (22, 12, 18, 18);
    return {};
}

void UIAutomationValue::updateLayout()
{
    const auto scale = theme.getScale();
    for (juce::Component* child : { static_cast<juce::Component*> (pot.get()), static_cast<juce::Component*> (fader.get()),
                                    static_cast<juce::Component*> (valueLabel.get()),
                                    static_cast<juce::Component*> (lamp.get()),
                                    static_cast<juce::Component*> (valueSwitch.get()) })
        child->setBounds (scaledRectangle (layoutFor (*child, *this, displayMode), scale));
    repaint();
}

// A value can be edited only in an active cell whose mode is on; off and randomize both block it.
// A mode that is missing from the tree counts as on.
bool UIAutomationValue::isValueEditable() const
{
    if (!isUIStateActive())
        return false;
    const auto* mode = state.getPropertyPointer (modeId);
    return mode == nullptr || (int)*mode == UIAutomationValueSwitch::on;
}

void UIAutomationValue::refreshValueEditability()
{
    // The look follows the UI state; the control also stops taking the mouse, so that a
    // step that sends no value of its own cannot be edited by accident.
    const auto editable = isValueEditable();
    for (auto* control : { static_cast<juce::Slider*> (pot.get()), static_cast<juce::Slider*> (fader.get()) })
        control->setEnabled (editable);
    pot->setUIState (editable);
    fader->setUIState (editable);
}

void UIAutomationValue::applyDroppedValue (int type, int value)
{
    // Marks the change as received from elsewhere, so that notifyLaneValue does not pass it on
    // again. The slider must therefore notify synchronously: an asynchronous callback would come
    // after the marker has been cleared.
    const juce::ScopedValueSetter<bool> marker (applying, true);

    if (type == stepValueType)
        getShownControl().setValue ((double)value, juce::sendNotificationSync);
    else if (type == valueModeType)
        valueSwitch->setValue (value);
}

void UIAutomationValue::notifyLaneValue (int type, int value)
{
    if (applying || !onLaneValueChanged)
        return;
    onLaneValueChanged (step, type, value);
}

// The cell has no parent while it is being constructed, so the container is looked up when the
// cell is placed in a hierarchy. Once found it is kept. Until then startModeDrag does nothing.
void UIAutomationValue::parentHierarchyChanged()
{
    if (dragContainer == nullptr)
        dragContainer = juce::DragAndDropContainer::findParentDragContainerFor (this);
}

void UIAutomationValue::startModeDrag()
{
    if (dragContainer == nullptr)
        return;
    // The value is copied into the drag at the start, so each cell it is dropped on gets that same
    // mode. Given an empty image, JUCE uses a snapshot of the switch as the drag picture.
    dragContainer->startDragging (juce::var (valueSwitch->getValue()), valueSwitch.get(),
                                  juce::ScaledImage (juce::Image(), 1.0), false);
}

int UIAutomationValue::trackOfSource (const juce::Component* source)
{
    // A value control or switch of a cell carries its type in its tag; its track is the
    // cell's, the component it sits in.
    if (source == nullptr)
        return 0;
    if (auto* cell = dynamic_cast<const UIAutomationValue*> (source->getParentComponent()))
        return cell->getTrack();
    return 0;
}

bool UIAutomationValue::isInterestedInDragSource (const SourceDetails& details)
{
    const auto* source = details.sourceComponent.get();
    const auto* tagged = dynamic_cast<const IntTag*> (source);
    // Accepts a tagged control from a cell of the same track only: a switch from track 2 is
    // refused by the cells of track 3. A source outside any cell gives track 0, which does not
    // match.
    return tagged != nullptr && tagged->tag > 0 && trackOfSource (source) == track;
}

void UIAutomationValue::itemDropped (const SourceDetails& details)
{
    // The source may have been deleted during the drag. The check then fails on the null pointer,
    // and passing it also ensures that the cast below finds a tag.
    if (!isInterestedInDragSource (details))
        return;
    const auto* tagged = dynamic_cast<IntTag*> (details.sourceComponent.get());
    applyDroppedValue (tagged->tag, (int)details.description);
}

// A change made with any other button stays in this cell, where the attachment handles it. With
// the right button down it is also offered to the lane: setting 64 this way reports the step, the
// tag and 64.
void UIAutomationValue::sliderValueChanged (juce::Slider* slider)
{
    const auto* tagged = dynamic_cast<IntTag*> (slider);
    if (tagged == nullptr || tagged->tag <= 0)
        return;

    bool rightButton = false;
    if (auto* p = dynamic_cast<UIPoti*> (slider))
        rightButton = p->rightButtonDown;
    else if (auto* f = dynamic_cast<UIFader*> (slider))
        rightButton = f->rightButtonDown;

    if (rightButton)
        notifyLaneValue (tagged->tag, (int)slider->getValue());
}

void UIAutomationValue::setUIState (bool newState)
{
    const std::uint8_t value = newState ? 1 : 0;
    if (value == uiState)
        return;

    // Stored before the children are updated, because refreshValueEditability reads it through
    // isUIStateActive.
    uiState = value;
    applyUIStateToChildren (*this, true);
    repaint();
}

bool UIAutomationValue::isUIStateActive() const
{
    // JUCE's isEnabled is also false when a parent is disabled, so a disabled row makes its cells
    // inactive without a change to uiState.
    return uiState != 0 && isEnabled();
}

void UIAutomationValue::applyUIStateToChildren (juce::Component& parent, bool enable)
{
    UIStateManager::applyUIStateToChildren (parent, enable);
    // The base handles only the shown children: the switch and the hidden control follow too.
    valueSwitch->setUIState (uiState != 0);
    lamp->setUIState (uiState != 0);
    // Runs last so that its result replaces what the general pass set on the pot or fader. In an
    // active cell with the mode off, the switch and the lamp stay active while the value control
    // does not.
    refreshValueEditability();
}
} // namespace varnix
