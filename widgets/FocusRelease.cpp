#include "widgets/FocusRelease.h"

#include "widgets/UIEditLabel.h"

#include <vector>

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

    void collectEditingLabels (juce::Component& component, std::vector<juce::Component::SafePointer<juce::Label>>& found)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->isBeingEdited())
            found.emplace_back (label);
        for (auto* child : component.getChildren())
            collectEditingLabels (*child, found);
    }

    /** Ends a label's edit as the focus leaving it ends it. Every editable field of the
        product is a UIEditLabel, which decides what the edit leaves. */
    void endEditOf (juce::Label& label)
    {
        if (auto* field = dynamic_cast<UIEditLabel*> (&label))
            field->endEdit (UIEditLabel::EditEnd::focusLeaves);
        else
            label.hideEditor (label.doesLossOfFocusDiscardChanges());
    }
} // namespace

void releaseFocusWithin (juce::Component& scope)
{
    const juce::Component::SafePointer<juce::Component> alive (&scope);

    // Every open field, not only the focused one: a field the focus has just left ends its
    // edit through a posted message, which never arrives once the field is gone. Collected
    // first, since what an ended edit does may rebuild a list's cells.
    std::vector<juce::Component::SafePointer<juce::Label>> editing;
    collectEditingLabels (scope, editing);
    for (auto& label : editing)
        if (alive != nullptr && label != nullptr && label->isBeingEdited())
            endEditOf (*label);

    // What ends an edit can move the focus again (a stored name selects its row): a few
    // rounds, each of which either ends an edit or gives the focus away.
    for (int round = 0; round < 4 && alive != nullptr; ++round)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (!isWithin (scope, focused))
            break;

        if (auto* label = findEditingLabel (scope, focused))
        {
            endEditOf (*label);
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
