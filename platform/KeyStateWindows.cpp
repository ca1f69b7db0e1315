#include "platform/WindowSystemCalls.h"
#include "platform/WindowsCalls.h"

namespace platform::system
{
namespace
{
    /** The virtual-key code of a juce::KeyPress code: the framework's codes of the
        function, cursor and other special keys are virtual-key codes with its extended
        flag; letters are their capitals; a few punctuation keys have keys of their own. */
    int virtualKeyOf (int keyCode)
    {
        constexpr int extendedFlag = 0x10000; // juce::KeyPress's extendedKeyModifier
        if ((keyCode & extendedFlag) != 0)
            return keyCode & 0xffff;

        if (keyCode >= 'a' && keyCode <= 'z')
            return keyCode - 'a' + 'A';

        switch (keyCode)
        {
            case ',': return VK_OEM_COMMA;
            case '+': return VK_OEM_PLUS;
            case '-': return VK_OEM_MINUS;
            case '.': return VK_OEM_PERIOD;
            case ';':
            case ':': return VK_OEM_1;
            case '/':
            case '?': return VK_OEM_2;
            case '[': return VK_OEM_4;
            case ']': return VK_OEM_6;
            default: return keyCode;
        }
    }
} // namespace

bool isKeyDown (int keyCode)
{
    const auto virtualKey = virtualKeyOf (keyCode);
    if (virtualKey <= 0 || virtualKey > 0xff)
        return false;

    // The high bit: down at the moment of the call, whichever window has the focus.
    return (GetAsyncKeyState (virtualKey) & 0x8000) != 0;
}
} // namespace platform::system
