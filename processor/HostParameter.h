#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace varnix
{
class RequestFlags;

/** A host parameter that keeps its last value when the host sends one that is not a
    number or infinite (automation gone wrong, a damaged project).

    JUCE's VST3 wrapper hands the host's normalised value to setValue as it comes from the
    audio thread's parameter changes (its controller, in the copy the bundles compile, drops
    such values: patches/juce-7.0.5/juce_VST3_Wrapper.cpp.patch); JUCE's own parameter
    classes would turn a
    NaN into a value that is no value (and stop an assertion build inside the range's
    conversion). This one holds a JUCE integer or boolean parameter that does the storing and
    the texts, and lets only finite values through. Values outside 0..1 are the host's and
    the wrapper's to clamp, as before.

    The host was left holding the bad value, so a kept value is reported: the parameter
    raises Request::reportHostParameters (an atomic operation, nothing else, on the audio
    thread) and the message thread, once for all parameters that kept one, asks the host to
    read the values back (takeKeptValue). That is no edit: a host recording automation
    records nothing for it. */
class HostParameter final : public juce::RangedAudioParameter
{
public:
    /** Shown to hosts as JUCE's AudioParameterInt (a continuous VST3 parameter). */
    static std::unique_ptr<HostParameter> integer (const juce::ParameterID& id, const juce::String& name, int minimum,
                                                   int maximum, int defaultValue);
    /** The same values, shown to hosts value by value: a VST3 parameter with a step per value
        (stepCount maximum - minimum), an LV2 integer parameter with a scale point per value.
        Its normalised values, and so what hosts stored, are those of integer(). */
    static std::unique_ptr<HostParameter> discreteInteger (const juce::ParameterID& id, const juce::String& name,
                                                           int minimum, int maximum, int defaultValue);
    /** Shown to hosts as JUCE's AudioParameterBool (two steps, "On" and "Off"). */
    static std::unique_ptr<HostParameter> boolean (const juce::ParameterID& id, const juce::String& name,
                                                   bool defaultValue);

    /** Where a kept value is reported; set once by the processor that owns the parameter,
        before any host can send a value. Without it the value is only kept. */
    void reportKeptValuesTo (RequestFlags& requests) noexcept { keptValueRequests = &requests; }

    /** Message thread, after Request::reportHostParameters: whether a value was kept since
        the last call. The caller tells the host to read the parameters' values again. */
    bool takeKeptValue() noexcept { return valueKept.exchange (false); }

    /** True when a value sent since the last takeKeptValue was not finite. */
    bool hasKeptValue() const noexcept { return valueKept.load(); }

    // juce::RangedAudioParameter
    float getValue() const override { return inner->getValue(); }
    /** Any thread (the audio thread too): never allocates, locks or logs. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return inner->getDefaultValue(); }
    int getNumSteps() const override { return inner->getNumSteps(); }
    bool isDiscrete() const override { return discrete || inner->isDiscrete(); }
    bool isBoolean() const override { return inner->isBoolean(); }
    /** A host may ask for the text of the bad value it holds: that is the text of the
        value the parameter kept. */
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override { return inner->getValueForText (text); }
    const juce::NormalisableRange<float>& getNormalisableRange() const override
    {
        return inner->getNormalisableRange();
    }

private:
    HostParameter (const juce::ParameterID& id, const juce::String& name,
                   std::unique_ptr<juce::RangedAudioParameter> valueHolder, bool shownDiscrete = false);

    /** Stores the value and makes the texts; never part of a processor. Its members are
        called through the base class, where they are public. */
    const std::unique_ptr<juce::RangedAudioParameter> inner;
    /** Shown to hosts as discrete even where the value holder is not (discreteInteger). */
    const bool discrete;
    std::atomic<bool> valueKept { false };
    RequestFlags* keptValueRequests = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParameter)
};
} // namespace varnix
