// The editions the processor is built with: the one place that names both.

#include "processor/ProcessorEdition.h"

#include "editions/maxforlive/MaxForLiveEdition.h"
#include "editions/standalone/StandaloneEdition.h"

namespace varnix
{
// Anything other than standalone yields the Max for Live edition, here and in the two functions
// below, so a third Edition value needs a branch in each. The caller owns the result.
std::unique_ptr<ProcessorEdition> ProcessorEdition::create (Edition edition, const Parts& parts)
{
    if (edition == Edition::standalone)
        return std::make_unique<StandaloneEdition> (parts);

    return std::make_unique<MaxForLiveEdition> (parts);
}

// Both arms name static members, so the reference needs no edition object to outlive it.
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
