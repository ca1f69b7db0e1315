// The editor's keyboard shortcuts: the Max device's transport on Space, the chord step on
// the arrows and digits, high contrast on F2 and F3, the render mode on Ctrl+Shift+R and
// the step clipboard on Escape.

#include "editor/steps/Clipboard.h"
#include "editor/window/EditorProcessorAccess.h"
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "platform/KeyState.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"
#include "storage/DatabaseAccess.h"
#include "storage/SettingsKeys.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/UIDialog.h"

namespace varnix
{
namespace
{
    /** Shared by every window of the process: a Space held down in one window keeps Space
        from toggling the transport in any of them until it is let go. Message thread. */
    bool spaceKeyHeld = false;

    /** The step after Space: the key is re-checked, and the held mark cleared, this long
        apart. */
    constexpr int spaceCheckIntervalMs = 20;

    constexpr int firstStepDigit = '1';
    constexpr int lastStepDigit = '8';

    /** The digit 1..8 of a step key, 0 for any other key. With Shift the window system
        reports the shifted character ("#" for Shift+3 on many layouts, "§" on others),
        so a shifted key that is no digit counts as the digit key held down with it. */
    int stepDigitOf (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        if (code >= firstStepDigit && code <= lastStepDigit)
            return code - firstStepDigit + 1;

        if (!key.getModifiers().isShiftDown())
            return 0;

        for (auto digit = firstStepDigit; digit <= lastStepDigit; ++digit)
            if (platform::isKeyPhysicallyDown (digit))
                return digit - firstStepDigit + 1;

        return 0;
    }

    bool hasNoModifiers (const juce::ModifierKeys& modifiers) noexcept
    {
        return !modifiers.isShiftDown() && !modifiers.isCtrlDown() && !modifiers.isAltDown();
    }

    bool isRenderModeKey (int keyCode) noexcept
    {
        return keyCode == 'R' || keyCode == 'r';
    }

    juce::String renderModeNoticeText (int mode)
    {
        const juce::String keys ("[STRG + Shift + R]");
        if (mode == 2)
            return "OpenGL rendering has been activated!\n\nIf you notice impairments in UI performance, "
                   "press:\n\n\t" +
                   keys + "\n\nagain to switch back to software rendering.";
        return "Software rendering has been activated!\n\nIf you notice impairments in UI performance, "
               "press\n\n\t" +
               keys + "\n\nagain to switch back to OpenGL rendering.";
    }
} // namespace

//==============================================================================
bool VarnixAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    const auto plain = hasNoModifiers (key.getModifiers());
    const auto onSequencerTab = getMainTab() == 0;
    // The stand-alone edition has no device whose transport Space could start.
    const auto handlesSpace = !editoraccess::isStandaloneEdition (processor);

    if (answerQuestionOrCloseDialog (key))
        return true;

    if (code == juce::KeyPress::escapeKey && plain)
    {
        Clipboard::clearAll();
        return handleKeyTail (key);
    }

    // The 20 ms step after Space comes back here as a press without a key.
    if (code == 0 && handlesSpace)
    {
        spaceCheck.schedule (platform::isKeyPhysicallyDown (juce::KeyPress::spaceKey)
                                 ? SpaceCheckTimer::Action::recheck
                                 : SpaceCheckTimer::Action::clearHeld);
        return true;
    }

    if (code == juce::KeyPress::spaceKey && plain && handlesSpace)
    {
        // The system repeats a held key: only the first press of a hold toggles.
        if (spaceKeyHeld)
            return true;

        processor.getDeviceSession().sendToggleTransport();
        spaceKeyHeld = true;
        spaceCheck.schedule (SpaceCheckTimer::Action::recheck);
        return true;
    }

    if (code == juce::KeyPress::leftKey && plain && onSequencerTab)
    {
        const auto step = getChordStep();
        if (step >= 2)
            selectChordStep (step - 1);
        return true;
    }

    if (code == juce::KeyPress::rightKey && plain && onSequencerTab)
    {
        const auto step = getChordStep();
        // A missing "chordstep" reads 0, so the right arrow starts at step 1.
        if (step < 16)
            selectChordStep (step + 1);
        return true;
    }

    if (code == juce::KeyPress::F2Key && plain)
    {
        applyHighContrast();
        return true;
    }

    if (code == juce::KeyPress::F3Key && plain)
    {
        auto& sticky = getAppSettings().highContrastMode;
        sticky.set (!sticky.get());
        // Kept for this session even when it cannot be stored.
        setSetting (SettingsKeys::highContrastMode, sticky.get() ? "1" : "0");
        applyHighContrast();
        return true;
    }

    return handleKeyTail (key);
}

bool VarnixAudioProcessorEditor::answerQuestionOrCloseDialog (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (!hasNoModifiers (key.getModifiers()) ||
        (code != juce::KeyPress::escapeKey && code != juce::KeyPress::returnKey))
        return false;

    // The question comes first: it covers the dialog it may have come from.
    if (auto* box = UIMessageBox::findOpenOn (*this))
        return box->answerKey (key);

    if (code == juce::KeyPress::escapeKey && dialogOpen && currentDialog != nullptr)
    {
        currentDialog->closeDialog();
        return true;
    }
    return false;
}

std::unique_ptr<juce::ComponentTraverser> VarnixAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<ShortcutFocusTraverser>();
}

bool VarnixAudioProcessorEditor::handleKeyTail (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers();

    // Alt is left out on purpose: Ctrl+Alt+Shift+R switches too.
    if (!isMessageBoxOpen() && !dialogOpen && modifiers.isCtrlDown() && modifiers.isShiftDown() &&
        isRenderModeKey (code))
        toggleRenderMode();

    // Shift gives the second half of the steps; an open dialog does not stop it.
    if (const auto digit = stepDigitOf (key); digit > 0 && getMainTab() == 0)
    {
        selectChordStep (digit + (modifiers.isShiftDown() ? 8 : 0));
        return true;
    }

    return false;
}

bool VarnixAudioProcessorEditor::keyStateChanged (bool isKeyDown, juce::Component*)
{
    // The release of F2 (or of any key once F2 is up) ends the momentary high contrast.
    if (!isKeyDown && !platform::isKeyPhysicallyDown (juce::KeyPress::F2Key) &&
        !getAppSettings().highContrastMode.get())
    {
        processor.getStateTree().setProperty (StateIds::highContrastMode, false, processor.getUndoManager());
        applyHighContrast();
    }
    return false;
}

bool VarnixAudioProcessorEditor::selectChordStep (int step)
{
    // "chordstep" comes from the state tree and can hold anything: other numbers select none.
    auto* column = getStep (step);
    if (column == nullptr)
        return false;

    // As a click would: the column makes itself the chord step and the editor follows.
    column->getChordSelector().setToggleState (true, juce::sendNotification);
    return true;
}

//==============================================================================
void VarnixAudioProcessorEditor::applyHighContrast()
{
    const auto on =
        platform::isKeyPhysicallyDown (juce::KeyPress::F2Key) || getAppSettings().highContrastMode.get();

    highContrastActive = on;
    if (patternControl != nullptr)
    {
        patternControl->setHighContrast (on);
        patternControl->repaint();
    }

    // Every control bound to it repaints in its high-contrast colours.
    processor.getStateTree().setProperty (StateIds::highContrastMode, on, processor.getUndoManager());
    repaint();
}

void VarnixAudioProcessorEditor::toggleRenderMode()
{
    const auto wasAttached = isOpenGLAttached();
    if (wasAttached)
        detachOpenGL();
    else
        attachOpenGL();

    const auto attached = isOpenGLAttached();
    if (attached == wasAttached)
        return;

    const auto mode = attached ? 2 : 1;
    const auto stored = setSetting (SettingsKeys::guiRenderMode, juce::String (mode));

    // The rendering stays switched either way; only a stored mode is the next start's mode,
    // and only then is there something to tell.
    if (!stored)
        return;

    getAppSettings().guiRenderMode.set (mode);
    showRenderModeNotice (mode);
}

void VarnixAudioProcessorEditor::showRenderModeNotice (int mode)
{
    constexpr int informationIcon = 1;
    constexpr int okButton = 0;
    constexpr int width = 300;

    currentMessageBox.reset();
    currentMessageBox = std::make_unique<UIMessageBox> (
        messageBoxContext->parent, *messageBoxContext->theme, *messageBoxContext->skin,
        renderModeNoticeText (mode), "GUI Render Mode changed!", informationIcon, okButton, width);
    currentMessageBox->setAlwaysOnTop (true);
    // The box allows being deleted from inside its own callback; nothing of it is touched
    // afterwards.
    currentMessageBox->onResult = [this] (int) { currentMessageBox.reset(); };
    currentMessageBox->show();
}

bool VarnixAudioProcessorEditor::isMessageBoxOpen() const
{
    if (currentMessageBox != nullptr)
        return true;

    // The parts of the window open their questions on it too (the pattern slots' "Save
    // Changes?").
    return UIMessageBox::findOpenOn (*this) != nullptr;
}

//==============================================================================
bool VarnixAudioProcessorEditor::isSpaceKeyHeld() noexcept
{
    return spaceKeyHeld;
}

bool VarnixAudioProcessorEditor::isSpaceCheckPending() const noexcept
{
    return spaceCheck.pending != SpaceCheckTimer::Action::none;
}

void VarnixAudioProcessorEditor::runPendingSpaceCheck()
{
    if (isSpaceCheckPending())
        spaceCheck.timerCallback();
}

VarnixAudioProcessorEditor::SpaceCheckTimer::~SpaceCheckTimer()
{
    stopTimer();
    if (pending != Action::none)
        spaceKeyHeld = false;
}

void VarnixAudioProcessorEditor::SpaceCheckTimer::schedule (Action next)
{
    // A later step replaces a waiting one: both would do the same 20 ms from now.
    pending = next;
    startTimer (spaceCheckIntervalMs);
}

void VarnixAudioProcessorEditor::SpaceCheckTimer::timerCallback()
{
    stopTimer();
    const auto action = pending;
    pending = Action::none;

    if (action == Action::recheck)
        editor.keyPressed (juce::KeyPress(), &editor);
    else if (action == Action::clearHeld)
        spaceKeyHeld = false;
}
} // namespace varnix
