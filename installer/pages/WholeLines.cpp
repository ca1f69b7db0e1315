#include "installer/pages/WholeLines.h"

#include <cmath>

namespace varnix::installer
{
int wholeLinesHeight (const juce::TextEditor& box, int available)
{
    const auto above = box.getBorder().getTop() + box.getTopIndent();
    const auto below = box.getBorder().getBottom();
    const auto lineHeight = std::max (1.0f, box.getFont().getHeight());
    const auto linesHigh = [&] (int lines) { return above + below + (int)std::ceil ((float)lines * lineHeight); };

    // The box lays its text out for the width it has: its text holder is as high as the
    // text's lines and the indent above them.
    const auto whole = box.getBorder().getTopAndBottom() + box.getTextHeight();
    if (whole <= available)
        return std::max (whole, linesHigh (1));

    auto lines = std::max (1, (int)std::floor ((float)(available - above - below) / lineHeight));
    while (lines > 1 && linesHigh (lines) > available)
        --lines;
    return linesHigh (lines);
}

void fitToWholeLines (juce::TextEditor& box, int available)
{
    // Laid out at the height it may take first: the text then wraps as it will be shown,
    // with a scroll bar beside it only when it does not fit.
    box.setSize (box.getWidth(), available);
    box.setSize (box.getWidth(), wholeLinesHeight (box, available));
}
} // namespace varnix::installer
