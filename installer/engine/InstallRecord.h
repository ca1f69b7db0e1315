#pragma once

// The installer's record in the product database: the folders it installed into,
// which the next run offers again.

#include <juce_core/juce_core.h>

namespace varnix::installer::detail
{
/** The User Library the last successful run stored, read from the data folder set
    up last (setDataFolder); the empty text without a database or a record. */
juce::String storedUserLibraryPath();
} // namespace varnix::installer::detail
