#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bundletest
{
/** One output line of the host: its kind (first word) and KEY=VALUE fields,
    quoted values unescaped. */
struct Record
{
    std::string kind;
    std::map<std::string, std::string> fields;

    std::string operator[] (const std::string& key) const
    {
        auto found = fields.find (key);
        return found == fields.end() ? std::string ("<missing " + key + ">") : found->second;
    }

    bool has (const std::string& key) const { return fields.count (key) > 0; }
};

inline Record parseRecord (const std::string& line)
{
    Record record;
    size_t i = line.find (' ');
    record.kind = line.substr (0, i);

    while (i != std::string::npos && i < line.size())
    {
        while (i < line.size() && line[i] == ' ')
            ++i;

        auto equals = line.find ('=', i);

        if (equals == std::string::npos)
            break;

        auto key = line.substr (i, equals - i);
        std::string value;
        i = equals + 1;

        if (key == "bytes") // the MIDI bytes run to the end of the line
        {
            record.fields[key] = line.substr (i);
            break;
        }

        if (i < line.size() && line[i] == '"')
        {
            for (++i; i < line.size() && line[i] != '"'; ++i)
            {
                if (line[i] == '\\' && i + 1 < line.size())
                {
                    ++i;
                    value += line[i] == 'n' ? '\n' : line[i];
                }
                else
                {
                    value += line[i];
                }
            }

            ++i;
        }
        else
        {
            auto end = line.find (' ', i);
            value = line.substr (i, end == std::string::npos ? std::string::npos : end - i);
            i = end;
        }

        record.fields[key] = value;
    }

    return record;
}

struct HostResult
{
    int exitCode = -1;
    std::vector<Record> records;
    std::string output;

    std::vector<Record> all (const std::string& kind) const
    {
        std::vector<Record> result;

        for (auto& record : records)
            if (record.kind == kind)
                result.push_back (record);

        return result;
    }

    /** The single record of a kind; fails the test when there is not exactly one. */
    Record one (const std::string& kind) const
    {
        auto matching = all (kind);
        EXPECT_EQ (matching.size(), 1u) << "records of kind " << kind << " in:\n" << output;
        return matching.empty() ? Record {} : matching.front();
    }

    /** The last record of a kind with the given name: with --values, the VALUE after the run. */
    Record lastNamed (const std::string& kind, const std::string& name) const
    {
        const auto matching = all (kind);

        for (auto record = matching.rbegin(); record != matching.rend(); ++record)
            if ((*record)["name"] == name)
                return *record;

        ADD_FAILURE() << "no " << kind << " named " << name << " in:\n" << output;
        return {};
    }

    /** The PARAM (or VALUE) record with the given name. */
    Record named (const std::string& kind, const std::string& name) const
    {
        for (auto& record : all (kind))
            if (record["name"] == name)
                return record;

        ADD_FAILURE() << "no " << kind << " named " << name << " in:\n" << output;
        return {};
    }
};

/** A data root of its own for every process that loads the plug-in, so no
    test touches the user's folders; removed at the end of the test. */
class ScopedDataRoot
{
public:
    ScopedDataRoot()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("varnix-bundle-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        setenv ("VARNIX_DATA_ROOT", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataRoot()
    {
        unsetenv ("VARNIX_DATA_ROOT");
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
};

/** A data root of its own that is also the home of every process started meanwhile: hosts
    read the bundles in ~/.lv2 and ~/.vst3 before the one they are given, and an installed
    bundle would stand in for the built one. The earlier home comes back at the end. */
class ScopedHomeInDataRoot
{
public:
    ScopedHomeInDataRoot()
    {
        if (const char* home = std::getenv ("HOME"))
            savedHome = home;
        setenv ("HOME", dataRoot.getFolder().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHomeInDataRoot()
    {
        if (savedHome.isNotEmpty())
            setenv ("HOME", savedHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    const juce::File& getFolder() const { return dataRoot.getFolder(); }

private:
    ScopedDataRoot dataRoot;
    juce::String savedHome;
};

/** What a child process printed on its standard output and how it ended. */
struct FinishedProcess
{
    bool started = false;
    /** The exit status, or 128 + the signal that ended the process (as a shell reports it). */
    int exitCode = -1;
    std::string output;
};

/** Runs a program to its end, reading its standard output (its standard error stays the
    caller's). Unlike juce::ChildProcess, which reads a process ended by a signal as status 0,
    a crash is reported as one. */
inline FinishedProcess runProcess (const juce::StringArray& command)
{
    FinishedProcess finished;
    int pipeEnds[2];

    if (command.isEmpty() || ::pipe (pipeEnds) != 0)
        return finished;

    std::vector<std::string> texts;
    for (auto& argument : command)
        texts.push_back (argument.toStdString());

    std::vector<char*> arguments;
    for (auto& text : texts)
        arguments.push_back (text.data());
    arguments.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);

    pid_t child = 0;
    const auto spawned = posix_spawnp (&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return finished;
    }

    finished.started = true;
    char buffer[4096];

    for (;;)
    {
        const auto got = ::read (pipeEnds[0], buffer, sizeof (buffer));

        if (got > 0)
            finished.output.append (buffer, (size_t) got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    ::close (pipeEnds[0]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return finished;

    finished.exitCode = WIFEXITED (status) ? WEXITSTATUS (status)
                                           : WIFSIGNALED (status) ? 128 + WTERMSIG (status) : -1;
    return finished;
}

/** Runs a command that starts a host program, given the bundle and the options after it,
    and reads the host's records. */
inline HostResult runHostCommand (const juce::StringArray& hostCommand, const juce::String& bundle,
                                  const juce::StringArray& options)
{
    juce::StringArray command (hostCommand);
    command.add (bundle);
    command.addArray (options);

    HostResult result;
    const auto finished = runProcess (command);

    if (!finished.started)
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return result;
    }

    result.output = finished.output;
    result.exitCode = finished.exitCode;

    juce::StringArray lines;
    lines.addLines (juce::String (result.output));

    for (auto& line : lines)
        if (line.isNotEmpty())
            result.records.push_back (parseRecord (line.toStdString()));

    return result;
}

/** Runs the headless host on a bundle with the given options, started through the
    launcher when one is given (a virtual display for the editor); the child inherits
    VARNIX_DATA_ROOT from this process. */
inline HostResult runHostThrough (const juce::StringArray& launcher, const juce::String& bundle,
                                  const juce::StringArray& options)
{
    juce::StringArray command (launcher);
    command.add (VARNIX_HOST_PATH);
    return runHostCommand (command, bundle, options);
}

inline HostResult runHost (const juce::String& bundle, const juce::StringArray& options)
{
    return runHostThrough ({}, bundle, options);
}

/** A screen pixel of an editor shown with --editor-size at its design size: it sits at the
    screen's top left corner, so its own pixels are the screen's. */
struct ScreenPoint
{
    int x, y;
};

/** The value of --click: a left click at the point, at the block that starts at the sample. */
inline juce::String clickAt (juce::int64 sample, ScreenPoint point)
{
    return juce::String (sample) + ":" + juce::String (point.x) + "," + juce::String (point.y);
}

/** The VST3 parameter id JUCE's wrapper gives a parameter string id. */
inline std::string vstIdOf (const char* juceParameterId)
{
    return std::to_string ((juce::uint32)juce::String (juceParameterId).hashCode() & 0x7fffffffu);
}
} // namespace bundletest
