#pragma once

/** The process's crash callback: writes the crash's own text (platform::describeCrash:
    the signal, its addresses and the stack's frames on Linux, the exception's code
    and address on Windows) to the log with the context "ApplicationCrashHandler" (writeCrashLog,
    without allocating where the system allows). It needs no plug-in instance, so the
    process-wide hook stays valid after every instance is gone. */
void logApplicationCrash (void* crashInfo);
