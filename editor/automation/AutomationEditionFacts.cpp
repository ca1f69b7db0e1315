/*
 * Hands out one of two constant sets, built on first use; every edition except standalone gets the
 * Max for Live set.
 */
#include "editor/automation/AutomationEditionFacts.h"

namespace varnix
{
const AutomationEditionFacts& AutomationEditionFacts::of (Edition edition)
{
    static const AutomationEditionFacts maxForLive { true, false, false, {} };
    static const AutomationEditionFacts standalone { false, true, true, { 1 } };
    return edition == Edition::standalone ? standalone : maxForLive;
}
} // namespace varnix
