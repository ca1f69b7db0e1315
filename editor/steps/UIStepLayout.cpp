// The layout of a step column: the design rectangles of its controls and their placement at
// every UI scale.

#include "editor/steps/UIStep.h"

#include <cmath>

namespace varnix
{
namespace
{
    // Rounds the edges, not the size, so neighbours that share an edge before scaling never leave
    // a gap. { 5, 50, 24, 16 } at 1.25 has edges 6.25, 62.5, 36.25 and 82.5, which become 6, 62,
    // 37 and 83: a 31 by 21 rectangle, where scaling the width alone would give 30.
    juce::Rectangle<int> scaleBy (juce::Rectangle<int> r, float factor)
    {
        // The smallest integer rectangle holding the scaled one: x and y down, right and bottom up.
        const auto x = std::floor ((float)r.getX() * factor);
        const auto y = std::floor ((float)r.getY() * factor);
        const auto right = std::ceil ((float)r.getRight() * factor);
        const auto bottom = std::ceil ((float)r.getBottom() * factor);
        return { (int)x, (int)y, (int)(right - x), (int)(bottom - y) };
    }
} // namespace

//==============================================================================
void UIStep::fillLayoutTable()
{
    // Unscaled rectangles in the column's own coordinates. Keys are matched letter for letter by
    // getLayoutRectangle, so a key changed here must change at its users too, or they get an empty
    // rectangle.
    const struct
    {
        const char* key;
        int x, y, w, h;
    } column[] = {
        { "BOUNDS_NUMBER", 0, 0, 55, 30 },
        { "BOUNDS_NUMBER_INDICATOR", 0, 0, 55, 30 },
        { "PLAY", 1, 11, 18, 18 },
        { "ALL_LOCK", 38, 11, 18, 18 },
        { "ON_COTAINER", 0, 30, 55, 44 },
        { "BOUNDS_ON_INDICATOR", 5, 38, 24, 6 },
        { "BOUNDS_ON", 5, 50, 24, 16 },
        { "BOUNDS_ON_RND", 34, 50, 16, 16 },
        { "BOUNDS_ON_PROB", 33, 50, 18, 18 },
        { "BOUNDS_ON_LOCK", 33, 31, 18, 18 },
        { "PITCH_COTAINER", 0, 74, 55, 257 },
        { "BOUNDS_PITCH_INDICATOR", 5, 80, 24, 6 },
        { "BOUNDS_PITCH", 5, 90, 24, 214 },
        { "BOUNDS_PITCH_RND", 34, 90, 16, 16 },
        { "BOUNDS_PITCH_LOCK", 33, 111, 18, 18 },
        { "BOUNDS_PITCH_VAL", 34, 288, 16, 16 },
        { "BOUNDS_PITCH_CHRD", 5, 308, 43, 17 },
        { "OCTAVE_COTAINER", 0, 383, 55, 97 },
        { "BOUNDS_OCTAVE_INDICATOR", 5, 389, 24, 6 },
        { "BOUNDS_OCTAVE", 5, 399, 24, 72 },
        { "BOUNDS_OCTAVE_RND", 34, 399, 16, 16 },
        { "BOUNDS_OCTAVE_LOCK", 33, 420, 18, 18 },
        { "BOUNDS_OCTAVE_VAL", 30, 459, 24, 16 },
        { "BOUNDS_TAB_CONTAINER", 0, 511, 55, 163 },
    };
    for (const auto& e : column)
        layout[e.key] = { e.x, e.y, e.w, e.h };

    // The five sub-tabs share one set of rectangles, in the sub-tab container's coordinates.
    const char* sections[] = { "DURATION", "VELOCITY", "SWING", "DIVIDER", "NOTEREPEAT" };
    for (const auto* s : sections)
    {
        const juce::String name (s);
        layout["BOUNDS_" + name + "_INDICATOR"] = { 5, 5, 24, 6 };
        layout["BOUNDS_" + name] = { 5, 16, 24, 138 };
        layout["BOUNDS_" + name + "_RND"] = { 34, 16, 16, 16 };
        // Note repeat has three transpose controls between its dice and its lock; a lock at y 37
        // would cover the first of them, so its rectangle is set below the loop, at y 103.
        if (name != "NOTEREPEAT")
            layout["BOUNDS_" + name + "_LOCK"] = { 33, 37, 18, 18 };
        // Divider and note repeat name their label "VALUE", the others "VAL".
        const auto valueKey = (name == "DIVIDER" || name == "NOTEREPEAT") ? "_VALUE" : "_VAL";
        layout["BOUNDS_" + name + valueKey] = { 30, 140, 24, 16 };
    }
    layout["BOUNDS_NOTEREPEAT_TRANSPOSE"] = { 34, 38, 16, 16 };
    layout["BOUNDS_NOTEREPEAT_TRANSPOSE_START"] = { 34, 60, 16, 16 };
    layout["BOUNDS_NOTEREPEAT_TRANSPOSE_OFFSET"] = { 33, 82, 18, 18 };
    layout["BOUNDS_NOTEREPEAT_LOCK"] = { 33, 103, 18, 18 };
}

// Uses find rather than operator[], so an unknown key yields an empty rectangle and adds no entry
// to the table.
juce::Rectangle<int> UIStep::getLayoutRectangle (const juce::String& key) const
{
    const auto found = layout.find (key);
    return found != layout.end() ? found->second : juce::Rectangle<int>();
}

juce::Rectangle<int> UIStep::scaled (const juce::String& key) const
{
    return theme->scaleRectangle (getLayoutRectangle (key));
}

//==============================================================================
void UIStep::registerChildBounds()
{
    // Records where the children stand now, as the base for later scaling. This must run while
    // they are laid out for registrationScale, because resized() divides by that scale. Children
    // without a name are left out here and in resized().
    for (auto* child : getChildren())
        if (child->getName().isNotEmpty())
            childBounds[child] = child->getBounds();

    for (auto& container : tabContainers)
        for (auto* child : container->getChildren())
            if (child->getName().isNotEmpty())
                childBounds[child] = child->getBounds();
}

void UIStep::resized()
{
    const auto scale = theme->getScale();
    // Work is done for a new scale only; a change of size at the same scale moves nothing.
    if (scale == appliedScale)
        return;

    appliedScale = scale;
    // The factor is relative to the registered bounds, not to the last ones, so rounding does not
    // add up over several scale changes. Registered at 1.5 and now at 3, everything doubles.
    const auto factor = scale / registrationScale;

    auto place = [this, factor] (juce::Component* child)
    {
        if (child->getName().isEmpty())
            return;
        const auto found = childBounds.find (child);
        // A child added after registration has no entry and keeps its bounds.
        if (found != childBounds.end())
            child->setBounds (scaleBy (found->second, factor));
    };

    for (auto* child : getChildren())
        place (child);
    for (auto& container : tabContainers)
        for (auto* child : container->getChildren())
            place (child);
}

// Sections from durationSection on map to the tab containers by their distance from it, so
// durationSection + 2 gives container 2. The clamp sends a value outside the known sections to the
// nearest container instead of past the array.
juce::Component& UIStep::getLaneContainer (int section) const noexcept
{
    switch (section)
    {
    case onSection:
        return *onContainer;
    case pitchSection:
        return *pitchContainer;
    case octaveSection:
        return *octaveContainer;
    default:
        return *tabContainers[(size_t)juce::jlimit (0, 4, section - durationSection)];
    }
}
} // namespace varnix
