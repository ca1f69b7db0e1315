/*
 * Carries a decided quit to the handler set or, without one, to the JUCE application. The
 * quitDecided flag lets answerQuitRequest tell such a quit from a fresh request, which goes to
 * closeRequested instead. Both direct ways end in quitUnlessInstalling, so a running installation
 * still holds the quit back.
 */
#include "installer/window/QuitRequest.h"

#include "installer/engine/InstallEngine.h"

#include <juce_events/juce_events.h>

namespace varnix::installer
{
namespace
{
    std::function<void()>& handlerSlot() // message thread only
    {
        static std::function<void()> handler;
        return handler;
    }

    bool quitDecided = false; // message thread: requestApplicationQuit is on its way
} // namespace

void requestApplicationQuit()
{
    if (auto& handler = handlerSlot())
    {
        handler();
        return;
    }

    if (auto* application = juce::JUCEApplicationBase::getInstance())
    {
        // Without the flag, an answerQuitRequest reached from this call would ask the user again
        // after a "Yes".
        quitDecided = true;
        application->systemRequestedQuit();
        quitDecided = false;
    }
}

void answerQuitRequest (const std::function<void()>& quit, const std::function<void()>& closeRequested)
{
    if (quitDecided || !closeRequested)
    {
        quitDecided = false;
        quitUnlessInstalling (quit);
        return;
    }
    closeRequested();
}

void setQuitRequestHandler (std::function<void()> handler)
{
    handlerSlot() = std::move (handler);
}

void quitUnlessInstalling (const std::function<void()>& quit)
{
    if (isInstalling())
        return;

    if (quit)
        quit();
}
} // namespace varnix::installer
