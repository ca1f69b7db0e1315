/*
 * Turns the editor's remembered window bounds and scale into text and back, keeps them in the
 * settings database, and shrinks a remembered scale to suit a screen. Reading parses and writing
 * formats, so both sides must agree on the text form. The fitting step touches no database and
 * works on a state passed in by value. Each database function opens its own connection while
 * holding the shared lock.
 */
#include "editor/window/WindowSettings.h"

#include "storage/DatabaseVarnix.h"
#include "storage/Environment.h"
#include "storage/SettingsKeys.h"

#include <cmath>
#include <iterator>
#include <cstdio>

namespace varnix
{
juce::Rectangle<int> parseStoredWindowBounds (const juce::String& text)
{
    return juce::Rectangle<int>::fromString (text);
}

float parseStoredWindowScale (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!trimmed.containsAnyOf ("0123456789"))
        return 1.0f;

    // A number is read from the front of the text and 0 comes back where there is none, so "x2"
    // passes the digit test but still ends at 1.0.
    const auto value = trimmed.getFloatValue();
    if (!std::isfinite (value) || value <= 0.0f)
        return 1.0f;
    return value;
}

juce::String formatWindowBounds (juce::Rectangle<int> bounds)
{
    return juce::String (bounds.getX()) + " " + juce::String (bounds.getY()) + " " +
           juce::String (bounds.getWidth()) + " " + juce::String (bounds.getHeight());
}

juce::String formatWindowScale (float scale)
{
    char text[32] {};
    std::snprintf (text, sizeof (text), "%g", (double)scale);
    return juce::String (text);
}

StoredWindowState fitStoredWindowState (StoredWindowState state, juce::Rectangle<int> designBounds,
                                        juce::Rectangle<int> workArea)
{
    // The host's own frame around the editor: a title bar, a menu bar, borders.
    constexpr int hostFrame = 64;
    // The zoom steps the settings dialog offers.
    constexpr float steps[] = { 2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.75f };

    // With a 1092 by 800 design and a 1920 by 1040 work area, 1.25 needs 1429 by 1064 and fails on
    // height; 1.0 needs 1156 by 864 and fits.
    const auto fits = [&] (float scale)
    {
        return juce::roundToInt ((float)designBounds.getWidth() * scale) + hostFrame <= workArea.getWidth()
               && juce::roundToInt ((float)designBounds.getHeight() * scale) + hostFrame <= workArea.getHeight();
    };
    if (workArea.isEmpty() || fits (state.scale))
        return state;

    // The smallest step stands when no step below the remembered scale fits.
    auto scale = steps[std::size (steps) - 1];
    // The steps must stay in falling order: the first hit is taken as the largest.
    for (const auto step : steps)
        if (step < state.scale && fits (step))
        {
            scale = step;
            break;
        }
    state.scale = scale;
    // Only the size changes; the remembered x and y stay.
    state.bounds = state.bounds.withSize (juce::roundToInt ((float)designBounds.getWidth() * scale),
                                          juce::roundToInt ((float)designBounds.getHeight() * scale));
    return state;
}

StoredWindowState readStoredWindowState()
{
    StoredWindowState state;
    // Declared before the database so that it is released after the database object is destroyed.
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    if (!database.isOpen())
        return state;

    state.bounds =
        parseStoredWindowBounds (DatabaseVarnix::readSetting (SettingsKeys::lastWindowBounds, database));
    state.scale =
        parseStoredWindowScale (DatabaseVarnix::readSetting (SettingsKeys::lastWindowScaleFactor, database));
    state.releaseInfo = DatabaseVarnix::readSetting (SettingsKeys::releaseInfo, database);
    return state;
}

bool writeStoredWindowState (juce::Rectangle<int> bounds, float scale)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    if (!database.isOpen())
        return false;

    // Both writes run before the results are combined, so a failed first one does not skip the
    // second.
    const auto boundsWritten =
        DatabaseVarnix::writeSetting (SettingsKeys::lastWindowBounds, formatWindowBounds (bounds), database);
    const auto scaleWritten = DatabaseVarnix::writeSetting (SettingsKeys::lastWindowScaleFactor,
                                                            formatWindowScale (scale), database);
    return boundsWritten && scaleWritten;
}

bool writeStoredReleaseInfo (const juce::String& releaseInfo)
{
    const juce::ScopedLock lock (databaseLock);
    DatabaseVarnix database (Environment::getDatabaseFile());
    return database.isOpen() &&
           DatabaseVarnix::writeSetting (SettingsKeys::releaseInfo, releaseInfo, database);
}
} // namespace varnix
