#pragma once

// What a failed file operation's errno means, in the words a user reads. The platform
// layer reports every system's failures as errno values (on Windows through
// windows::errnoFromError): a file or folder that another program has open and does not
// share (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION) is EBUSY there, as Linux says of
// an entry in use, and only a refusal by the permissions is EACCES or EPERM.

#include <juce_core/juce_core.h>

namespace platform
{
/** Whether the errno says that another program has the entry open (in use), not that
    the permissions deny the operation. */
bool isInUseError (int error) noexcept;

/** The cause in plain words: "In use by another program" for an entry in use,
    "Permission denied" where the permissions deny, otherwise the system's own text
    for the errno. */
juce::String fileErrorText (int error);
} // namespace platform
