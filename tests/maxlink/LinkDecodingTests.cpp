// The small readers the decoder and the processor's handlers share.

#include "LinkTestSupport.h"

#include <cmath>

namespace varnix::test
{
// Numbers convert directly and a text gives the number it starts with, so "12.5 Hz" is 12.5 but
// "Hz 12" is 0. The blob holds the characters "12" and still reads as 0: its bytes are not taken
// for text. The expected values are exact in a float, so EXPECT_EQ needs no tolerance.
TEST (LinkArguments, OscArgumentToFloatReadsEveryTypeAsANumber)
{
    struct Row
    {
        const char* name;
        juce::OSCArgument argument;
        float expected;
    };

    const Row rows[] = {
        { "float", juce::OSCArgument (0.75f), 0.75f },
        { "integer", juce::OSCArgument ((juce::int32)-3), -3.0f },
        { "text 2.5", juce::OSCArgument (juce::String ("2.5")), 2.5f },
        { "text with a leading number", juce::OSCArgument (juce::String ("12.5 Hz")), 12.5f },
        { "text without a leading number", juce::OSCArgument (juce::String ("Hz 12")), 0.0f },
        { "empty text", juce::OSCArgument (juce::String()), 0.0f },
        { "blob", juce::OSCArgument (juce::MemoryBlock ("12", 2)), 0.0f },
        { "colour", juce::OSCArgument (juce::OSCColour::fromInt32 (0x01020304)), 0.0f },
    };

    for (const auto& row : rows)
        EXPECT_EQ (oscArgumentToFloat (row.argument), row.expected) << row.name;
}

// An opening quote decides whether anything is removed: close" keeps its quote, and so does a text
// that starts with a space. After an opening quote, one closing quote of either kind goes too,
// while quotes inside stay. A lone quote must not be counted as both ends; it becomes the empty
// text.
TEST (LinkArguments, DeviceTextsLoseTheirQuotes)
{
    struct Row
    {
        const char* text;
        const char* expected;
    };

    const Row rows[] = {
        { "plain", "plain" },
        { "\"quoted\"", "quoted" },
        { "'single'", "single" },
        { "\"mixed'", "mixed" },
        { "\"open", "open" },
        { "close\"", "close\"" },
        { "\"", "" },
        { "\"\"", "" },
        { "", "" },
        { "\"in \"side\"", "in \"side" },
        { " \"space\"", " \"space\"" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (unquoteDeviceText (row.text), juce::String (row.expected)) << row.text;
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is no
// digit, so "4.9" gives 4. Values outside an int stop at its limits: 2147483648 becomes 2147483647
// instead of wrapping to a negative number.
TEST (LinkArguments, LeadingIntegersAreReadLikeAtoiWithoutOverflow)
{
    struct Row
    {
        const char* text;
        int expected;
    };

    const Row rows[] = {
        { "16711680", 16711680 },
        { "  42abc", 42 },
        { "-7", -7 },
        { "+7", 7 },
        { "abc", 0 },
        { "", 0 },
        { "4.9", 4 },
        { "2147483647", 2147483647 },
        { "2147483648", 2147483647 },
        { "99999999999999999999999", 2147483647 },
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-99999999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& row : rows)
        EXPECT_EQ (parseLeadingInteger (row.text), row.expected) << row.text;
}

// The alpha byte is forced to ff whatever the device sent: 16711680 is 0xff0000 and becomes
// 0xffff0000. For -1 the bits are already set, so it stays 0xffffffff.
TEST (LinkArguments, TrackColoursBecomeOpaque)
{
    struct Row
    {
        int colourValue;
        juce::uint32 expected;
    };

    const Row rows[] = {
        { 16711680, 0xffff0000u }, { 255, 0xff0000ffu }, { 0, 0xff000000u }, { -1, 0xffffffffu }
    };

    for (const auto& row : rows)
    {
        TrackInfoMessage info;
        info.colourValue = row.colourValue;
        EXPECT_EQ (info.opaqueArgb(), row.expected) << row.colourValue;
    }
}

TEST (LinkArguments, ParameterValuesScaleTo127WithoutDividingByZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Row
    {
        const char* name;
        float minimum, maximum, value, expected;
    };

    // The expected values follow (value - minimum) / (maximum - minimum) * 127, cut toward zero:
    // 420 / 19980 * 127 is 2.67, giving 2, and the reversed range gives -0.75 / -1 * 127 = 95.25,
    // giving 95. A range that is zero or not finite gives 0. The last row is about 1.27e32, so the
    // cut has to be made in floating point, not through an int.
    const Row rows[] = {
        { "bottom of the range", 0.0f, 1.0f, 0.0f, 0.0f },
        { "top of the range", 0.0f, 1.0f, 1.0f, 127.0f },
        { "middle, cut toward zero", 0.0f, 1.0f, 0.5f, 63.0f },
        { "offset range", 20.0f, 20000.0f, 440.0f, 2.0f },
        { "reversed range", 1.0f, 0.0f, 0.25f, 95.0f },
        { "below the range, cut toward zero", 0.0f, 10.0f, -1.0f, -12.0f },
        { "empty range", 5.0f, 5.0f, 5.0f, 0.0f },
        { "empty range at zero", 0.0f, 0.0f, 3.0f, 0.0f },
        { "minimum not a number", nan, 1.0f, 0.5f, 0.0f },
        { "value not a number", 0.0f, 1.0f, nan, 0.0f },
        { "infinite maximum", 0.0f, inf, 0.5f, 0.0f },
        { "range overflowing to infinity", -3.0e38f, 3.0e38f, 0.0f, 0.0f },
        { "result beyond any integer", 0.0f, 1.0e-20f, 1.0e10f, std::trunc (1.0e10f / 1.0e-20f * 127.0f) },
    };

    for (const auto& row : rows)
    {
        ParameterInfoMessage info;
        info.minimum = row.minimum;
        info.maximum = row.maximum;
        info.value = row.value;
        EXPECT_EQ (info.scaledValue(), row.expected) << row.name;
    }
}

// Requests below 1 are raised to pattern 1, but those above 16 are not lowered to 16: they give 0,
// which lies outside the pattern numbers 1 to 16.
TEST (LinkArguments, SetPatternNumbersMapToTheStore)
{
    struct Row
    {
        int requested, expected;
    };

    const Row rows[] = { { 0, 1 }, { -4, 1 }, { 1, 1 }, { 9, 9 }, { 16, 16 }, { 17, 0 }, { 1000000, 0 } };

    for (const auto& row : rows)
        EXPECT_EQ (patternForSetPattern (row.requested), row.expected) << row.requested;
}

// Modes 0 to 2 map to the code one higher. The other values tried, on both sides of that range,
// fall back to 1, the code of mode 0.
TEST (LinkArguments, AutomationModesHaveTheDevicesCodes)
{
    struct Row
    {
        int mode, code;
    };

    const Row rows[] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 1 }, { 5, 1 }, { -1, 1 } };

    for (const auto& row : rows)
        EXPECT_EQ (LinkMessage::automationModeCode (row.mode), row.code) << row.mode;
}
} // namespace varnix::test
