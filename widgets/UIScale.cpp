/*
 * Hands one new scale to the skin, the look-and-feels, the theme and the scaler in turn, passing
 * over null look-and-feels and a null scaler.
 */
#include "widgets/UIScale.h"

namespace varnix
{
void applyUIScale (float newScale, SkinDrawables& skin, std::initializer_list<LookAndFeelBase*> lookAndFeels,
                   Theme& theme, ComponentScaler* scaler)
{
    skin.setScale (newScale);

    for (auto* lookAndFeel : lookAndFeels)
        if (lookAndFeel != nullptr)
            lookAndFeel->setUIScale (newScale);

    theme.setScale (newScale);

    if (scaler != nullptr)
        scaler->rescale (newScale);
}
} // namespace varnix
