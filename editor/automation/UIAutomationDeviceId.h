#pragma once

#include "processor/VarnixAudioProcessor.h"
#include "widgets/Attachments.h"
#include "widgets/ControlMixins.h"
#include "widgets/PopupBox.h"
#include "widgets/UIBorderButton.h"

#include <functional>
#include <memory>

namespace varnix
{
/** The process-wide notice that a MIDI target device was deleted: every device selector
    listens, so that one aimed at the device shows it as missing. Message thread only. */
class MidiDeviceDeleted
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiDeviceDeleted (int deviceId) = 0;
    };

    /** Adds once. */
    static void addListener (Listener* listener);
    static void removeListener (Listener* listener);
    /** Tells every listener, the last added first; a listener may leave during the call. */
    static void notify (int deviceId);
    static int getNumListeners();
};

/** The selector of the MIDI target device of the automation tracks: a caption button
    showing the chosen device of MidiTargetDevices ("select midi device" without one, the
    name followed by " ???" when the device is gone) that opens the device picker. The id is
    bound to the state tree through an AutomationDeviceIdAttachment; the device's name at
    the time of the choice is written beside it. Message thread only. */
class UIAutomationDeviceId : public juce::Component, public UIStateManager, public MidiDeviceDeleted::Listener
{
public:
    class DeviceIdListener
    {
    public:
        virtual ~DeviceIdListener() = default;
        virtual void deviceIdChanged (int deviceId) = 0;
    };

    UIAutomationDeviceId (const juce::String& componentName, Theme& theme, SkinDrawables& skin,
                          VarnixAudioProcessor& processor, juce::LookAndFeel& lookAndFeel);
    ~UIAutomationDeviceId() override;

    /** Makes the id the selector's: with lookUpName the name comes from the state tree's
        device-name property and whether the device exists from the database. The same id
        again does nothing. */
    void setDeviceId (int deviceId, bool lookUpName);
    int getDeviceId() const noexcept { return deviceId; }
    bool isDeviceFound() const noexcept { return deviceFound; }
    const juce::String& getDeviceName() const noexcept { return deviceName; }

    void addListener (DeviceIdListener* listener) { deviceIdListeners.add (listener); }
    void removeListener (DeviceIdListener* listener) { deviceIdListeners.remove (listener); }

    /** After every change of the id. */
    std::function<void()> onDeviceIdChange;
    /** After a device was chosen in the picker (also the one already selected). */
    std::function<void (int deviceId)> onDeviceChosen;
    /** A click found no device to choose from; no picker opens. */
    std::function<void()> onNoDevices;

    void midiDeviceDeleted (int deviceId) override;
    void resized() override;
    void setUIState (bool state) override;
    bool isUIStateActive() const override;

    UIBorderButton& getCaptionButton() const noexcept { return *captionButton; }
    /** The open device picker's box; null when none is open. */
    PopupBox* getPopupBox() const noexcept { return popup.get(); }

    /** The click on the caption: the picker opens when there are devices. */
    void showDevicePicker();

    static constexpr const char* noDeviceCaption = "select midi device";
    static constexpr const char* missingSuffix = " ???";

private:
    void refreshCaption();
    /** Runs when the picker closes its box. */
    void applyChoice();

    Theme& theme;
    SkinDrawables& skin;
    VarnixAudioProcessor& processor;
    juce::LookAndFeel& lookAndFeel;

    int deviceId = 0;
    bool deviceFound = false;
    juce::String deviceName;
    /** Selects the name property; the first track's holds the device of all of them. */
    const int trackIndex = 0;
    int choiceResult = -1;

    std::unique_ptr<UIBorderButton> captionButton;
    juce::WeakReference<PopupBox> popup;
    juce::ListenerList<DeviceIdListener> deviceIdListeners;

    JUCE_DECLARE_NON_COPYABLE (UIAutomationDeviceId)
};

/** Binds a device selector to the device-id property of the state tree in both directions. */
class AutomationDeviceIdAttachment : public Attachment, public UIAutomationDeviceId::DeviceIdListener
{
public:
    AutomationDeviceIdAttachment (juce::ValueTree& state, const juce::Identifier& property,
                                  UIAutomationDeviceId& selector, juce::UndoManager* undoManager);
    ~AutomationDeviceIdAttachment() override;

    void setWidgetValue (const juce::var& value) override;
    void deviceIdChanged (int deviceId) override;

private:
    juce::Component::SafePointer<UIAutomationDeviceId> control;
    bool updating = false;
};
} // namespace varnix
