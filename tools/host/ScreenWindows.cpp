/*
 * Copies the desktop into a GDI bitmap and from there into a JUCE image, and puts clicks and keys
 * into the system's input queue with SendInput. The functions share no state. Failure comes back
 * as an invalid image or false, with the reason in the caller's error string. A key combination is
 * worked out completely before the first event is sent, so an unknown key types nothing.
 */
#include "tools/host/Screen.h"

#include <windows.h>

#include <vector>

namespace host
{
juce::Image grabScreenArea (juce::Rectangle<int> area, juce::String& error)
{
    auto* screen = GetDC (nullptr);
    if (screen == nullptr)
    {
        error = "cannot read the screen";
        return {};
    }

    auto* memory = CreateCompatibleDC (screen);
    BITMAPINFO format {};
    format.bmiHeader.biSize = sizeof (format.bmiHeader);
    format.bmiHeader.biWidth = area.getWidth();
    format.bmiHeader.biHeight = -area.getHeight(); // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    // The section's memory belongs to the bitmap: bits is valid until DeleteObject, so the pixels
    // are copied into the image before the cleanup below.
    auto* bitmap = CreateDIBSection (memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;

    if (memory == nullptr || bitmap == nullptr || bits == nullptr)
        error = "cannot make a bitmap for the screen";
    else
    {
        // The DC's own bitmap is kept and selected again at the end, because GDI does not delete a
        // bitmap that is still selected into a DC.
        auto* previous = SelectObject (memory, bitmap);

        // CAPTUREBLT takes layered windows into the picture too.
        if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(),
                    SRCCOPY | CAPTUREBLT) == 0)
            error = "cannot read the screen";
        else
        {
            // GDI may batch its calls; the flush completes the copy before the loop reads the
            // memory directly.
            GdiFlush();
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            const auto* rows = static_cast<const juce::uint32*> (bits);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // Rows of 32-bit pixels need no padding, so the index is plain: in an area 100
                    // wide, x 5 of row 2 is element 205. A value of 0x336699 is red 0x33, green
                    // 0x66, blue 0x99.
                    const auto value = rows[(size_t)y * (size_t)area.getWidth() + (size_t)x];
                    pixels.setPixelColour (x, y,
                                           juce::Colour ((juce::uint8)(value >> 16), (juce::uint8)(value >> 8),
                                                         (juce::uint8)value));
                }
        }

        SelectObject (memory, previous);
    }

    if (bitmap != nullptr)
        DeleteObject (bitmap);
    if (memory != nullptr)
        DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

bool clickOnScreen (int x, int y, juce::String& error)
{
    // The pointer must be in place first: the button events below carry no position and act where
    // it stands.
    if (SetCursorPos (x, y) == 0)
    {
        error = "cannot move the pointer";
        return false;
    }

    INPUT inputs[2] {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;

    // Press and release go in one call, so that no other input comes between them. SendInput
    // returns how many events it inserted.
    if (SendInput (2, inputs, sizeof (INPUT)) != 2)
    {
        error = "the system took no input";
        return false;
    }

    return true;
}

bool typeKeys (const juce::String& keys, juce::String& error)
{
    std::vector<WORD> codes;
    auto names =
        juce::StringArray::fromTokens (keys.endsWith ("++") ? keys.dropLastCharacters (2) : keys, "+", {});
    if (keys == "+" || keys.endsWith ("++"))
        names.add ("+");

    for (const auto& name : names)
    {
        const auto lower = name.toLowerCase();
        // Named keys are matched in any case of letters. A 0 means no name matched; a single
        // character then gets a second chance through the keyboard layout.
        WORD code = lower == "shift"                        ? VK_SHIFT
                    : lower == "ctrl" || lower == "control" ? VK_CONTROL
                    : lower == "alt"                        ? VK_MENU
                    : lower == "return"                     ? VK_RETURN
                    : lower == "escape"                     ? VK_ESCAPE
                    : lower == "tab"                        ? VK_TAB
                    : lower == "backspace"                  ? VK_BACK
                    : lower == "delete"                     ? VK_DELETE
                    : lower == "left"                       ? VK_LEFT
                    : lower == "right"                      ? VK_RIGHT
                    : lower == "up"                         ? VK_UP
                    : lower == "down"                       ? VK_DOWN
                    : lower == "space"                      ? VK_SPACE
                                                            : 0;
        if (code == 0 && name.length() == 1)
        {
            // The character's key, with the modifiers the layout needs for it ("+", capitals).
            const auto scan = VkKeyScanW ((WCHAR)name[0]);
            // The low byte is the key and the high byte its modifiers; -1 means the layout has no
            // such character. On a US layout "+" gives 0x1BB: key 0xBB with bit 1, Shift.
            code = scan != -1 ? (WORD)(scan & 0xff) : 0;
            if (code != 0)
            {
                const auto needed = (scan >> 8) & 0xff;
                // The modifiers go into the list before their key, so they are pressed before it
                // and released after it.
                if ((needed & 1) != 0)
                    codes.push_back (VK_SHIFT);
                if ((needed & 2) != 0)
                    codes.push_back (VK_CONTROL);
                if ((needed & 4) != 0)
                    codes.push_back (VK_MENU);
            }
        }
        if (code == 0)
        {
            error = "no key " + name;
            return false;
        }
        codes.push_back (code);
    }

    std::vector<INPUT> inputs;
    for (const auto code : codes)
    {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        inputs.push_back (input);
    }
    // The releases run backwards through the same list: "ctrl+a" becomes Ctrl down, A down, A up,
    // Ctrl up.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
    {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *it;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back (input);
    }

    if (SendInput ((UINT)inputs.size(), inputs.data(), sizeof (INPUT)) != (UINT)inputs.size())
    {
        error = "the system took no input";
        return false;
    }
    return true;
}

void prepareDisplayForWindows()
{
}
} // namespace host
