#include "widgets/FocusRelease.h"

namespace varnix
{
namespace
{
    bool isWithin (const juce::Component& scope, const juce::Component* component)
    {
        return component != nullptr && (component == &scope || scope.isParentOf (component));
    }

    /** The label inside the scope whose edit field is (or holds) the component; null when none. */
    juce::Label* findEditingLabel (juce::Component& scope, juce::Component* component)
    {
        for (auto* c = component; c != nullptr && isWithin (scope, c); c = c->getParentComponent())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                if (label->isBeingEdited())
                    return label;
        return nullptr;
    }
} // namespace

void releaseFocusWithin (juce::Component& scope)
{
    const juce::Component::SafePointer<juce::Component> alive (&scope);

    // What ends an edit can move the focus again (a stored name selects its row): a few
    // rounds, each of which either ends an edit or gives the focus away.
    for (int round = 0; round < 4 && alive != nullptr; ++round)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (!isWithin (scope, focused))
            break;

        if (auto* label = findEditingLabel (scope, focused))
        {
            label->hideEditor (label->doesLossOfFocusDiscardChanges());
            continue;
        }

        focused->giveAwayKeyboardFocus();
    }

    if (alive == nullptr)
        return;

    // The accessibility focus may stay on a row or cell without the keyboard focus.
    if (auto* handler = scope.getAccessibilityHandler())
        if (handler->hasFocus (true))
            handler->giveAwayFocus();
}
} // namespace varnix
