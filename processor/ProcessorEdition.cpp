/*
 * Turns an Edition value into the matching implementation, its facts or its parameter layout. Each
 * function tests for standalone alone, so any other value gets the Max for Live side. Facts and
 * layout come from static members, so neither needs an edition object to exist first.
 */
#include "processor/ProcessorEdition.h"

#include "processor/MaxForLiveEdition.h"
#include "processor/StandaloneEdition.h"

namespace varnix
{
std::unique_ptr<ProcessorEdition> ProcessorEdition::create (Edition edition, VarnixAudioProcessor& processor)
{
    if (edition == Edition::standalone)
        return std::make_unique<StandaloneEdition> (processor);

    return std::make_unique<MaxForLiveEdition> (processor);
}

const ProcessorEdition::Facts& ProcessorEdition::factsOf (Edition edition) noexcept
{
    return edition == Edition::standalone ? StandaloneEdition::facts : MaxForLiveEdition::facts;
}

juce::AudioProcessorValueTreeState::ParameterLayout ProcessorEdition::createParameterLayout (Edition edition)
{
    if (edition == Edition::standalone)
        return StandaloneEdition::createParameterLayout();

    return MaxForLiveEdition::createParameterLayout();
}
} // namespace varnix
