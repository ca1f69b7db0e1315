#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
/** Opens a document with the system's default application for it (ShellExecuteW without
    a verb or parameters on Windows, the desktop's opener elsewhere). False when the
    system could not start anything. Message thread. */
bool openDocument (const juce::File& document);

/** Opens a web address in the default browser (ShellExecuteW on Windows, JUCE's
    browser launch elsewhere). Only http and https addresses are opened; anything else
    gives false. Message thread. */
bool openWebAddress (const juce::String& address);

/** What tests put in place of the system: called with the full path of a document, or
    with a web address, and returns what the system call would. */
using ShellOpenOverride = std::function<bool (const juce::String& target)>;

/** Routes openDocument and openWebAddress to the function until cleared. Tests only. */
void setShellOpenOverride (ShellOpenOverride handler);
void clearShellOpenOverride();

/** The user's desktop folder (SHGetSpecialFolderPathW on Windows, JUCE's desktop
    directory elsewhere); the empty text when it cannot be named. A test override set
    with setDesktopFolderOverride() wins. */
juce::String getDesktopFolder();
void setDesktopFolderOverride (const juce::String& path);
void clearDesktopFolderOverride();
} // namespace platform
