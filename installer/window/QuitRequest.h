#pragma once

#include <functional>

namespace varnix::installer
{
/** Asks the application to quit through its system-requested-quit operation, which
    does nothing while an installation runs. Message thread. */
void requestApplicationQuit();

/** Puts a handler in place of the application (tests); an empty one restores it. */
void setQuitRequestHandler (std::function<void()> handler);

/** The application's quit rule: calls quit unless an installation runs. */
void quitUnlessInstalling (const std::function<void()>& quit);
} // namespace varnix::installer
