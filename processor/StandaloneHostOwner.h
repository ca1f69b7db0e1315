#pragma once

#include "processor/PatternLoads.h"
#include "processor/StandaloneHost.h"

namespace varnix
{
/** What the host part asks of the processor: the processor's pattern loads and stores. */
class StandaloneHostOwner final : public StandaloneHost::Owner
{
public:
    explicit StandaloneHostOwner (PatternLoads& loads) noexcept : patternLoads (loads) {}

    void storePattern (int pattern) override { patternLoads.storePattern (pattern, false); }
    void loadPattern (int pattern) override { patternLoads.loadPattern (pattern); }
    bool loadRestoredPatternFromHostThread (int pattern) noexcept override
    {
        return patternLoads.loadRestoredPatternFromHostThread (pattern);
    }

private:
    PatternLoads& patternLoads;
};
} // namespace varnix
