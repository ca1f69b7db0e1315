#pragma once

#include "maxlink/LinkMessageHandler.h"

#include <juce_osc/juce_osc.h>

/*  Turns the device's OSC messages into LinkMessageHandler calls.

    Everything that arrives here came from the network, so nothing is taken
    on trust: arguments are read by position with a fallback for missing and
    mistyped ones, a list longer than what it fills is cut, and a message whose
    index (track, pattern) lies outside its range is dropped whole. Indices are
    compared with their range before any arithmetic is done on them.
*/
namespace varnix
{
/** "f": the float; "i": the integer converted; "s": the text read as a decimal
    number (its leading number, 0 when there is none); any other type: 0. */
float oscArgumentToFloat (const juce::OSCArgument&);

/** Argument `index` as the type the message defines, or 0, the empty text or 0.0
    when it is missing or of another type. */
int readIntArgument (const juce::OSCMessage&, int index);
float readFloatArgument (const juce::OSCMessage&, int index);
juce::String readStringArgument (const juce::OSCMessage&, int index);

/** The device quotes texts that contain spaces: a leading double or single
    quote is removed, and then a trailing one. */
juce::String unquoteDeviceText (const juce::String&);

/** The text's leading decimal integer, read like the C library's atoi (leading
    white space and a sign allowed, 0 when there is no digit), but saturated at
    the int range instead of overflowing. */
int parseLeadingInteger (const juce::String&) noexcept;

/** True when the message's address pattern matches "/varnix". */
bool isLinkAddress (const juce::OSCAddressPattern&);

/** Decodes one message or bundle and calls the handler. Message thread. */
struct LinkMessageDecoder
{
    /** Messages for another address, with a selector that is not a text or names
        no message, or that fail a check, are ignored. */
    static void handleMessage (const juce::OSCMessage&, LinkMessageHandler&);
    /** Every element in order; nested bundles are unpacked the same way. */
    static void handleBundle (const juce::OSCBundle&, LinkMessageHandler&);
};
} // namespace varnix
