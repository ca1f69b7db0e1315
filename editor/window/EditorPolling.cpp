// The editor window's timers: the polled state of the processor and the transport, and the
// automatic store of edits.

#include "editor/window/VarnixAudioProcessorEditor.h"

#include "editor/window/EditorProcessorAccess.h"
#include "platform/Clock.h"
#include "platform/ForegroundWindow.h"
#include "state/AppSettings.h"
#include "state/StateIdentifiers.h"

namespace varnix
{
namespace
{
    /** An edit is stored automatically once it is this old. */
    constexpr std::int64_t automaticStoreDelayMs = 5000;
} // namespace

//==============================================================================
// Polling

void VarnixAudioProcessorEditor::uiTimerCallback()
{
    if (editoraccess::takeWorkerStartRequest (processor))
        processor.getDeviceSession().startWorkerThreads();

    // An engine write behind the tree's back (the chord editor) is handled as a refresh
    // that came from an edit.
    const auto refresh = editoraccess::takeStateRefreshRequest (processor);
    const auto engineChanged = editoraccess::takeEngineChanged (processor);
    if (refresh || engineChanged)
    {
        processor.refreshStateTree();
        if (!(refresh && editoraccess::takeStateRefreshFromLoad (processor)))
            processor.markPatternEdited();
    }

    const auto running = editoraccess::isTransportRunning (processor);
    if (running != lastTransportRunning)
    {
        lastTransportRunning = running;
        processor.callHostTransportListeners (running);
    }

    if (editoraccess::getPatternEditTime (processor) > 0)
    {
        const auto now = platform::currentTimeMillis();
        if (editoraccess::isStandaloneEdition (processor))
        {
            storeIfHiddenByHost();
            runStandaloneAutomaticStore (now);
        }
        else
            runAutomaticStore (now);
    }

    updateReleaseLatchButton();

    if (editoraccess::isStandaloneEdition (processor) &&
        editoraccess::takeHostNoticeOlderThan (processor, platform::currentTimeMillis(), StandaloneHost::hostNoticeDelayMs))
        processor.getStandaloneHost().notifyHostOfStateChange();

    for (auto& column : steps)
        if (column != nullptr)
            column->updateMouseHover();
    if (stepCaptionBar != nullptr)
        stepCaptionBar->getScaleKeyboard().updateHoveredKey();
}

void VarnixAudioProcessorEditor::runAutomaticStore (std::int64_t now)
{
    const auto stamp = editoraccess::getPatternEditTime (processor);
    if (stamp > 0 && now - stamp > automaticStoreDelayMs)
        processor.autoStorePattern();
}

void VarnixAudioProcessorEditor::storeIfHiddenByHost()
{
    // Asked only while an edit waits, so the window system is not asked on every tick.
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    if (!platform::isWindowHidden ((std::uintptr_t)peer->getNativeHandle()))
    {
        seenShown = true;
        return;
    }

    // Not yet shown (a host that maps the window late) is no close.
    if (!std::exchange (seenShown, false))
        return;

    storeUnsavedOnClose();
    processor.getStandaloneHost().announcePendingNoticeAtEditorClose();
}

void VarnixAudioProcessorEditor::runStandaloneAutomaticStore (std::int64_t now)
{
    const auto stamp = editoraccess::getPatternEditTime (processor);
    if (stamp <= 0 || now - stamp <= automaticStoreDelayMs)
        return;

    // The edit no longer waits: the window seen shown meanwhile says nothing of the next one.
    editoraccess::takePatternEditTime (processor);
    seenShown = false;
    const auto pattern = editoraccess::getCurrentPattern (processor);
    if (!processor.isPatternModified (pattern))
        return;

    if (getAppSettings().instantPatternSave.get())
    {
        processor.storePattern (pattern, false);
        processor.countFilledPatterns();
        processor.callPatternChangedListeners (0, true);
        return;
    }

    // The edit copy, kept in the project until the pattern itself is stored.
    constexpr int editBlock = 0;
    constexpr int editCopyLayout = 2;
    processor.storePattern (editBlock, false);
    processor.setStoredValue (editBlock, StateIds::patternNo,
                              VarnixAudioProcessor::toStoredValue (StateIds::patternNo, pattern));
    processor.setStoredValue (editBlock, StateIds::layout,
                              VarnixAudioProcessor::toStoredValue (StateIds::layout, editCopyLayout));
}

void VarnixAudioProcessorEditor::hostTransportChanged (bool)
{
    hostTransportPending = true;
    triggerAsyncUpdate();
}

void VarnixAudioProcessorEditor::handleAsyncUpdate()
{
    if (!hostTransportPending)
        return;

    hostTransportPending = false;
    updateTransportDisplay();
    dropAutomationTargetsOutsideMode();
}

void VarnixAudioProcessorEditor::updateTransportDisplay()
{
    if (editoraccess::isTransportRunning (processor))
    {
        SequencerTimer::startTimer (40);
    }
    else
    {
        SequencerTimer::stopTimer();
        // Both captions at once; the counter repaints itself.
        if (barCounter != nullptr)
            barCounter->setTexts ("1", {});
    }
    updateReleaseLatchButton();
}

void VarnixAudioProcessorEditor::sequencerTimerCallback()
{
    if (barCounter == nullptr)
        return;

    // Read without a lock while the audio thread counts: a stale bar shows one tick late.
    const auto bar = juce::String (processor.getPlayer().barCounter.get());
    // Only a new bar repaints the counter.
    if (bar != barCounter->getCaption() || barCounter->getOnCaption().isNotEmpty())
        barCounter->setTexts (bar, {});
}
} // namespace varnix
