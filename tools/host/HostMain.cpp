// varnix_host: a headless VST3 and LV2 host on JUCE's own hosting. It loads a
// bundle, prints what a host sees of it, runs blocks of audio, MIDI, play head
// and parameter changes through it and prints the MIDI that comes out.
// Options: see getHelpText() in HostOptions.cpp and tools/README.md.

#include "tools/host/BundleLoading.h"
#include "tools/host/EditorSnapshot.h"
#include "tools/host/FactoryDump.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostSystem.h"
#include "tools/host/Output.h"
#include "tools/host/ParallelInstances.h"
#include "tools/HostTimeline.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace host
{
namespace
{
    enum ExitCode
    {
        exitOk = 0,
        exitUsage = 1,
        exitLoad = 2,
        exitFile = 3,
        exitThreadHangs = 4
    };

    /** How long --instance-on-thread waits for its thread: a bound for a thread that never
        returns (a plug-in waiting for the message thread), far above any build's time. */
    constexpr int instanceOnThreadLimitMs = 10000;

    /** How long a round of --parallel-instances may take: far above any round's time
        (eight instances built, played and destroyed take well under a second). */
    constexpr int parallelRoundLimitMs = 20000;

    /** The host's transport as the shared timeline of the test hosts (tools/HostTimeline.h). */
    hosttime::Transport transportOf (const HostOptions& options)
    {
        hosttime::Transport transport;
        transport.sampleRate = options.sampleRate;
        transport.tempo = options.tempo;
        transport.startBeats = options.startPosition;
        transport.startSample = options.startSample;
        // A transport that never plays stops at once, where it stands.
        transport.stopSample = options.playing ? options.stopSample : 0;
        transport.loop = options.loop;
        transport.wobbleSamples = options.wobbleSamples;
        transport.wobbleSeed = options.wobbleSeed;

        for (const auto& [sample, bpm] : options.tempoChanges)
            transport.tempoChanges.push_back ({ (long long)sample, bpm });

        for (const auto& [sample, samples] : options.jumps)
            transport.jumps.push_back ({ (long long)sample, (long long)samples });

        transport.sortChanges();
        return transport;
    }

    /** The transport a host reports to the plug-in at the start of each block. */
    class HostPlayHead : public juce::AudioPlayHead
    {
    public:
        explicit HostPlayHead (const HostOptions& optionsToUse)
            : options (optionsToUse), transport (transportOf (optionsToUse))
        {
        }

        juce::Optional<PositionInfo> getPosition() const override { return info; }

        void moveTo (juce::int64 sample)
        {
            const auto position = hosttime::positionAt (transport, (long long)sample);
            const auto ppq = position.beats;
            const auto quartersPerBar = options.timeSigNumerator * 4.0 / options.timeSigDenominator;
            const auto bar = std::floor (ppq / quartersPerBar);
            // Where the transport stands in samples: a host that plays from its start counts from 0.
            const auto timeInSamples = (juce::int64)position.frame;

            info = {};
            info.setBpm (position.tempo);
            info.setTimeSignature (
                juce::AudioPlayHead::TimeSignature { options.timeSigNumerator, options.timeSigDenominator });
            info.setTimeInSamples (timeInSamples);
            info.setTimeInSeconds ((double)timeInSamples / options.sampleRate);
            info.setPpqPosition (ppq);
            info.setPpqPositionOfLastBarStart (bar * quartersPerBar);
            info.setBarCount ((juce::int64)bar);
            info.setIsPlaying (position.playing);
            info.setIsRecording (false);

            // The loop's points reach a VST3 plug-in as the process context's cycle (JUCE's
            // hosting sets kCycleValid with cycleStartMusic and cycleEndMusic, and kCycleActive).
            if (options.loop && options.loopPoints)
            {
                info.setIsLooping (true);
                info.setLoopPoints (
                    juce::AudioPlayHead::LoopPoints { options.loop->first, options.loop->second });
            }
        }

    private:
        const HostOptions& options;
        const hosttime::Transport transport;
        PositionInfo info;
    };

    /** What a host records as an edit of the project: a parameter the plug-in changes
        itself (a VST3 plug-in's performEdit), a gesture it begins, or its request to mark
        the project as changed. The host's own changes and the parameter refresh that
        follows a restore are the host's doing and are not reported. */
    class PluginEditWatcher : public juce::AudioProcessorListener
    {
    public:
        explicit PluginEditWatcher (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch)
        {
            instance.addListener (this);
        }

        ~PluginEditWatcher() override { instance.removeListener (this); }

        /** Set while the host itself changes parameters or hands back a state. */
        bool hostActing = false;
        juce::int64 position = 0;
        /** Set for a run in real time: the lines carry the wall-clock time of the edit. */
        bool printTimes = false;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (!hostActing)
                printLine ("PLUGIN_EDIT sample=" + juce::String (position) + " index=" + juce::String (index) +
                           " value=" + juce::String (value, 6) + times());
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            if (!hostActing)
                printLine ("PLUGIN_GESTURE sample=" + juce::String (position) + " index=" + juce::String (index) +
                           times());
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                printLine ("PLUGIN_DIRTY sample=" + juce::String (position) + times());

            // JUCE's VST3 hosting reports each restartComponent of the plug-in so, on its
            // message thread (at once when the plug-in called it there, else when the loop
            // runs), whatever the host was doing: restarts after a restore count too.
            if (details.programChanged && details.parameterInfoChanged)
                printLine ("PLUGIN_RESTART sample=" + juce::String (position) + times());
        }

    private:
        juce::AudioPluginInstance& instance;

        juce::String times() const { return printTimes ? timeField() : juce::String(); }
    };

    /** Reads the plug-in's state between messages, as a host saving its project does, and
        reports each change (--watch-state). Everything the plug-in does on the message
        thread happens between two reads, so a change lies between the end of the read
        that saw the old state and the start of the one that sees the new. */
    class StateWatch
    {
    public:
        explicit StateWatch (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch) {}

        void check (juce::int64 position)
        {
            const auto readStart = millisecondsSinceStart();
            juce::MemoryBlock state;
            instance.getStateInformation (state);

            if (hasRead && state != last)
                printLine ("STATE_CHANGED sample=" + juce::String (position) +
                           " size=" + juce::String ((juce::int64)state.getSize()) +
                           " ms=" + juce::String (readStart, 1) + " unchanged_ms=" + juce::String (lastReadEnd, 1));

            last = std::move (state);
            hasRead = true;
            lastReadEnd = millisecondsSinceStart();
        }

    private:
        juce::AudioPluginInstance& instance;
        juce::MemoryBlock last;
        bool hasRead = false;
        double lastReadEnd = 0.0;
    };

    juce::String vstIdOf (const juce::AudioProcessorParameter& parameter)
    {
        if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();

        return {};
    }

    /** JUCE's VST3 wrapper turns a parameter's string id into the VST3 parameter
        id by hashing it (top bit cleared for hosts that dislike negative ids). */
    juce::String vstIdForJuceParameterId (const juce::String& juceId)
    {
        return juce::String ((juce::uint32)juceId.hashCode() & 0x7fffffffu);
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance,
                                                  const juce::String& key)
    {
        const auto& parameters = instance.getParameters();

        if (key.containsOnly ("0123456789"))
            return parameters[key.getIntValue()];

        if (key.startsWith ("vst:"))
        {
            for (auto* parameter : parameters)
                if (vstIdOf (*parameter) == key.substring (4))
                    return parameter;

            return nullptr;
        }

        const auto hashedId = vstIdForJuceParameterId (key);

        for (auto* parameter : parameters)
            if (vstIdOf (*parameter) == hashedId)
                return parameter;

        for (auto* parameter : parameters)
            if (parameter->getName (1024).equalsIgnoreCase (key))
                return parameter;

        return nullptr;
    }

    /** The host's resident memory and the heap in use, for --editor-cycles: what an editor
        leaves behind each time it closes shows as growth. */
    void printMemoryInUse (int cycle)
    {
        const auto use = memoryInUse();
        printLine ("MEMORY cycle=" + juce::String (cycle) + " rss_kib=" + juce::String (use.residentKiB) +
                   " heap_bytes=" + juce::String (use.heapBytes));
    }

    juce::String bytesText (const juce::uint8* data, int size)
    {
        juce::String text;

        for (int i = 0; i < size; ++i)
        {
            if (i > 0)
                text << ' ';

            text << juce::String::toHexString ((int)data[i]).paddedLeft ('0', 2).toUpperCase();
        }

        return text;
    }

    void printInfo (const juce::PluginDescription& description, juce::AudioPluginInstance& instance)
    {
        printLine ("PLUGIN name=" + quoted (description.name) +
                   " vendor=" + quoted (description.manufacturerName) +
                   " version=" + quoted (description.version) + " category=" + quoted (description.category) +
                   " format=" + quoted (description.pluginFormatName) +
                   " instrument=" + juce::String (description.isInstrument ? 1 : 0) +
                   " uid=" + juce::String::toHexString (description.uniqueId) +
                   " file=" + quoted (description.fileOrIdentifier));

        for (auto isInput : { true, false })
        {
            for (int i = 0; i < instance.getBusCount (isInput); ++i)
            {
                auto* bus = instance.getBus (isInput, i);
                printLine ("BUS dir=" + juce::String (isInput ? "in" : "out") + " index=" + juce::String (i) +
                           " name=" + quoted (bus->getName()) +
                           " channels=" + juce::String (bus->getNumberOfChannels()) +
                           " layout=" + quoted (bus->getCurrentLayout().getDescription()) +
                           " enabled=" + juce::String (bus->isEnabled() ? 1 : 0) +
                           " default=" + juce::String (bus->isEnabledByDefault() ? 1 : 0));
            }
        }

        printLine ("MIDI in=" + juce::String (instance.acceptsMidi() ? 1 : 0) +
                   " out=" + juce::String (instance.producesMidi() ? 1 : 0));
        printLine ("PROGRAMS count=" + juce::String (instance.getNumPrograms()) +
                   " current=" + juce::String (instance.getCurrentProgram()));

        const auto& parameters = instance.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto& parameter = *parameters[i];
            const auto defaultValue = parameter.getDefaultValue();
            printLine ("PARAM index=" + juce::String (i) + " vstid=" + vstIdOf (parameter) + " name=" +
                       quoted (parameter.getName (1024)) + " label=" + quoted (parameter.getLabel()) +
                       " steps=" + juce::String (parameter.getNumSteps()) +
                       " discrete=" + juce::String (parameter.isDiscrete() ? 1 : 0) +
                       " automatable=" + juce::String (parameter.isAutomatable() ? 1 : 0) +
                       " default=" + juce::String (defaultValue, 6) +
                       " defaultText=" + quoted (parameter.getText (defaultValue, 1024)) +
                       " minText=" + quoted (parameter.getText (0.0f, 1024)) +
                       " maxText=" + quoted (parameter.getText (1.0f, 1024)));
        }
    }

    void printValues (juce::AudioPluginInstance& instance)
    {
        const auto& parameters = instance.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            auto& parameter = *parameters[i];
            printLine ("VALUE index=" + juce::String (i) + " vstid=" + vstIdOf (parameter) +
                       " name=" + quoted (parameter.getName (1024)) +
                       " value=" + juce::String (parameter.getValue(), 6) +
                       " text=" + quoted (parameter.getCurrentValueAsText()));
        }
    }

    bool restoreState (juce::AudioPluginInstance& instance, const juce::File& file)
    {
        juce::MemoryBlock state;

        if (!file.loadFileAsData (state))
        {
            printError ("cannot read " + file.getFullPathName());
            return false;
        }

        instance.setStateInformation (state.getData(), (int)state.getSize());
        return true;
    }

    bool applyParameterChange (juce::AudioPluginInstance& instance, const ParameterChange& change)
    {
        auto* parameter = findParameter (instance, change.parameter);

        if (parameter == nullptr)
        {
            printError ("no parameter " + quoted (change.parameter));
            return false;
        }

        const auto value =
            change.normalised ? (float)change.value : parameter->getValueForText (change.valueText);

        // A value that is no number goes as it is (--param-norm nan, inf, -inf).
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (change.normalised && !std::isfinite (value) ? value
                                                                            : juce::jlimit (0.0f, 1.0f, value));
        parameter->endChangeGesture();
        return true;
    }

    bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& events,
                        const HostOptions& options)
    {
        constexpr int ticksPerQuarter = 960;

        juce::MidiMessageSequence conductor;
        conductor.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / options.tempo)),
                            0.0);
        conductor.addEvent (
            juce::MidiMessage::timeSignatureMetaEvent (options.timeSigNumerator, options.timeSigDenominator),
            0.0);

        // Times arrive in samples; the file counts ticks at a constant tempo.
        const auto ticksPerSample = ticksPerQuarter * options.tempo / (60.0 * options.sampleRate);
        juce::MidiMessageSequence track;

        for (auto* holder : events)
        {
            juce::MidiMessage message (holder->message);
            message.setTimeStamp (std::round (holder->message.getTimeStamp() * ticksPerSample));
            track.addEvent (message);
        }

        juce::MidiFile midiFile;
        midiFile.setTicksPerQuarterNote (ticksPerQuarter);
        midiFile.addTrack (conductor);
        midiFile.addTrack (track);

        file.deleteFile();
        juce::FileOutputStream stream (file);
        return stream.openedOk() && midiFile.writeTo (stream, 1);
    }

    /** The steps' actions on the screen: the editor sits at its top left corner. */
    struct ScreenStepActions : hoststeps::StepActions
    {
        bool click (int x, int y) override
        {
            juce::String error;
            if (clickOnScreen (x, y, error))
                return true;
            printError ("cannot click: " + error);
            return false;
        }

        bool key (const std::string& keys) override
        {
            juce::String error;
            if (typeKeys (keys, error))
                return true;
            printError ("cannot type: " + error);
            return false;
        }

        bool pixel (int x, int y, unsigned long& rgb) override
        {
            juce::String error;
            const auto image = grabScreenArea ({ x, y, 1, 1 }, error);
            if (!image.isValid())
            {
                printError ("cannot read the screen: " + error);
                return false;
            }
            rgb = (unsigned long)(image.getPixelAt (0, 0).getARGB() & 0xffffff);
            return true;
        }
    };

    /** Runs the message loop until the shown editor has painted (PAINTED), at most the wait
        limit (WAIT_TIMEOUT). */
    bool waitForFirstPaint (juce::AudioProcessorEditor& editor, const HostOptions& options, juce::int64 position)
    {
        const auto started = millisecondsSinceStart();
        ScreenStepActions screen;
        const auto readPixel = [&] (int x, int y, unsigned long& rgb) { return screen.pixel (x, y, rgb); };

        while (!hoststeps::hasPainted (editor.getWidth(), editor.getHeight(), readPixel))
        {
            if (millisecondsSinceStart() - started > options.waitLimitMs)
            {
                printLine ("WAIT_TIMEOUT step=\"the editor's first paint\" sample=" + juce::String (position) +
                           " waited_ms=" + juce::String ((juce::int64)(millisecondsSinceStart() - started)));
                return false;
            }
            juce::Thread::sleep (1);
            dispatchPendingMessages();
        }

        printLine ("PAINTED sample=" + juce::String (position) +
                   " waited_ms=" + juce::String ((juce::int64)(millisecondsSinceStart() - started)));
        return true;
    }

    bool run (juce::AudioPluginInstance& instance, const HostOptions& options, PluginEditWatcher& watcher)
    {
        HostPlayHead playHead (options);
        instance.setPlayHead (options.usePlayHead ? &playHead : nullptr);
        instance.prepareToPlay (options.sampleRate, options.blockSize);

        const auto numInputs = instance.getTotalNumInputChannels();
        const auto numChannels = juce::jmax (numInputs, instance.getTotalNumOutputChannels(), 1);
        juce::AudioBuffer<float> audio (numChannels, options.blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        juce::MidiMessageSequence produced;

        const auto samplesPerBeat = 60.0 / options.tempo * options.sampleRate;
        size_t nextChange = 0, nextMidi = 0;
        juce::int64 position = 0;
        int blocks = 0, midiIn = 0, midiOut = 0;

        size_t nextRestore = 0, nextClick = 0, nextKey = 0, nextPixel = 0;
        bool instanceOnThreadBuilt = false, deactivated = false;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        bool editorDone = options.editorFrom < 0;
        // With --editor-cycles the span repeats: cycle k opens at from + 2k * span.
        int editorCycle = 0;
        const auto editorSpan = options.editorUntil - options.editorFrom;
        auto editorOpensAt = options.editorFrom, editorClosesAt = options.editorUntil;

        std::optional<StateWatch> stateWatch;
        if (options.watchState)
            stateWatch.emplace (instance);

        // In real time sample 0 is due now; a block more than one block late moves the
        // schedule on instead of letting the blocks after it catch up.
        watcher.printTimes = options.realtime;
        auto scheduleStart = millisecondsSinceStart();
        const auto blockMs = 1000.0 * options.blockSize / options.sampleRate;

        // A user's steps (--step) run from the editor's first paint on; the editor stays open
        // until the last is done and afterSteps more, and the run's end moves with it.
        hoststeps::StepRunner steps;
        steps.steps = options.steps;
        steps.waitLimitMs = options.waitLimitMs;
        ScreenStepActions stepActions;
        bool painted = false;
        auto runEnd = options.numSamples;

        while (position < runEnd || !steps.finished())
        {
            // The editor opens and closes between blocks, on this (the message) thread, as
            // when the user opens the plug-in's window while the host plays; meanwhile the
            // messages its timers and updates post run between the blocks.
            if (!editorDone && editor == nullptr && position >= editorOpensAt)
            {
                editor = openEditor (instance, options);
                if (editor == nullptr)
                    return false;

                // In real time a shown editor's first paint comes before anything is due: a
                // busy machine's late paint holds no click back behind its time.
                if (options.realtime && options.editorWidth > 0 && editorCycle == 0)
                {
                    if (!waitForFirstPaint (*editor, options, position))
                        return false;
                    painted = true;
                    scheduleStart = millisecondsSinceStart() - (double)position * 1000.0 / options.sampleRate;
                }
            }
            else if (editor != nullptr && position >= editorClosesAt && steps.finished())
            {
                if (!closeEditor (std::move (editor), options))
                    return false;

                if (options.editorCycles > 1)
                    printMemoryInUse (editorCycle);

                editorDone = ++editorCycle >= options.editorCycles;
                editorOpensAt += 2 * editorSpan;
                editorClosesAt += 2 * editorSpan;
            }
            else if (editor != nullptr || options.realtime)
            {
                dispatchPendingMessages();
            }

            watcher.position = position;

            if (stateWatch)
                stateWatch->check (position);

            // Waiting for the block's time, the message loop runs: the plug-in's timers,
            // its window's input and paints.
            if (options.realtime)
            {
                const auto due = scheduleStart + (double)position * 1000.0 / options.sampleRate;

                for (auto now = millisecondsSinceStart(); now < due; now = millisecondsSinceStart())
                {
                    juce::Thread::sleep (juce::jlimit (0, 1, (int)(due - now)));
                    dispatchPendingMessages();

                    if (stateWatch)
                        stateWatch->check (position);
                }

                const auto late = millisecondsSinceStart() - due;
                if (late > blockMs)
                    scheduleStart += late;
            }

            if (painted && editor != nullptr && !steps.finished())
            {
                const auto outcome = steps.advance (position, millisecondsSinceStart(), stepActions, std::cout);
                if (outcome == hoststeps::StepRunner::Outcome::failed)
                {
                    closeEditor (std::move (editor), options);
                    return false;
                }
                if (outcome == hoststeps::StepRunner::Outcome::done)
                {
                    const auto moved = juce::jmax ((juce::int64)0, steps.doneAt() + options.afterSteps - editorClosesAt);
                    editorClosesAt += moved;
                    runEnd += moved;
                }
            }

            while (nextClick < options.clicks.size() && options.clicks[nextClick].sample <= position)
            {
                const auto& click = options.clicks[nextClick++];
                const auto before = millisecondsSinceStart();
                juce::String error;

                if (!clickOnScreen (click.x, click.y, error))
                {
                    printError ("cannot click: " + error);
                    return false;
                }

                printLine ("CLICK sample=" + juce::String (position) + " x=" + juce::String (click.x) +
                           " y=" + juce::String (click.y) + " ms=" + juce::String (before, 1) +
                           " done_ms=" + juce::String (millisecondsSinceStart(), 1));
            }

            while (nextKey < options.keys.size() && options.keys[nextKey].sample <= position)
            {
                const auto& key = options.keys[nextKey++];
                const auto before = millisecondsSinceStart();
                juce::String error;

                if (!typeKeys (key.keys, error))
                {
                    printError ("cannot type: " + error);
                    return false;
                }

                printLine ("KEY sample=" + juce::String (position) + " keys=" + key.keys +
                           " ms=" + juce::String (before, 1) +
                           " done_ms=" + juce::String (millisecondsSinceStart(), 1));
            }

            while (nextPixel < options.pixels.size() && options.pixels[nextPixel].sample <= position)
            {
                const auto& pixel = options.pixels[nextPixel++];
                juce::String error;
                const auto image = grabScreenArea ({ pixel.x, pixel.y, 1, 1 }, error);

                if (!image.isValid())
                {
                    printError ("cannot read the screen: " + error);
                    return false;
                }

                printLine ("PIXEL sample=" + juce::String (position) + " x=" + juce::String (pixel.x) +
                           " y=" + juce::String (pixel.y) +
                           " rgb=" + image.getPixelAt (0, 0).toDisplayString (false).toLowerCase());
            }

            if (options.instanceOnThreadSample >= 0 && !instanceOnThreadBuilt &&
                options.instanceOnThreadSample <= position)
            {
                instanceOnThreadBuilt = true;
                juce::String error;
                const auto built = buildInstanceOnThread (options.bundle, instanceOnThreadLimitMs, error);

                if (!built.started)
                {
                    printError ("cannot build a second instance: " + error);
                    return false;
                }

                printLine ("INSTANCE_ON_THREAD sample=" + juce::String (position) +
                           " finished=" + juce::String (built.finished ? 1 : 0) +
                           " created=" + juce::String (built.created ? 1 : 0) +
                           " ms=" + juce::String (built.finished ? built.milliseconds : (double)instanceOnThreadLimitMs, 1));

                // The thread still waits inside the plug-in, which cannot be unloaded
                // under it: nothing can end but the process.
                if (!built.finished)
                {
                    std::cout.flush();
                    std::_Exit (exitThreadHangs);
                }
            }

            watcher.hostActing = true;

            while (nextRestore < options.stateRestores.size() &&
                   options.stateRestores[nextRestore].sample <= position)
                if (!restoreState (instance, options.stateRestores[nextRestore++].file))
                    return false;

            while (nextChange < options.parameterChanges.size() &&
                   options.parameterChanges[nextChange].sample <= position)
                if (!applyParameterChange (instance, options.parameterChanges[nextChange++]))
                    return false;

            watcher.hostActing = false;

            // While a step waits the run goes on beyond its end, block by block.
            auto end = position + options.blockSize;
            if (position < runEnd)
                end = juce::jmin (end, runEnd);

            // A change or a restore reaches the plug-in at the start of a block, so the
            // block ends there.
            if (nextChange < options.parameterChanges.size())
                end = juce::jmin (end, options.parameterChanges[nextChange].sample);

            if (nextRestore < options.stateRestores.size())
                end = juce::jmin (end, options.stateRestores[nextRestore].sample);

            if (nextClick < options.clicks.size())
                end = juce::jmin (end, options.clicks[nextClick].sample);

            if (nextKey < options.keys.size())
                end = juce::jmin (end, options.keys[nextKey].sample);

            if (nextPixel < options.pixels.size())
                end = juce::jmin (end, options.pixels[nextPixel].sample);

            if (!instanceOnThreadBuilt && options.instanceOnThreadSample > position)
                end = juce::jmin (end, options.instanceOnThreadSample);

            // So do a start and a stop of the transport.
            if (options.stopSample > position)
                end = juce::jmin (end, options.stopSample);

            if (options.startSample > position)
                end = juce::jmin (end, options.startSample);

            for (const auto& jump : options.jumps)
                if (jump.first > position)
                    end = juce::jmin (end, jump.first);

            // A tempo change, and the host's deactivation and activation of the plug-in.
            for (const auto& change : options.tempoChanges)
                if (change.first > position)
                    end = juce::jmin (end, change.first);

            for (const auto& [from, until] : options.deactivations)
                for (const auto edge : { from, until })
                    if (edge > position)
                        end = juce::jmin (end, edge);

            // And the editor's opening and closing.
            for (const auto edge : { editorOpensAt, editorClosesAt })
                if (!editorDone && edge > position)
                    end = juce::jmin (end, edge);

            const auto numSamples = (int)(end - position);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, numSamples);
            block.clear();

            if (options.transportSignal && numInputs >= 2)
            {
                auto* phase = block.getWritePointer (0);
                auto* flag = block.getWritePointer (1);

                for (int i = 0; i < numSamples; ++i)
                {
                    const auto n = position + i;
                    phase[i] = (float)(std::fmod ((double)n, samplesPerBeat) / samplesPerBeat);
                    flag[i] = (n >= options.transportStartSample &&
                               (options.transportStopSample < 0 || n < options.transportStopSample))
                                  ? 1.0f
                                  : 0.0f;
                }
            }

            midi.clear();

            while (nextMidi < options.midiInput.size() && options.midiInput[nextMidi].sample < end)
            {
                const auto& event = options.midiInput[nextMidi++];
                midi.addEvent (event.bytes.data(), (int)event.bytes.size(), (int)(event.sample - position));
                ++midiIn;
            }

            playHead.moveTo (position);

            // Deactivated, the plug-in is not called: the host passes its MIDI by, as it came.
            const auto inactive = std::any_of (options.deactivations.begin(), options.deactivations.end(),
                                               [position] (const auto& span)
                                               { return span.first <= position && position < span.second; });

            if (inactive != deactivated)
            {
                deactivated = inactive;

                if (deactivated)
                    instance.releaseResources();
                else
                    instance.prepareToPlay (options.sampleRate, options.blockSize);
            }

            if (!deactivated)
                instance.processBlock (block, midi);

            for (const auto metadata : midi)
            {
                const auto sample = position + metadata.samplePosition;
                printLine ("MIDI_OUT sample=" + juce::String (sample) +
                           " bytes=" + bytesText (metadata.data, metadata.numBytes));
                // Kept only for the file: a long run without one holds no record that grows.
                if (options.midiOutFile != juce::File())
                    produced.addEvent (juce::MidiMessage (metadata.data, metadata.numBytes, (double)sample));
                ++midiOut;
            }

            position = end;
            ++blocks;
        }

        // A span that ends with the run leaves it open: it closes before the plug-in is
        // released.
        if (editor != nullptr)
        {
            if (!closeEditor (std::move (editor), options))
                return false;

            if (options.editorCycles > 1)
                printMemoryInUse (editorCycle);
        }

        if (!deactivated)
            instance.releaseResources();
        instance.setPlayHead (nullptr);

        printLine ("RUN samples=" + juce::String (position) + " blocks=" + juce::String (blocks) +
                   " midi_in=" + juce::String (midiIn) + " midi_out=" + juce::String (midiOut));

        if (options.midiOutFile != juce::File() && !writeMidiFile (options.midiOutFile, produced, options))
        {
            printError ("cannot write " + options.midiOutFile.getFullPathName());
            return false;
        }

        return true;
    }

    /** The play head of a scripted timeline: what the script says for the block. */
    class ScriptedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return info; }

        void moveTo (const hosttime::ScriptedBlock& block, juce::int64 firstSample, double sampleRate)
        {
            info = {};
            info.setIsPlaying (block.playing);
            info.setTimeInSamples (firstSample);
            info.setTimeInSeconds ((double)firstSample / sampleRate);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            if (block.ppq)
                info.setPpqPosition (*block.ppq);
            if (block.bpm)
                info.setBpm (*block.bpm);
            info.setIsLooping (block.looping);
            if (block.loopPoints)
                info.setLoopPoints (juce::AudioPlayHead::LoopPoints { block.loopPoints->first, block.loopPoints->second });
        }

    private:
        PositionInfo info;
    };

    /** --timeline: every timeline of the file played by a new instance of the bundle's plug-in,
        block by block as scripted; a bypassed block goes through the plug-in's bypass parameter,
        as a host's bypass does. */
    int runTimelines (const HostOptions& options)
    {
        std::vector<hosttime::ScriptedTimeline> timelines;
        std::string readError;

        if (!hosttime::readTimelines (options.timelineFile.getFullPathName().toStdString(), timelines, readError))
        {
            printError (readError);
            return exitFile;
        }

        for (size_t index = 0; index < timelines.size(); ++index)
        {
            const auto& timeline = timelines[index];
            LoadedPlugin loaded;
            juce::String error;

            if (!loadBundle (options.bundle, timeline.sampleRate, timeline.maxBlockSize, loaded, error))
            {
                printError (error);
                return exitLoad;
            }

            auto& instance = *loaded.instance;
            instance.enableAllBuses();
            auto* bypass = instance.getBypassParameter();
            if (bypass == nullptr)
                bypass = findParameter (instance, "Bypass");
            const bool bypassScripted = std::any_of (timeline.blocks.begin(), timeline.blocks.end(),
                                                     [] (const auto& block) { return block.bypassed; });
            if (bypass == nullptr && bypassScripted)
            {
                printError ("the timeline bypasses the plug-in, which has no bypass parameter");
                return exitLoad;
            }

            // The project's state, as a host restores it into each new instance (--state-in).
            if (options.stateIn != juce::File() && !restoreState (instance, options.stateIn))
                return exitFile;

            ScriptedPlayHead playHead;
            instance.setPlayHead (&playHead);
            instance.prepareToPlay (timeline.sampleRate, timeline.maxBlockSize);
            bool active = true;

            const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels(), 1);
            juce::AudioBuffer<float> audio (numChannels, juce::jmax (1, timeline.maxBlockSize));
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 16);
            bool bypassed = false;
            juce::int64 position = 0;
            int midiOut = 0;

            printLine ("TIMELINE index=" + juce::String ((int)index) + " seed=" + juce::String ((juce::int64)timeline.seed) +
                       " blocks=" + juce::String ((int)timeline.blocks.size()));

            for (const auto& block : timeline.blocks)
            {
                // Deactivated: not processed; prepared again before the next block that is not.
                if (block.deactivated != !active)
                {
                    active = !block.deactivated;
                    if (active)
                        instance.prepareToPlay (timeline.sampleRate, timeline.maxBlockSize);
                    else
                        instance.releaseResources();
                }
                if (!active)
                {
                    position += block.numSamples;
                    continue;
                }

                if (block.bypassed != bypassed && bypass != nullptr)
                {
                    bypassed = block.bypassed;
                    bypass->beginChangeGesture();
                    bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
                    bypass->endChangeGesture();
                }

                juce::AudioBuffer<float> buffer (audio.getArrayOfWritePointers(), numChannels, block.numSamples);
                buffer.clear();
                midi.clear();
                playHead.moveTo (block, position, timeline.sampleRate);
                instance.processBlock (buffer, midi);

                for (const auto metadata : midi)
                {
                    printLine ("MIDI_OUT sample=" + juce::String (position + metadata.samplePosition) +
                               " bytes=" + bytesText (metadata.data, metadata.numBytes));
                    ++midiOut;
                }

                position += block.numSamples;
            }

            instance.releaseResources();
            instance.setPlayHead (nullptr);
            printLine ("RUN samples=" + juce::String (position) + " blocks=" + juce::String ((int)timeline.blocks.size()) +
                       " midi_in=0 midi_out=" + juce::String (midiOut));
        }

        return exitOk;
    }

    int runHost (const HostOptions& options)
    {
        if (!options.bundle.isDirectory())
        {
            printError ("no bundle at " + options.bundle.getFullPathName());
            return exitLoad;
        }

        if (options.printFactory)
        {
            juce::String error;

            if (!printFactory (options.bundle, error))
            {
                printError (error);
                return exitLoad;
            }
        }

        if (options.timelineFile != juce::File())
            return runTimelines (options);

        if (options.parallelRounds > 0)
        {
            juce::Array<juce::File> bundles { options.bundle };
            bundles.addArray (options.parallelWith);
            juce::String error;
            const auto destroy =
                options.parallelDestroyOnOwnThreads ? ParallelDestroy::onOwnThreads : ParallelDestroy::onMessageThread;
            const auto result = runParallelInstances (bundles, options.parallelRounds, options.parallelThreads, destroy,
                                                      parallelRoundLimitMs, exitThreadHangs, error);

            if (!result.started)
            {
                printError (error);
                return exitLoad;
            }

            printLine ("PARALLEL rounds=" + juce::String (result.roundsDone) + " threads=" +
                       juce::String (options.parallelThreads) + " destroy=" +
                       (options.parallelDestroyOnOwnThreads ? "own" : "message") + " failed=" +
                       juce::String (result.failedBuilds) + " slowest_ms=" + juce::String (result.slowestRoundMs, 1)
                       + " windows_before=" + juce::String (result.windowsBefore)
                       + " windows_after=" + juce::String (result.windowsAfter));
            return exitOk;
        }

        const bool needsInstance = options.printInfo || options.printValues || options.numSamples > 0 ||
                                   options.stateIn != juce::File() || options.stateOut != juce::File() ||
                                   options.openEditor;

        if (!needsInstance)
            return exitOk;

        LoadedPlugin loaded;
        juce::String error;

        if (!loadBundle (options.bundle, options.sampleRate, options.blockSize, loaded, error))
        {
            printError (error);
            return exitLoad;
        }

        auto& instance = loaded.instance;
        if (!options.defaultBuses)
            instance->enableAllBuses();

        PluginEditWatcher watcher (*instance);

        if (options.stateIn != juce::File())
        {
            const juce::ScopedValueSetter<bool> hostActing (watcher.hostActing, true);

            if (!restoreState (*instance, options.stateIn))
                return exitFile;
        }

        if (options.printInfo)
            printInfo (loaded.description, *instance);

        if (options.printValues)
            printValues (*instance);

        if (options.openEditor && !runEditor (*instance, options))
            return exitLoad;

        if (options.numSamples > 0)
        {
            if (!run (*instance, options, watcher))

                return exitUsage;

            if (options.printValues)
                printValues (*instance);
        }

        if (options.stateOut != juce::File())
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);

            // replaceWithData deletes the file for an empty state, but an empty
            // chunk is still a state a host keeps: write an empty file for it.
            const auto written = state.getSize() > 0
                                     ? options.stateOut.replaceWithData (state.getData(), state.getSize())
                                     : options.stateOut.replaceWithText ({});

            if (!written)
            {
                printError ("cannot write " + options.stateOut.getFullPathName());
                return exitFile;
            }

            printLine ("STATE bytes=" + juce::String ((juce::int64)state.getSize()));
        }

        return exitOk;
    }
} // namespace
} // namespace host

int main (int argc, char* argv[])
{
    const auto args = host::commandLineArguments (argc, argv);

    // The times printed count from here.
    host::millisecondsSinceStart();

    juce::String error;
    auto options = host::parseCommandLine (args, error);

    if (!options)
    {
        host::printError (error);
        std::cerr << "Try 'varnix_host --help'." << std::endl;
        return host::exitUsage;
    }

    if (options->showHelp)
    {
        std::cout << host::getHelpText().toStdString();
        return host::exitOk;
    }

    // The main thread is the host's message thread: plug-ins are created,
    // configured and destroyed here, as a real host does.
    if (options->openEditor || options->editorFrom >= 0 || !options->clicks.empty() || !options->keys.empty())
        host::prepareDisplayForWindows();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = host::runHost (*options);
    std::cout.flush();
    return result;
}
