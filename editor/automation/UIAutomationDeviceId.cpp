/*
 * Keeps the id, name and found flag of one chosen MIDI target device and shows them as a button's
 * caption. An id arrives in two ways: from the state tree through the attachment, where
 * setDeviceId looks up the name, or from the picker, whose closing callback runs applyChoice with
 * the name read there. The change is then announced to the callback and the listeners; the
 * attachment is such a listener and writes a picked id back to the tree. A deletion notice leaves
 * id and name alone and just turns the caption into its missing form.
 */
#include "editor/automation/UIAutomationDeviceId.h"

#include "editor/automation/MidiTargetPickers.h"
#include "state/StateIdentifiers.h"
#include "storage/MidiTargets.h"

namespace varnix
{
namespace
{
juce::ListenerList<MidiDeviceDeleted::Listener>& deletedListeners()
{
    static juce::ListenerList<MidiDeviceDeleted::Listener> listeners;
    return listeners;
}
} // namespace

void MidiDeviceDeleted::addListener (Listener* listener)
{
    deletedListeners().add (listener);
}

void MidiDeviceDeleted::removeListener (Listener* listener)
{
    deletedListeners().remove (listener);
}

void MidiDeviceDeleted::notify (int deviceId)
{
    deletedListeners().call ([deviceId] (Listener& l) { l.midiDeviceDeleted (deviceId); });
}

int MidiDeviceDeleted::getNumListeners()
{
    return deletedListeners().size();
}

//==============================================================================
UIAutomationDeviceId::UIAutomationDeviceId (const juce::String& componentName, Theme& themeToUse,
                                            SkinDrawables& skinToUse, VarnixAudioProcessor& processorToUse,
                                            juce::LookAndFeel& lookAndFeelToUse)
    : juce::Component (componentName),
      theme (themeToUse),
      skin (skinToUse),
      processor (processorToUse),
      lookAndFeel (lookAndFeelToUse)
{
    captionButton = std::make_unique<UIBorderButton> ("uiDeviceId", theme, skin, "THEME_FONT_DEFAULT", false);
    captionButton->setBounds (getLocalBounds());
    captionButton->onClick = [this] { showDevicePicker(); };
    addAndMakeVisible (*captionButton);

    // setDeviceId returns early for the id 0 that the selector starts with, so the first caption
    // has to be set here.
    refreshCaption();
    MidiDeviceDeleted::addListener (this);
}

UIAutomationDeviceId::~UIAutomationDeviceId()
{
    // The open picker holds a pointer to choiceResult, so its box has to go before this object
    // does.
    if (auto* box = popup.get())
        box->dismiss();
    MidiDeviceDeleted::removeListener (this);
    captionButton.reset();
    onDeviceIdChange = nullptr;
    onDeviceChosen = nullptr;
    onNoDevices = nullptr;
}

void UIAutomationDeviceId::setDeviceId (int newId, bool lookUpName)
{
    // This also ends a round trip in which the tree reports an id that came from here. Nothing is
    // looked up again, so a name changed under the same id is not picked up.
    if (newId == deviceId)
        return;

    // Without the lookup the caller must have set deviceName and deviceFound beforehand, as
    // applyChoice does.
    if (lookUpName)
    {
        deviceName = processor.getStateTree()
                         .getProperty (familyMember (Family::automationDeviceInfo, trackIndex + 1))
                         .toString();
        deviceFound = midiTargets::deviceExists (newId);
    }

    deviceId = newId;
    refreshCaption();

    // The callback runs before the listeners, so for a picked device the attachment has not yet
    // written the tree at this point; code that needs the new id in the tree belongs in
    // onDeviceChosen.
    if (onDeviceIdChange)
        onDeviceIdChange();

    deviceIdListeners.call ([newId] (DeviceIdListener& l) { l.deviceIdChanged (newId); });
    repaint();
}

void UIAutomationDeviceId::refreshCaption()
{
    juce::String caption, enabledKey, disabledKey;

    if (deviceId <= 0)
    {
        caption = noDeviceCaption;
        enabledKey = "fontcolor-light-light-enabled";
        disabledKey = "fontcolor-main-disabled";
    }
    else if (deviceFound)
    {
        caption = deviceName;
        enabledKey = "ACCENTCOLOR_1_ENABLED";
        disabledKey = "ACCENTCOLOR_1_DISABLED";
    }
    else
    {
        caption = deviceName + missingSuffix;
        enabledKey = "ACCENTCOLOR_3_ENABLED";
        disabledKey = "ACCENTCOLOR_3_DISABLED";
    }

    captionButton->setTexts (caption, caption);
    captionButton->setTextColourKeys (enabledKey, disabledKey, enabledKey, disabledKey);
    captionButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                        "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
    captionButton->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                            "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
    captionButton->repaint();
}

void UIAutomationDeviceId::showDevicePicker()
{
    // A count that failed (-1) still opens the picker; no devices, or no database, do not.
    if (midiTargets::countDevices() == 0)
    {
        if (onNoDevices)
            onNoDevices();
        return;
    }

    auto* holder = findDialogHolder (captionButton.get());
    if (holder == nullptr)
        return;

    // Reset before each opening, so a box closed without a choice cannot replay the previous one.
    choiceResult = -1;
    auto* content = new PopupContentMidiDevices (theme, skin, lookAndFeel, &choiceResult, deviceId);
    const auto area = getBoundsInAncestor (*captionButton, holder);
    const auto s = theme.getScale();

    juce::Component::SafePointer<UIAutomationDeviceId> self (this);
    auto& box = PopupBox::show (content, area, holder, juce::Colours::transparentBlack,
                                theme.getColour ("THEME_CONTROL_BORDERCOLOR_DISABLED"), s, 4.0f * s, s,
                                [self]
                                {
                                    if (self != nullptr)
                                        self->applyChoice();
                                });
    popup = &box;
}

void UIAutomationDeviceId::applyChoice()
{
    const int chosen = choiceResult;
    if (chosen < 0)
        return;

    deviceName = midiTargets::readDeviceName (chosen);
    deviceFound = true;
    // The name goes into the tree before the id, so whoever reacts to the id change already finds
    // the matching name there.
    processor.getStateTree().setProperty (familyMember (Family::automationDeviceInfo, trackIndex + 1), deviceName,
                                          processor.getUndoManager());
    setDeviceId (chosen, false);

    // The id may not have changed (the same device again, or a deleted device whose id was
    // given to a new one): the caption shows the name just read either way.
    refreshCaption();

    if (onDeviceChosen)
        onDeviceChosen (chosen);
}

void UIAutomationDeviceId::midiDeviceDeleted (int deletedId)
{
    if (deletedId > 0 && deletedId == deviceId)
    {
        deviceFound = false;
        refreshCaption();
    }
}

void UIAutomationDeviceId::resized()
{
    captionButton->setBounds (getLocalBounds());
}

void UIAutomationDeviceId::setUIState (bool state)
{
    uiState = state ? 1 : 0;
    repaint();
}

bool UIAutomationDeviceId::isUIStateActive() const
{
    return uiState != 0 && isEnabled();
}

//==============================================================================
AutomationDeviceIdAttachment::AutomationDeviceIdAttachment (juce::ValueTree& stateToUse,
                                                            const juce::Identifier& propertyToUse,
                                                            UIAutomationDeviceId& selector,
                                                            juce::UndoManager* undoManagerToUse)
    : Attachment (stateToUse, propertyToUse, undoManagerToUse), control (&selector)
{
    cachedValue = juce::var (selector.getDeviceId());
    sendInitialUpdate();
    // Listening starts after the initial update, so the value taken from the tree is not sent
    // straight back to it.
    selector.addListener (this);
}

AutomationDeviceIdAttachment::~AutomationDeviceIdAttachment()
{
    // State notices stop first, so none can reach the selector while the attachment is coming
    // apart. The pointer is null when the selector was deleted earlier.
    stopListeningToState();
    if (control != nullptr)
        control->removeListener (this);
}

void AutomationDeviceIdAttachment::setWidgetValue (const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    if (control == nullptr)
        return;

    // setDeviceId calls deviceIdChanged before it returns; the flag stops that call from writing
    // the tree's own value back. The lock is re-entrant, so the nested call on the same thread
    // does not block.
    const juce::ScopedValueSetter<bool> guard (updating, true);
    control->setDeviceId ((int)value, true);
}

void AutomationDeviceIdAttachment::deviceIdChanged (int newId)
{
    const juce::ScopedLock sl (lock);
    if (!updating)
        setStateValue (juce::var (newId));
}
} // namespace varnix
