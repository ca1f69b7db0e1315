/*
 * Keeps the layout at one scale as the reference and derives each later layout from it, so
 * rounding errors don't build up however often the scale changes.
 */
#include "widgets/ComponentScaler.h"

#include "widgets/ControlMixins.h"

#include <algorithm>
#include <cmath>

namespace varnix
{
void ComponentScaler::setScale (float scale)
{
    currentScale = recordedScale = scale;
    ratio = 1.0f;
}

void ComponentScaler::addComponent (juce::Component& parent)
{
    // Recording a parent again after a rescale would replace the reference bounds with scaled
    // ones, and ratio would then be applied on top of them.
    if (std::find (registeredParents.begin(), registeredParents.end(), &parent) != registeredParents.end())
        return;

    for (auto* child : parent.getChildren())
        if (child->getName().isNotEmpty())
            recordedBounds[child] = child->getBounds();

    registeredParents.push_back (&parent);
}

void ComponentScaler::rescale (float newScale)
{
    if (newScale == currentScale)
        return;

    currentScale = newScale;
    ratio = (1.0f / recordedScale) * newScale;

    for (const auto& [component, bounds] : recordedBounds)
    {
        if (dynamic_cast<NoResizeHandler*> (component) != nullptr)
            continue;

        // The edges round outwards: x 3 and width 5 at ratio 1.5 give 4.5 and 12, so left is 4 and
        // the width 8.
        const auto left = std::floor ((float)bounds.getX() * ratio);
        const auto top = std::floor ((float)bounds.getY() * ratio);
        const auto right = std::ceil ((float)bounds.getX() * ratio + (float)bounds.getWidth() * ratio);
        const auto bottom = std::ceil ((float)bounds.getY() * ratio + (float)bounds.getHeight() * ratio);
        component->setBounds ((int)left, (int)top, (int)(right - left), (int)(bottom - top));
    }
}
} // namespace varnix
