#pragma once

// The editor in a wrapper, as a host shows it, in a window on the X server: the keys go
// through the window's peer as a user's keyboard sends them.
#include "editor/window/VarnixAudioProcessorEditor.h"
#include "gui/GuiTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include <memory>

namespace varnix
{
class KeysWhereTheMusicianTypes : public test::GuiProcessorTest
{
public:
    /** The centre of a part of the editor, in the editor's (and the window's) coordinates. */
    juce::Point<float> at (juce::Component& part) const
    {
        return editor->getLocalArea (&part, part.getLocalBounds()).getCentre().toFloat();
    }

protected:
    ~KeysWhereTheMusicianTypes() override { close(); }

    /** The editor in a wrapper, as a host shows it, in a window on the X server. */
    VarnixAudioProcessorEditor& open (Edition edition = Edition::standalone)
    {
        close();
        if (processor == nullptr)
            makeProcessor (edition);
        editor.reset (dynamic_cast<VarnixAudioProcessorEditor*> (createVarnixEditor (*processor)));
        wrapper = std::make_unique<juce::Component>();
        wrapper->setSize (editor->getWidth(), editor->getHeight());
        wrapper->addAndMakeVisible (*editor);
        window = std::make_unique<test::DesktopWindow> (*wrapper);
        EXPECT_TRUE (test::pumpMessages());
        return *editor;
    }

    void close()
    {
        window.reset();
        if (wrapper != nullptr && editor != nullptr)
            wrapper->removeChildComponent (editor.get());
        editor.reset();
        wrapper.reset();
        test::pumpMessages();
    }

    bool press (const juce::KeyPress& key)
    {
        const auto used = window->keyPress (key);
        EXPECT_TRUE (test::pumpMessages());
        return used;
    }

    std::unique_ptr<VarnixAudioProcessorEditor> editor;
    std::unique_ptr<juce::Component> wrapper;
    std::unique_ptr<test::DesktopWindow> window;
};
} // namespace varnix
