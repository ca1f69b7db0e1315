/*
 * Runs the UTF-8 check and the conversion of outside text over byte strings at the borders of the
 * encoding. One shared table drives the main test: each row goes through the yes-or-no check and
 * then through the conversion, so the two can't disagree on a row unnoticed. A second test covers
 * NUL-terminated and null input, and a third measures the one sequence at the start of a byte
 * range. Lengths are passed explicitly where the bytes may hold a NUL or are cut short on purpose.
 */
#include "platform/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

// Many refused rows lie one step past a valid one: E0 A0 80 is the smallest three-byte form, and
// E0 9F BF just below it is overlong. Text with a NUL inside needs std::string with a length, as a
// plain literal would end at the NUL. "\xc3" and "A" are two literals because A is a hex digit and
// would be read into the escape.
const std::vector<Utf8Case> cases {
    { "empty", "", true },
    { "ASCII", "velocity 100", true },
    { "two-byte letter", "Gr\xc3\xbcn", true },
    { "three-byte sign", "\xe2\x98\x80", true },
    { "four-byte sign", "\xf0\x9f\x98\x80", true },
    { "last code point U+10FFFF", "\xf4\x8f\xbf\xbf", true },
    { "last before the surrogates U+D7FF", "\xed\x9f\xbf", true },
    { "first after the surrogates U+E000", "\xee\x80\x80", true },
    { "smallest three-byte form U+0800", "\xe0\xa0\x80", true },
    { "smallest four-byte form U+10000", "\xf0\x90\x80\x80", true },
    { "smallest two-byte form U+0080", "\xc2\x80", true },
    { "largest two-byte form U+07FF", "\xdf\xbf", true },

    { "overlong NUL", std::string ("\xc0\x80", 2), false },
    { "overlong letter", "\xc1\xb7", false },
    { "overlong three-byte form", "\xe0\x80\xaf", false },
    { "overlong just below U+0800", "\xe0\x9f\xbf", false },
    { "overlong four-byte form", "\xf0\x8f\xbf\xbf", false },
    { "surrogate half", "\xed\xa0\x80", false },
    { "last surrogate half", "\xed\xbf\xbf", false },
    { "five-byte form", "\xf8\x88\x80\x80\x80", false },
    { "third byte not a continuation", "\xe2\x82x", false },
    { "fourth byte not a continuation", "\xf0\x9f\x8e\xc3", false },
    { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
    { "lead byte F5", "\xf5\x80\x80\x80", false },
    { "lone FF", "a\xff", false },
    { "lone FE", "\xfe", false },
    { "stray continuation byte", "a\x80z", false },
    { "cut short at the end", "ok\xe2\x98", false },
    { "four-byte form cut short", "\xf0\x9f\x98", false },
    { "continuation missing inside",
      "\xc3"
      "A",
      false },
    { "NUL inside", std::string ("ab\0cd", 5), false },
};
} // namespace

TEST (Utf8Text, WellFormedTextIsTakenAndEverythingElseRefused)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (platform::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);

        const auto text = platform::textFromOutsideUtf8 (c.bytes.data(), c.bytes.size(), "refused");
        if (c.valid)
        {
            EXPECT_EQ (text, juce::String::fromUTF8 (c.bytes.data(), static_cast<int> (c.bytes.size())));
            // std::string reads up to the first NUL, which is the whole text here, since no valid
            // row contains one.
            EXPECT_EQ (std::string (text.toRawUTF8()), c.bytes); // round trip, byte for byte
        }
        else
        {
            EXPECT_EQ (text, "refused");
        }
    }
}

TEST (Utf8Text, NulTerminatedAndMissingTexts)
{
    EXPECT_EQ (platform::textFromOutsideUtf8 ("Gr\xc3\xbcn"),
               juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn")));
    // One bad sequence refuses the whole text: the good "64" before it isn't kept.
    EXPECT_EQ (platform::textFromOutsideUtf8 ("64\xc0\x80"), "");
    // A null pointer counts as an empty text and not as a malformed one, so the fallback isn't
    // used.
    EXPECT_EQ (platform::textFromOutsideUtf8 (nullptr, "fallback"), "");
    EXPECT_EQ (platform::textFromOutsideUtf8 (nullptr, 0, "fallback"), "");
    EXPECT_TRUE (platform::isValidUtf8 (nullptr, 0));
    EXPECT_FALSE (platform::isValidUtf8 (nullptr, 3));

    // Only the given range counts: a sequence cut by the length is cut short.
    EXPECT_FALSE (platform::isValidUtf8 ("\xc3\xbc", 1));
    EXPECT_TRUE (platform::isValidUtf8 ("ab\xc3\xbc", 2));
}

TEST (Utf8Text, TheSequenceAtAPositionIsMeasuredWithinTheBytesAvailable)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // May be smaller than bytes.size(): the four-byte sign with 3 available must give 0, not
        // 4.
        std::size_t available;
        // 0 where no whole, well-formed sequence starts, and also for a NUL, so a caller that
        // steps by this value has to handle 0 or it stands still.
        std::size_t length;
    };
    const std::vector<Case> sequences {
        { "ASCII letter", "ab", 2, 1 },
        { "two-byte letter, more text after", "\xc3\xbcx", 3, 2 },
        { "three-byte sign", "\xe2\x98\x80", 3, 3 },
        { "four-byte sign", "\xf0\x9f\x98\x80", 4, 4 },
        { "four-byte sign, three bytes available", "\xf0\x9f\x98\x80", 3, 0 },
        { "stray continuation byte", "\x80z", 2, 0 },
        { "overlong form", "\xe0\x80\xaf", 3, 0 },
        { "surrogate half", "\xed\xa0\x80", 3, 0 },
        { "NUL", std::string ("\0a", 2), 2, 0 },
        { "nothing available", "a", 0, 0 },
    };
    for (const auto& c : sequences)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (platform::utf8SequenceLength (c.bytes.data(), c.available), c.length);
    }
    EXPECT_EQ (platform::utf8SequenceLength (nullptr, 4), 0u);
}
