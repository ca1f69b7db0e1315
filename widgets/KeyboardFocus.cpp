/*
 * Turns off the focus wish of the button passed in.
 */
#include "widgets/KeyboardFocus.h"

namespace varnix
{
void keepKeysOffButton (juce::Button& button)
{
    button.setWantsKeyboardFocus (false);
}
} // namespace varnix
