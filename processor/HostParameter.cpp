/*
 * Builds the parameters a host sees around an inner JUCE parameter with the same ID and name, and
 * filters what reaches it. A finite value goes straight through; NaN or infinity leaves the inner
 * value untouched, sets a flag and raises a request for the message thread. Text queries fall back
 * on that inner value.
 */
#include "processor/HostParameter.h"

#include "processor/ProcessorEvents.h"

#include <cmath>

namespace varnix
{
HostParameter::HostParameter (const juce::ParameterID& id, const juce::String& name,
                              std::unique_ptr<juce::RangedAudioParameter> valueHolder, bool shownDiscrete)
    : juce::RangedAudioParameter (id, name), inner (std::move (valueHolder)), discrete (shownDiscrete)
{
}

std::unique_ptr<HostParameter> HostParameter::integer (const juce::ParameterID& id, const juce::String& name,
                                                       int minimum, int maximum, int defaultValue)
{
    // The constructor is private, out of reach of std::make_unique, so the factories call new
    // themselves.
    return std::unique_ptr<HostParameter> (
        new HostParameter (id, name, std::make_unique<juce::AudioParameterInt> (id, name, minimum, maximum, defaultValue)));
}

std::unique_ptr<HostParameter> HostParameter::discreteInteger (const juce::ParameterID& id, const juce::String& name,
                                                               int minimum, int maximum, int defaultValue)
{
    return std::unique_ptr<HostParameter> (new HostParameter (
        id, name, std::make_unique<juce::AudioParameterInt> (id, name, minimum, maximum, defaultValue), true));
}

std::unique_ptr<HostParameter> HostParameter::boolean (const juce::ParameterID& id, const juce::String& name,
                                                       bool defaultValue)
{
    return std::unique_ptr<HostParameter> (
        new HostParameter (id, name, std::make_unique<juce::AudioParameterBool> (id, name, defaultValue)));
}

void HostParameter::setValue (float newValue)
{
    if (std::isfinite (newValue))
    {
        inner->setValue (newValue);
        return;
    }

    // Set before the request is raised, so that the message thread finds the flag when it
    // responds.
    valueKept.store (true);

    if (keptValueRequests != nullptr)
        keptValueRequests->raise (Request::reportHostParameters);
}

juce::String HostParameter::getText (float normalisedValue, int maximumLength) const
{
    // The fallback is normalised too: a 0..10 integer holding 5 gives 0.5, so NaN yields the text
    // of 5.
    return inner->getText (std::isfinite (normalisedValue) ? normalisedValue : inner->getValue(), maximumLength);
}
} // namespace varnix
