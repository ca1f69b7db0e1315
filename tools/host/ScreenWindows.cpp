#include "tools/host/Screen.h"

#include <windows.h>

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
    auto* bitmap = CreateDIBSection (memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    juce::Image image;

    if (memory == nullptr || bitmap == nullptr || bits == nullptr)
        error = "cannot make a bitmap for the screen";
    else
    {
        auto* previous = SelectObject (memory, bitmap);

        if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(),
                    SRCCOPY | CAPTUREBLT) == 0)
            error = "cannot read the screen";
        else
        {
            GdiFlush();
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
            const auto* rows = static_cast<const juce::uint32*> (bits);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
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

    if (SendInput (2, inputs, sizeof (INPUT)) != 2)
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
