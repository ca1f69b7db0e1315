/*
 * Changes an environment variable for the lifetime of an object, having first saved its value and
 * whether it was set. Objects for the same name restore the first state only when destroyed in the
 * reverse order of their construction.
 */
#include "platform/EnvironmentVariables.h"

namespace platform
{
namespace
{
    bool isSet (const char* name)
    {
        // A variable set to the empty text counts as not set here.
        return getEnvironmentVariable (name).isNotEmpty();
    }
} // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
    : name (variableName), previous (getEnvironmentVariable (variableName)), wasSet (isSet (variableName))
{
    setEnvironmentVariable (variableName, value);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* variableName)
    : name (variableName), previous (getEnvironmentVariable (variableName)), wasSet (isSet (variableName))
{
    removeEnvironmentVariable (variableName);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (wasSet)
        setEnvironmentVariable (name.toRawUTF8(), previous);
    else
        removeEnvironmentVariable (name.toRawUTF8());
}
} // namespace platform
