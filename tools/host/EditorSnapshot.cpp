#include "tools/host/EditorSnapshot.h"

#include "tools/host/Output.h"
#include "tools/host/Screen.h"

#include <cmath>
#include <cstdlib>

namespace juce
{
// JUCE's own step of its message loop; runDispatchLoopUntil needs modal loops, which the
// shared JUCE build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace host
{
namespace
{
    void pumpFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
            juce::Thread::sleep (2);
        }
    }
} // namespace

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance,
                                                       const HostOptions& options)
{
    if (!instance.hasEditor())
    {
        printError ("the plug-in has no editor");
        return {};
    }

    // JUCE's LV2 hosting embeds the plug-in's X11 window in one of its own as it makes the
    // editor: without a display it fails inside the framework instead of making none.
    if (instance.getPluginDescription().pluginFormatName == "LV2" &&
        juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        printError ("an LV2 plug-in's editor needs a display (run under xvfb-run)");
        return {};
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

    if (editor == nullptr)
    {
        printError ("the plug-in made no editor");
        return {};
    }

    const auto opened = juce::Time::getMillisecondCounterHiRes();
    const bool show =
        options.editorPng != juce::File() || options.editorWidth > 0 || options.editorScale > 0.0;

    if (show)
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            printError ("showing the editor needs a display (run under xvfb-run)");
            return {};
        }

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pumpFor (200);

        auto width = options.editorWidth, height = options.editorHeight;
        if (options.editorScale > 0.0)
        {
            width = (int)std::lround (1092.0 * options.editorScale);
            height = (int)std::lround (800.0 * options.editorScale);
        }
        if (width > 0 && height > 0)
            editor->setSize (width, height);

        // The plug-in paints through the run loop the host gives it: let it.
        pumpFor (options.editorWaitMs);
    }
    else if (options.editorFrom >= 0)
    {
        // Kept open while the host plays: its timers and updates run meanwhile.
        pumpFor (options.editorWaitMs);
    }

    printLine ("EDITOR width=" + juce::String (editor->getWidth()) + " height=" +
               juce::String (editor->getHeight()) + " open_ms=" + juce::String (opened - started, 1));
    return editor;
}

bool closeEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const HostOptions& options)
{
    if (editor == nullptr)
        return false;

    juce::String error;

    if (options.editorPng != juce::File())
    {
        auto* peer = editor->getPeer();
        const auto area = peer != nullptr ? peer->getBounds() : editor->getScreenBounds();
        const auto image = grabScreenArea (area, error);

        if (!image.isValid())
        {
            printError (error);
            return false;
        }

        options.editorPng.deleteFile();
        juce::FileOutputStream stream (options.editorPng);
        juce::PNGImageFormat png;

        if (!stream.openedOk() || !png.writeImageToStream (image, stream))
        {
            printError ("cannot write " + options.editorPng.getFullPathName());
            return false;
        }

        printLine ("EDITOR_PNG width=" + juce::String (image.getWidth()) +
                   " height=" + juce::String (image.getHeight()) +
                   " file=" + quoted (options.editorPng.getFullPathName()));
    }

    const auto closing = juce::Time::getMillisecondCounterHiRes();
    editor.reset();
    printLine ("EDITOR_CLOSED close_ms=" +
               juce::String (juce::Time::getMillisecondCounterHiRes() - closing, 1));

    // What the closed editor left on the queue (deferred deletes, updates) runs now.
    dispatchPendingMessages();
    return true;
}

bool runEditor (juce::AudioPluginInstance& instance, const HostOptions& options)
{
    auto editor = openEditor (instance, options);
    return editor != nullptr && closeEditor (std::move (editor), options);
}

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace host
