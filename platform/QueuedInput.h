#pragma once

// The user's input that waited in the system's queue while the message thread was busy.

#include <functional>

namespace platform
{
/** Drops the clicks, key presses and close requests (the close box, Alt+F4, a close
    message another program posted) that reached this process's windows while the message
    thread was busy and wait in the system's queue: a program that blocked its window for a
    long job calls it when the job ends, so that what the user did meanwhile, which the
    window ignored, does not act on what the window shows next (the close box clicked during
    an install would quit the result page as soon as it is shown). Windows: the input and
    close messages of the thread's queue (PeekMessage, PM_REMOVE); Linux: the X events of
    the framework's connection for its windows, read first (XSync). Message thread. */
void discardQueuedInput();

/** Called in place of the system's form while set (tests that count the calls). */
void setQueuedInputDiscardOverride (std::function<void()> discard);
void clearQueuedInputDiscardOverride();
} // namespace platform
