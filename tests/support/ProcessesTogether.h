#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace varnix::test
{
/** Forks `count` processes that start `child` in the same moment, as processes a host
    starts together would: each tells through a pipe that it is ready and then blocks
    reading a second pipe, which is closed once all have told, so that they all go on
    at once. `child` must end its process (_exit or exec); one that returns exits
    with 122. True when every process was started and exited with 0. */
inline bool runProcessesTogether (int count, const std::function<void()>& child)
{
    int ready[2], release[2];
    if (::pipe (ready) != 0)
        return false;
    if (::pipe (release) != 0)
    {
        ::close (ready[0]);
        ::close (ready[1]);
        return false;
    }

    std::vector<pid_t> processes;
    for (int i = 0; i < count; ++i)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close (ready[0]);
            ::close (release[1]);
            char byte = 'r';
            if (::write (ready[1], &byte, 1) != 1 || ::read (release[0], &byte, 1) != 0)
                ::_exit (120);
            ::close (ready[1]);
            ::close (release[0]);
            child();
            ::_exit (122);
        }

        if (pid > 0)
            processes.push_back (pid);
    }

    ::close (ready[1]);
    ::close (release[0]);

    // Every process blocks on the release pipe now: closing it lets them all go.
    char byte = 0;
    int readyCount = 0;
    while (readyCount < static_cast<int> (processes.size()) && ::read (ready[0], &byte, 1) == 1)
        ++readyCount;
    ::close (release[1]);
    ::close (ready[0]);

    bool allWell = static_cast<int> (processes.size()) == count && readyCount == count;
    for (const pid_t pid : processes)
    {
        int status = 0;
        allWell =
            ::waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0 && allWell;
    }

    return allWell;
}
} // namespace varnix::test
