#pragma once

/** The process's crash callback: writes the current stack backtrace to the log
    with the context "ApplicationCrashHandler". It ignores its argument (the
    platform's exception information or signal number) and needs no plug-in
    instance, so the process-wide hook stays valid after every instance is gone. */
void logApplicationCrash (void* crashInfo);
