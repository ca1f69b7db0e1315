#include "editor/automation/UIAutomationHeader.h"

#include "editor/steps/MidiExportDrag.h"
#include "processor/state/StateIdentifiers.h"

namespace varnix
{
UIAutomationHeader::UIAutomationHeader (const juce::String& name, Theme& themeToUse, SkinDrawables& skinToUse,
                                        VarnixAudioProcessor& processorToUse, juce::LookAndFeel& lookAndFeel,
                                        MessageBoxContext* messageBoxContextToUse,
                                        StatusBarHandler* statusBarHandlerToUse)
    : juce::Component (name), theme (themeToUse), processor (processorToUse), state (processorToUse.getStateTree()),
      messageBoxContext (messageBoxContextToUse), statusBarHandler (statusBarHandlerToUse), skin (skinToUse)
{
    textColour = theme.getColour ("TEXTCOLOR_ENABLED");
    numberColour = theme.getColour ("fontcolor-main-enabled");
    lightNumberColour = theme.getColour ("THEME_ROOTNOTE_BACKCOLOR_WHITE");
    ground = theme.getColour ("backcolor-alternative");
    groundGradient = theme.getColour ("backcolor-alternative-gradient");
    foundation = theme.getColour ("backcolor-foundation");
    playLight = theme.getColour ("ACCENTCOLOR_1_ENABLED").withAlpha ((juce::uint8)51);
    muteTint = theme.getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED").withAlpha ((juce::uint8)51);
    mutePlayLight = theme.getColour ("THEME_MUTE_ACCENTCOLOR_ENABLED").withAlpha ((juce::uint8)102);

    muteButton = std::make_unique<UIBorderButton> ("uiMute", theme, skin, "THEME_FONT_DEFAULT", true);
    muteButton->setTexts ("m", "m");
    muteButton->setTextColourKeys ("fontcolor-main-inverted-enabled", "fontcolor-main-inverted-enabled",
                                   "fontcolor-main-inverted-disabled", "fontcolor-main-inverted-disabled");
    muteButton->setBackgroundColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                         "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED");
    muteButton->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_DISABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                     "THEME_MUTE_ACCENTCOLOR_ENABLED", "THEME_MUTE_ACCENTCOLOR_ENABLED");
    addAndMakeVisible (*muteButton);
    muteAttachment = std::make_unique<ButtonAttachment> (state, *muteButton, StateIds::muteAutomation, nullptr);

    selector = std::make_unique<UIAutomationDeviceId> ("uiAutomationId", theme, skin, processor, lookAndFeel);
    addAndMakeVisible (*selector);
    selectorAttachment = std::make_unique<AutomationDeviceIdAttachment> (
        state, familyMember (Family::automationDeviceId, 1), *selector, processor.getUndoManager());
    selector->onDeviceIdChange = [this] { updateVisibility(); };
    selector->onDeviceChosen = [this] (int deviceId)
    {
        processor.refreshAutomationParameterNames (deviceId);
        updateVisibility();
    };
    selector->onNoDevices = [this] { showEmptyListQuestion(); };

    exportButton = std::make_unique<UIImageButton> ("", theme, skin, juce::Rectangle<int> (0, 0, 24, 20), false,
                                                    juce::RectanglePlacement::doNotResize);
    exportButton->setImages ("BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE", "BUTTON_EXPORT_ON_LARGE",
                             "BUTTON_EXPORT_ON_LARGE");
    exportButton->setDrawableBounds ({ 0, 0, 24, 20 });
    exportButton->onMouseDown = [] (const juce::MouseEvent& e) { handleMidiExportSourceMouseDown (e); };
    exportButton->onMouseDrag = [this] (const juce::MouseEvent& e)
    { startMidiExportDrag (e, processor, makeAllAutomationExportRequest); };
    addAndMakeVisible (*exportButton);

    auto makeTextButton = [this] (const juce::String& id, const juce::String& caption, const char* textOn,
                                  const char* textOff)
    {
        auto button = std::make_unique<UIBorderButton> (id, theme, skin, "THEME_FONT_DEFAULT", false);
        button->setTexts (caption, caption);
        button->setBorderWidth (1.0f);
        button->setBorderColourKeys ("THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED",
                                     "THEME_CONTROL_BORDERCOLOR_ENABLED", "THEME_CONTROL_BORDERCOLOR_DISABLED");
        button->setBackgroundColourKeys ("THEME_COLOR_TRANSPARENT", "THEME_COLOR_TRANSPARENT",
                                         "THEME_CONTROL_BACKGROUND_ENABLED", "THEME_CONTROL_BACKGROUND_ENABLED");
        button->setTextColourKeys (textOn, textOff, textOn, textOff);
        addAndMakeVisible (*button);
        return button;
    };
    resetButton = makeTextButton ("uiReset", "reset", "ACCENTCOLOR_3_ENABLED", "ACCENTCOLOR_3_DISABLED");
    editButton = makeTextButton ("uiEdit", "edit", "ACCENTCOLOR_1_ENABLED", "ACCENTCOLOR_1_DISABLED");
    resetButton->onClick = [this] { resetClicked(); };
    editButton->onClick = [this]
    {
        if (onEditDevice)
            onEditDevice (selector->getDeviceId());
    };

    muteButton->setStatusBarInfo ("mute/unmute the whole automation section.", statusBarHandler);
    exportButton->setStatusBarInfo ("drag & drop midi export for all occupied automation tracks. (drag & hold to "
                                    "grab the midi information and drop it onto your host.)",
                                    statusBarHandler);
    resetButton->setStatusBarInfo ("reset/unselect the current select midi target device.", statusBarHandler);
    editButton->setStatusBarInfo ("open the editor for midi targen devices to edit them.", statusBarHandler);

    muted = (bool)state.getProperty (StateIds::muteAutomation, false);
    setSize ((int)(1092 * theme.getScale()), (int)(30 * theme.getScale()));
    updateVisibility();

    if (processor.getPlayer().running.get() != 0)
        SequencerTimer::startTimer (40);

    state.addListener (this);
    processor.addHostTransportListener (this);
    processor.addMappingInfoChangedListener (this);
}

UIAutomationHeader::~UIAutomationHeader()
{
    SequencerTimer::stopTimer();
    cancelPendingUpdate();
    state.removeListener (this);
    processor.removeHostTransportListener (this);
    processor.removeMappingInfoChangedListener (this);
    muteAttachment.reset();
    selectorAttachment.reset();
    messageBox.reset();
}

int UIAutomationHeader::deviceIdProperty() const
{
    return (int)state.getProperty (familyMember (Family::automationDeviceId, 1), 0);
}

void UIAutomationHeader::updateVisibility()
{
    const auto& config = processor.getSequencerConfig();
    bool anyMidi = false;
    for (const auto& target : config.automationTargets)
        anyMidi = anyMidi || target.mode.get() == 1;

    selector->setVisible (anyMidi);
    const bool deviceChosen = anyMidi && deviceIdProperty() >= 1;
    resetButton->setVisible (deviceChosen);
    editButton->setVisible (deviceChosen);
    exportButton->setVisible (!config.getMidiAutomationTracks().isEmpty());
}

void UIAutomationHeader::resetClicked()
{
    state.setProperty (familyMember (Family::automationDeviceId, 1), 0, processor.getUndoManager());
    processor.refreshAutomationParameterNames (selector->getDeviceId());
    updateVisibility();
}

void UIAutomationHeader::showEmptyListQuestion()
{
    if (messageBoxContext == nullptr || messageBoxContext->parent == nullptr)
        return;

    messageBox.reset();
    messageBox = std::make_unique<UIMessageBox> (messageBoxContext->parent, theme, skin,
                                                 "the midi device list is empty.\n\nopen the editor to enter one?",
                                                 "midi device list empty", 4, 2, 300);
    juce::Component::SafePointer<UIAutomationHeader> self (this);
    messageBox->onResult = [self] (int result)
    {
        if (self == nullptr)
            return;
        if (result == 6 && self->onEditDevice)
            self->onEditDevice (0);
        if (self != nullptr)
            self->messageBox.reset();
    };
    messageBox->show();
}

void UIAutomationHeader::resized()
{
    const auto s = theme.getScale();
    auto scaled = [s] (int v) { return (int)((float)v * s); };
    stepAreaWidth = scaled (35) + 16 * scaled (45);

    muteButton->setBounds (theme.scaleRectangle ({ 8, 8, 15, 15 }));
    selector->setBounds (theme.scaleRectangle ({ 840, 4, 160, 20 }));
    resetButton->setBounds (selector->getRight() + scaled (6), scaled (4), scaled (38), scaled (20));
    editButton->setBounds (resetButton->getRight() + scaled (6), scaled (4), scaled (32), scaled (20));
    exportButton->setBounds (stepAreaWidth + scaled (8), scaled (4), scaled (24), scaled (20));
}

void UIAutomationHeader::paint (juce::Graphics& g)
{
    const auto s = theme.getScale();
    const int h = getHeight();
    g.setGradientFill (juce::ColourGradient (ground, 0.0f, 0.0f, groundGradient, 0.0f, (float)h, false));
    g.fillAll();

    if (muted)
    {
        g.setColour (muteTint);
        g.fillRect (0, 0, juce::jmin (getWidth(), stepAreaWidth), h);
    }

    auto& font = theme.getFont ("THEME_FONT_HEADER");
    g.setFont (font);
    const int cellWidth = (int)(45.0f * s);
    const int length = processor.getSequencerConfig().masterStepLength.get();
    for (int i = 1; i <= 16; ++i)
    {
        const int x = (int)(32.0f * s) + (i - 1) * cellWidth;
        juce::Colour colour = i <= length ? textColour : numberColour;
        if (i == playStep)
        {
            g.setColour (muted ? mutePlayLight : playLight);
            g.fillRect (x, 0, cellWidth, h);
            colour = lightNumberColour;
        }
        g.setColour (colour);
        g.drawText (juce::String (i), x, (int)(9.0f * s), cellWidth, (int)std::ceil (font.getHeight()),
                    juce::Justification::centred, true);
    }

    g.setColour (foundation);
    const int line = juce::jmax (1, (int)s);
    g.fillRect (0, 0, line, h);
    g.fillRect (getWidth() - line, 0, line, h);
}

void UIAutomationHeader::mappingInfoChanged (int track0)
{
    changedTrack.store (track0);
    triggerAsyncUpdate();
}

void UIAutomationHeader::hostTransportChanged (bool)
{
    transportChanged.store (true);
    triggerAsyncUpdate();
}

void UIAutomationHeader::sequencerTimerCallback()
{
    const int step = processor.getPlayer().master().current.get();
    if (step != playStep)
    {
        playStep = step;
        repaint();
    }
}

void UIAutomationHeader::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == StateIds::stepLength)
    {
        repaint();
    }
    else if (property == StateIds::muteAutomation)
    {
        muted = (bool)state.getProperty (StateIds::muteAutomation, false);
        repaint();
    }
    else if (familyByPrefix (property) == Family::automationMode || familyByPrefix (property) == Family::automationMidiCc)
    {
        // A destination or controller change that brings no mapping notice (the engine
        // hears it after this listener): the update looks once the change is made.
        changedTrack.store (0);
        triggerAsyncUpdate();
    }
}

void UIAutomationHeader::handleAsyncUpdate()
{
    if (transportChanged.exchange (false))
    {
        if (processor.getPlayer().running.get() != 0)
        {
            SequencerTimer::startTimer (40);
        }
        else
        {
            playStep = -1;
            SequencerTimer::stopTimer();
            repaint();
        }
    }

    if (changedTrack.exchange (-1) >= 0)
        updateVisibility();
}

//==============================================================================
UITabAutomation::UITabAutomation (const juce::String& name, int, Theme& themeToUse)
    : UITab (name, 1), theme (themeToUse), foundation (themeToUse.getColour ("backcolor-foundation"))
{
}

UITabAutomation::~UITabAutomation() = default;

void UITabAutomation::setHeader (std::unique_ptr<UIAutomationHeader> newHeader)
{
    if (header != nullptr)
        removeChildComponent (header.get());
    header = std::move (newHeader);
    if (header != nullptr)
        addAndMakeVisible (*header);
}

void UITabAutomation::paintOverChildren (juce::Graphics& g)
{
    const auto s = theme.getScale();
    g.setColour (foundation);
    g.fillRect ((float)((int)(35.0f * s) + 16 * (int)(45.0f * s)), 0.0f, s, (float)getHeight());
}
} // namespace varnix
