/*
 * Sorts errno values into in use, denied, unknown or other, and words each for the user.
 */
#include "platform/FileErrors.h"

#include <cerrno>
#include <cstring>

namespace platform
{
bool isInUseError (int error) noexcept
{
    return error == EBUSY || error == ETXTBSY;
}

juce::String fileErrorText (int error)
{
    if (isInUseError (error))
        return "In use by another program";
    if (error == EACCES || error == EPERM)
        return "Permission denied";
    // strerror would word 0 as a success.
    if (error == 0)
        return "Unknown failure";
    return juce::String (std::strerror (error));
}
} // namespace platform
