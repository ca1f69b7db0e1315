#pragma once

#include <functional>

namespace varnix::installer
{
/** Asks the application to quit through its system-requested-quit operation, which
    does nothing while an installation runs: the wizard's own decision (Finish, "Yes" to the
    exit question), which asks nothing more. Message thread. */
void requestApplicationQuit();

/** The application's system-requested-quit operation: a quit the wizard decided on
    (requestApplicationQuit) calls quit unless an installation runs; any other request (the
    system's own: a log-off or shut-down) is the user's request to close, which goes to
    `closeRequested` (the window's: it asks the exit question where Cancel would). */
void answerQuitRequest (const std::function<void()>& quit, const std::function<void()>& closeRequested);

/** Puts a handler in place of the application (tests); an empty one restores it. */
void setQuitRequestHandler (std::function<void()> handler);

/** The application's quit rule: calls quit unless an installation runs. */
void quitUnlessInstalling (const std::function<void()>& quit);
} // namespace varnix::installer
