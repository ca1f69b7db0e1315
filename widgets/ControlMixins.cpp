/*
 * Passes a control's active state on to its children, sends help texts to the status bar and works
 * out positions across nested components. The setters of StatusBarInfo only store; the text
 * reaches the listeners when sendStatusBarInfo is called. The global mouse listener is registered
 * for exactly as long as it exists.
 */
#include "widgets/ControlMixins.h"

namespace varnix
{
void UIStateManager::applyUIStateToChildren (juce::Component& parent, bool enable)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName().isEmpty())
            continue;

        // The enable flag doesn't reach such a child: it gets the state alone.
        if (auto* managed = dynamic_cast<UIStateManager*> (child))
            managed->setUIState (uiState != 0);
        else
            child->setEnabled (uiState != 0 && enable);
    }
}

void StatusBarInfo::setStatusBarInfo (const juce::String& text, StatusBarHandler* handler)
{
    setStatusBarText (text);
    statusBarHandler = handler;
}

bool StatusBarInfo::setStatusBarText (const juce::String& text)
{
    statusText = text;
    hasStatusText = text.isNotEmpty();
    return hasStatusText;
}

void StatusBarInfo::sendStatusBarInfo()
{
    if (hasStatusText && statusBarHandler != nullptr)
        statusBarHandler->listeners.call ([this] (StatusBarHandler::Listener& l)
                                          { l.statusBarTextChanged (statusText); });
}

void StatusBarInfo::clearStatusBarInfo()
{
    if (hasStatusText && statusBarHandler != nullptr)
        statusBarHandler->listeners.call ([] (StatusBarHandler::Listener& l) { l.statusBarTextCleared(); });
}

GlobalMouseListener::GlobalMouseListener()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

GlobalMouseListener::~GlobalMouseListener()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

juce::Rectangle<int> getBoundsInAncestor (const juce::Component& component, const juce::Component* ancestor)
{
    // The walk below starts at the parent, so it would miss the component itself and run on to the
    // top.
    if (&component == ancestor)
        return component.getLocalBounds();

    auto position = component.getPosition();

    // Stops before adding the ancestor's own position: a component at 10, 5 in a parent at 20, 30
    // gives 30, 35.
    for (auto* parent = component.getParentComponent(); parent != nullptr && parent != ancestor;
         parent = parent->getParentComponent())
        position += parent->getPosition();

    return { position.x, position.y, component.getWidth(), component.getHeight() };
}
} // namespace varnix
