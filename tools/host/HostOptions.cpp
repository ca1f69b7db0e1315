/*
 * Turns the command line of the test host into one HostOptions value, or into an error text when
 * an argument is malformed or options contradict each other. One pass over the arguments fills the
 * options, helped by small parsers for numbers, hex bytes, MIDI events and parameter changes. Work
 * that depends on several options waits until that pass is over: reading MIDI files, sorting
 * events by sample, cross-checks and implied settings. Options may therefore stand in any order,
 * apart from a help request, which ends the pass at once. Failures are reported as an empty result
 * plus text in the caller's error string.
 */
#include "tools/host/HostOptions.h"

#include "tools/HostTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <limits>

namespace host
{
namespace
{
    // Reads a whole number with optional surrounding blanks. Returns false and leaves result
    // untouched when the text is empty or holds any other character, so "12.5", "+3" and "1e3" are
    // refused. Callers check ranges and signs themselves.
    bool parseInt64 (const juce::String& text, juce::int64& result)
    {
        auto trimmed = text.trim();

        // The character test has to come before the conversion: getLargeIntValue reports no error,
        // so text such as "abc" would otherwise quietly become 0.
        if (trimmed.isEmpty() || !trimmed.containsOnly ("-0123456789"))
            return false;

        result = trimmed.getLargeIntValue();
        return true;
    }

    // Floating-point counterpart of parseInt64, which also admits a plus sign, a decimal point and
    // an exponent, as in "-1.5e3". Words such as "nan" and "inf" fail because of their letters;
    // parseParameterChange deals with them separately before calling this.
    bool parseDouble (const juce::String& text, double& result)
    {
        auto trimmed = text.trim();

        if (trimmed.isEmpty() || !trimmed.containsOnly ("-+.0123456789eE"))
            return false;

        result = trimmed.getDoubleValue();
        return true;
    }

    // Reads bytes of one or two hex digits, separated by spaces or commas: "90 3C 64" gives 0x90,
    // 0x3C, 0x64, while "903C64" is refused as one token that is too long. Bytes are appended and
    // the final test looks at the whole vector, so the caller must pass an empty one. After a
    // failure it may hold the bytes read up to the bad token.
    bool parseHexBytes (const juce::String& text, std::vector<juce::uint8>& bytes)
    {
        juce::StringArray tokens;
        tokens.addTokens (text, " ,", "");
        tokens.removeEmptyStrings();

        for (auto& token : tokens)
        {
            // Two hex digits reach at most FF (255), so the cast to uint8 below loses nothing. The
            // digit test is needed because getHexValue32 gives no sign of a bad character.
            if (token.length() > 2 || !token.containsOnly ("0123456789abcdefABCDEF"))
                return false;

            bytes.push_back ((juce::uint8)token.getHexValue32());
        }

        return !bytes.empty();
    }

    /** "nan", "inf", "-inf" (any case): a normalised value that is no number. */
    std::optional<double> notANumberValue (const juce::String& text)
    {
        // The result is an optional because the number itself can't serve as the signal: a NaN is
        // a valid answer here, and callers test whether a value is present, not what it is.
        if (text.equalsIgnoreCase ("nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (text.equalsIgnoreCase ("inf") || text.equalsIgnoreCase ("+inf"))
            return std::numeric_limits<double>::infinity();
        if (text.equalsIgnoreCase ("-inf"))
            return -std::numeric_limits<double>::infinity();
        return std::nullopt;
    }

    /** "ID=VALUE@SAMPLE"; "@SAMPLE" may be left out (sample 0). */
    std::optional<ParameterChange> parseParameterChange (const juce::String& text, bool normalised,
                                                         juce::String& error)
    {
        // Takes the text apart from its end: first the sample after the last '@', then the value
        // after the last '='. "vst:5=0.25@480" becomes parameter "vst:5", value 0.25, sample 480.
        // Splitting at the last '=' lets a parameter name contain one: "A=B=0.5" sets "A=B".
        ParameterChange change;
        change.normalised = normalised;

        auto assignment = text;

        if (text.containsChar ('@'))
        {
            assignment = text.upToLastOccurrenceOf ("@", false, false);

            // Whatever follows the last '@' must be a sample position of 0 or more. A parameter
            // name that contains '@' therefore needs the position spelled out: "a@b=1" fails,
            // because "b=1" is read as the sample, while "a@b=1@0" works.
            if (!parseInt64 (text.fromLastOccurrenceOf ("@", false, false), change.sample) ||
                change.sample < 0)
            {
                error = "bad sample position in parameter change: " + text;
                return std::nullopt;
            }
        }

        if (!assignment.containsChar ('='))
        {
            error = "parameter change needs ID=VALUE: " + text;
            return std::nullopt;
        }

        change.parameter = assignment.upToLastOccurrenceOf ("=", false, false).trim();
        // The text is kept beside the number because a plain value is given to the plug-in as
        // text, to be converted the way the plug-in converts typed input.
        change.valueText = assignment.fromLastOccurrenceOf ("=", false, false).trim();

        // What a damaged project or automation gone wrong hands a plug-in: sent as it is.
        const auto notANumber = normalised ? notANumberValue (change.valueText) : std::nullopt;

        // Tests that a special value was recognised, not the value itself. Plain changes never get
        // here, since the lookup above is made for normalised ones only; "--param" with "nan" goes
        // on to parseDouble and is refused.
        if (notANumber)
            change.value = *notANumber;

        // An empty parameter name is an error in both modes. The number is parsed only if no
        // special value was found, as parseDouble would reject its letters. A plain value must be
        // numeric too: "Mode=Saw" fails here.
        if (change.parameter.isEmpty() ||
            (!notANumber && !parseDouble (assignment.fromLastOccurrenceOf ("=", false, false), change.value)))
        {
            error = "bad parameter change: " + text;
            return std::nullopt;
        }

        // Special values are exempt from the range test; without that exemption an infinity would
        // be refused as lying outside 0..1. Both ends are allowed, so 0 and 1 pass.
        if (normalised && !notANumber && (change.value < 0.0 || change.value > 1.0))
        {
            error = "normalised value outside 0..1: " + text;
            return std::nullopt;
        }

        return change;
    }

    // Appends the events of a Standard MIDI File to events, track after track. The result is thus
    // not in time order across tracks; parseCommandLine sorts the whole list once every file has
    // been read. The sample rate must be the final one, because positions are fixed here in
    // samples.
    bool readSmf (const juce::File& file, double sampleRate, std::vector<MidiInputEvent>& events,
                  juce::String& error)
    {
        juce::FileInputStream stream (file);
        juce::MidiFile midiFile;

        if (!stream.openedOk() || !midiFile.readFrom (stream))
        {
            error = "cannot read Standard MIDI File " + file.getFullPathName();
            return false;
        }

        // A positive time format is a count of ticks per quarter note; a negative one stands for
        // SMPTE frames. Only the first kind is accepted.
        if (midiFile.getTimeFormat() <= 0)
        {
            error = "SMPTE time format not supported: " + file.getFullPathName();
            return false;
        }

        // Must run before the loop: it applies the file's own tempo events to every time stamp,
        // and the code below reads those stamps as seconds. Without it, ticks would be multiplied
        // by the sample rate.
        midiFile.convertTimestampTicksToSeconds();

        for (int t = 0; t < midiFile.getNumTracks(); ++t)
        {
            for (auto* holder : *midiFile.getTrack (t))
            {
                const auto& message = holder->message;

                // Meta events such as tempo, track name and end of track are file data, not
                // something sent to an instrument. Tempo events have already done their work in
                // the conversion above, so dropping them loses no timing.
                if (message.isMetaEvent())
                    continue;

                MidiInputEvent event;
                // Seconds become the nearest sample: a stamp of 1.5 s at 44100 Hz lands on sample
                // 66150.
                event.sample = juce::roundToInt (message.getTimeStamp() * sampleRate);
                event.bytes.assign (message.getRawData(), message.getRawData() + message.getRawDataSize());
                events.push_back (std::move (event));
            }
        }

        return true;
    }
} // namespace

// Reads one event, either from an option's value or from a line of a text file. The first colon,
// space or tab ends the sample number and the rest must be hex bytes, so "480:90 3C 64" and "480
// 90 3C 64" give the same event. The bytes are not examined as MIDI: any non-empty run of them is
// accepted.
std::optional<MidiInputEvent> parseMidiEventText (const juce::String& text, juce::String& error)
{
    auto separator = text.indexOfAnyOf (": \t");
    MidiInputEvent event;

    // A separator index of -1 means there is none, and 0 means that no sample number precedes it;
    // both are caught before the text is cut. Text that begins with a blank is therefore refused,
    // which is why readMidiInputFile trims its lines first.
    if (separator <= 0 || !parseInt64 (text.substring (0, separator), event.sample) || event.sample < 0 ||
        !parseHexBytes (text.substring (separator + 1), event.bytes))
    {
        error = "bad MIDI event (expected SAMPLE:HEX BYTES): " + text;
        return std::nullopt;
    }

    return event;
}

// Appends the events of one file to events, choosing the reader by file extension alone. On
// failure it returns false with error set, and events from earlier lines may already be in the
// list, so the caller has to give up the whole list, as parseCommandLine does.
bool readMidiInputFile (const juce::File& file, double sampleRate, std::vector<MidiInputEvent>& events,
                        juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    // Everything without one of these extensions is read as text, even if its content is a
    // Standard MIDI File.
    if (file.hasFileExtension ("mid;midi;smf"))
        return readSmf (file, sampleRate, events, error);

    juce::StringArray lines;
    file.readLines (lines);

    for (int i = 0; i < lines.size(); ++i)
    {
        // Cuts off a '#' comment before parsing, so "0 90 3C 64 # first note" is read as "0 90 3C
        // 64". A line holding only a comment becomes empty and is skipped like a blank one.
        auto line = lines[i].upToFirstOccurrenceOf ("#", false, false).trim();

        if (line.isEmpty())
            continue;

        auto event = parseMidiEventText (line, error);

        if (!event)
        {
            // Puts the file name and the line number, counted from 1, before the parser's own
            // message. A fault in the third line of notes.txt reads "notes.txt:3: bad MIDI event
            // ...".
            error = file.getFileName() + ":" + juce::String (i + 1) + ": " + error;
            return false;
        }

        events.push_back (std::move (*event));
    }

    return true;
}

// Works in two stages. The loop checks each option by itself and stops at the first error; what
// follows it judges options together and puts lists in order. An empty result comes with error
// set. The options are returned without having looked at whether the bundle exists.
std::optional<HostOptions> parseCommandLine (const juce::StringArray& args, juce::String& error)
{
    // Starts from the defaults of HostOptions, which stay in force for every option not given.
    // When an option with a single value is repeated, the later one overwrites the earlier; the
    // repeatable ones add to a list.
    HostOptions options;
    // Files are only noted during the loop and read after it, because turning their times into
    // samples needs the final sample rate, and "--sample-rate" may come after "--midi-in-file".
    juce::Array<juce::File> midiFiles;

    // Takes the next argument as the value of the current option and moves the loop's own index
    // past it, hence the reference. The value is taken whatever it looks like, so "--position -4"
    // works although -4 starts with a dash.
    auto needValue = [&] (int& i, juce::String& value) -> bool
    {
        if (i + 1 >= args.size())
        {
            // Built before the index moves, while args[i] is still the option's name.
            error = args[i] + " needs a value";
            return false;
        }

        value = args[++i];
        return true;
    };

    // Sets the message and returns the empty result in one expression, so a check can end the
    // whole parse with "return fail (...)". Where a helper has already written error, the code
    // returns std::nullopt directly to keep that text.
    auto fail = [&] (const juce::String& message) -> std::optional<HostOptions>
    {
        error = message;
        return std::nullopt;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        // A reference to the option's own element, so it still names the option in later messages
        // after needValue has advanced the index.
        const auto& arg = args[i];
        juce::String value;

        // Returns at once, skipping the checks after the loop, so help needs no bundle. Arguments
        // before it have already been judged: in "--tempo x --help" the bad tempo wins.
        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
            return options;
        }

        // Options without a value are matched first. A new one belongs in this chain: placed among
        // those below, it would swallow the argument that follows it.
        if (arg == "--info")
            options.printInfo = true;
        else if (arg == "--factory")
            options.printFactory = true;
        else if (arg == "--values")
            options.printValues = true;
        else if (arg == "--default-buses")
            options.defaultBuses = true;
        else if (arg == "--no-playhead")
            options.usePlayHead = false;
        else if (arg == "--stopped")
            options.playing = false;
        else if (arg == "--loop-without-points")
            options.loopPoints = false;
        else if (arg == "--transport")
            options.transportSignal = true;
        else if (arg == "--editor")
            options.openEditor = true;
        else if (arg == "--realtime")
            options.realtime = true;
        else if (arg == "--watch-state")
            options.watchState = true;
        else if (!arg.startsWith ("--"))
        {
            // A default-constructed File stands for "not given yet", here and in the check after
            // the loop.
            if (options.bundle != juce::File())
                return fail ("more than one bundle given: " + arg);

            // Relative paths are resolved against the current directory; getChildFile returns an
            // absolute path as it is. The other path options do the same.
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        }
        else
        {
            if (!needValue (i, value))
                return std::nullopt;

            if (arg == "--sample-rate")
            {
                if (!parseDouble (value, options.sampleRate) || options.sampleRate < 1000.0)
                    return fail ("bad sample rate: " + value);
            }
            else if (arg == "--block-size")
            {
                // Parsed as 64 bits and checked against 1..65536 before the cast to int, so a huge
                // number is refused rather than wrapped into range. The other int options with an
                // upper limit follow the same pattern.
                juce::int64 size = 0;

                if (!parseInt64 (value, size) || size < 1 || size > 65536)
                    return fail ("bad block size: " + value);

                options.blockSize = (int)size;
            }
            else if (arg == "--samples")
            {
                // Zero is allowed and means that nothing is played; several checks after the loop
                // depend on that meaning.
                if (!parseInt64 (value, options.numSamples) || options.numSamples < 0)
                    return fail ("bad sample count: " + value);
            }
            else if (arg == "--tempo")
            {
                if (!parseDouble (value, options.tempo) || options.tempo <= 0.0)
                    return fail ("bad tempo: " + value);
            }
            else if (arg == "--position")
            {
                if (!parseDouble (value, options.startPosition))
                    return fail ("bad position: " + value);
            }
            else if (arg == "--loop")
            {
                double start = 0.0, end = 0.0;

                // An empty or backward loop is refused: "0:16" passes, "16:16" and "16:0" do not.
                // Both ends are in quarter notes and may be fractions.
                if (!value.containsChar (':') ||
                    !parseDouble (value.upToFirstOccurrenceOf (":", false, false), start) ||
                    !parseDouble (value.fromFirstOccurrenceOf (":", false, false), end) || end <= start)
                    return fail ("bad loop (expected START:END in quarter notes): " + value);

                options.loop = std::make_pair (start, end);
            }
            else if (arg == "--tempo-at")
            {
                std::pair<long long, double> change;

                // Uses hosttime's parser rather than parseDouble, because this option also takes
                // tempos such as nan that the character test there would refuse. "--tempo" is
                // stricter and demands a number above 0.
                if (!hosttime::parseTempoChange (value.toRawUTF8(), change))
                    return fail ("bad tempo change (expected SAMPLE:BPM): " + value);

                options.tempoChanges.push_back ({ (juce::int64)change.first, change.second });
                // Compares the sample alone. Comparing whole pairs would bring in the tempo, and a
                // NaN has no place in an ordering. Being stable, the sort keeps changes at the
                // same sample in the order they were given.
                std::stable_sort (options.tempoChanges.begin(), options.tempoChanges.end(),
                                  [] (const auto& a, const auto& b) { return a.first < b.first; });
            }
            else if (arg == "--wobble")
            {
                long long samples = 0;
                // The seed starts at 1, the default that the help text names for a value without
                // ":SEED".
                std::uint64_t seed = 1;

                if (!hosttime::parseWobble (value.toRawUTF8(), samples, seed))
                    return fail ("bad wobble (expected SAMPLES[:SEED]): " + value);

                options.wobbleSamples = (juce::int64)samples;
                options.wobbleSeed = (juce::uint64)seed;
            }
            else if (arg == "--deactivate")
            {
                juce::int64 from = 0, until = 0;

                // The span must start at 0 or later and hold at least one sample: "100:101"
                // passes, "100:100" does not.
                if (!value.containsChar (':') || !parseInt64 (value.upToFirstOccurrenceOf (":", false, false), from) ||
                    !parseInt64 (value.fromFirstOccurrenceOf (":", false, false), until) || from < 0 || until <= from)
                    return fail ("bad span (expected FROM:UNTIL samples, FROM < UNTIL): " + value);

                options.deactivations.push_back ({ from, until });
                std::sort (options.deactivations.begin(), options.deactivations.end());
            }
            else if (arg == "--timeline")
            {
                options.timelineFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            }
            else if (arg == "--time-signature")
            {
                juce::int64 numerator = 0, denominator = 0;

                // Needs no separate test for the slash: without one, the text after it is empty
                // and parseInt64 refuses that, so "4" fails while "6/8" gives 6 and 8.
                if (!parseInt64 (value.upToFirstOccurrenceOf ("/", false, false), numerator) ||
                    !parseInt64 (value.fromFirstOccurrenceOf ("/", false, false), denominator) ||
                    numerator < 1 || denominator < 1)
                    return fail ("bad time signature: " + value);

                options.timeSigNumerator = (int)numerator;
                options.timeSigDenominator = (int)denominator;
            }
            else if (arg == "--transport-start-at")
            {
                // Giving a start or stop sample for the transport signal switches the signal on,
                // so "--transport" need not be given as well. "--start-at" and "--stop-at" concern
                // the play head and leave this flag alone.
                options.transportSignal = true;

                if (!parseInt64 (value, options.transportStartSample) || options.transportStartSample < 0)
                    return fail ("bad sample: " + value);
            }
            else if (arg == "--start-at")
            {
                if (!parseInt64 (value, options.startSample) || options.startSample < 0)
                    return fail ("bad sample: " + value);
            }
            else if (arg == "--stop-at")
            {
                if (!parseInt64 (value, options.stopSample) || options.stopSample < 0)
                    return fail ("bad sample: " + value);
            }
            else if (arg == "--jump")
            {
                juce::int64 sample = 0, samples = 0;

                // Only the sample must be 0 or more. The distance may be negative, which moves the
                // transport back: "48000:-24000" goes back 24000 samples at sample 48000.
                if (!value.containsChar (':') ||
                    !parseInt64 (value.upToFirstOccurrenceOf (":", false, false), sample) || sample < 0 ||
                    !parseInt64 (value.fromFirstOccurrenceOf (":", false, false), samples))
                    return fail ("bad jump (expected SAMPLE:SAMPLES): " + value);

                options.jumps.push_back ({ sample, samples });
                std::stable_sort (options.jumps.begin(), options.jumps.end());
            }
            else if (arg == "--transport-stop-at")
            {
                options.transportSignal = true;

                if (!parseInt64 (value, options.transportStopSample) || options.transportStopSample < 0)
                    return fail ("bad sample: " + value);
            }
            else if (arg == "--midi-in")
            {
                // The helper has already put its message in error, so the empty result is passed
                // on as it is.
                auto event = parseMidiEventText (value, error);

                if (!event)
                    return std::nullopt;

                options.midiInput.push_back (std::move (*event));
            }
            else if (arg == "--editor-png")
            {
                // A picture needs an open editor, so this option implies one, as do
                // "--editor-size" and "--editor-scale". If "--editor-during" is given too, the
                // flag is cleared again after the loop.
                options.openEditor = true;
                options.editorPng = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            }
            else if (arg == "--editor-size")
            {
                juce::int64 width = 0, height = 0;

                // The last argument makes the search ignore case, so "800x600" and "800X600" both
                // give 800 and 600. Without an x the height text is empty and the value is
                // refused.
                if (!parseInt64 (value.upToFirstOccurrenceOf ("x", false, true), width) ||
                    !parseInt64 (value.fromFirstOccurrenceOf ("x", false, true), height) || width < 1 ||
                    height < 1 || width > 16384 || height > 16384)
                    return fail ("bad editor size (expected WxH): " + value);

                options.openEditor = true;
                options.editorWidth = (int)width;
                options.editorHeight = (int)height;
            }
            else if (arg == "--editor-scale")
            {
                if (!parseDouble (value, options.editorScale) || options.editorScale <= 0.0 ||
                    options.editorScale > 8.0)
                    return fail ("bad editor scale: " + value);

                options.openEditor = true;
            }
            else if (arg == "--editor-during")
            {
                juce::int64 from = 0, until = 0;

                if (!parseInt64 (value.upToFirstOccurrenceOf (":", false, true), from) ||
                    !parseInt64 (value.fromFirstOccurrenceOf (":", false, true), until) || from < 0 ||
                    until <= from)
                    return fail ("bad editor span (expected FROM:UNTIL samples, FROM < UNTIL): " + value);

                // From here on, editorFrom at 0 or above means that a span was given; the checks
                // after the loop use a negative value as "no span". Whether the span fits into the
                // run is decided there, as "--samples" may still follow.
                options.editorFrom = from;
                options.editorUntil = until;
            }
            else if (arg == "--editor-cycles")
            {
                juce::int64 cycles = 0;

                if (!parseInt64 (value, cycles) || cycles < 1 || cycles > 100000)
                    return fail ("bad editor cycle count: " + value);

                options.editorCycles = (int)cycles;
            }
            else if (arg == "--editor-wait")
            {
                juce::int64 wait = 0;

                if (!parseInt64 (value, wait) || wait < 0 || wait > 60000)
                    return fail ("bad editor wait: " + value);

                options.editorWaitMs = (int)wait;
            }
            else if (arg == "--click" || arg == "--pixel")
            {
                // Both options share the form S:X,Y and differ only in the list they end up in.
                // "48000:10,20" is split at the first colon, then at the comma, into sample 48000,
                // x 10 and y 20.
                ScreenClick click;
                const auto point = value.fromFirstOccurrenceOf (":", false, false);
                juce::int64 x = -1, y = -1;

                // Each coordinate must lie in 0..16384, checked while still 64 bits wide so that
                // the casts to int below keep the value.
                if (!value.containsChar (':') || !point.containsChar (',') ||
                    !parseInt64 (value.upToFirstOccurrenceOf (":", false, false), click.sample) ||
                    !parseInt64 (point.upToFirstOccurrenceOf (",", false, false), x) ||
                    !parseInt64 (point.fromFirstOccurrenceOf (",", false, false), y) || click.sample < 0 ||
                    x < 0 || y < 0 || x > 16384 || y > 16384)
                    return fail ("bad " + arg.substring (2) + " (expected S:X,Y, screen pixels): " + value);

                click.x = (int)x;
                click.y = (int)y;
                (arg == "--click" ? options.clicks : options.pixels).push_back (click);
            }
            else if (arg == "--step")
            {
                hoststeps::Step step;
                std::string reason;
                // The step parser supplies its own explanation, which is passed on as the error
                // text.
                if (!hoststeps::parseStep (value.toStdString(), step, reason))
                    return fail (juce::String (reason));
                // A step can be well formed and still ask for a host window, which this host does
                // not offer. Refusing it here stops the run before it starts.
                if (step.needsHostWindow())
                    return fail ("this host takes no window step: " + value);
                // Steps keep the order of the command line and are not sorted later: each begins
                // when the one before is done, not at a given sample.
                options.steps.push_back (step);
            }
            else if (arg == "--after-steps")
            {
                if (!parseInt64 (value, options.afterSteps) || options.afterSteps < 0)
                    return fail ("bad --after-steps (expected samples): " + value);
            }
            else if (arg == "--wait-limit")
            {
                juce::int64 limit = 0;
                if (!parseInt64 (value, limit) || limit < 1 || limit > 600000)
                    return fail ("bad --wait-limit (expected milliseconds): " + value);
                options.waitLimitMs = (int)limit;
            }
            else if (arg == "--key")
            {
                ScreenKey key;
                // Everything after the first colon is the key text, so "0:shift+3" gives sample 0
                // and keys "shift+3". Here it only has to be non-empty; the key names themselves
                // are not checked.
                key.keys = value.fromFirstOccurrenceOf (":", false, false);
                if (!value.containsChar (':') || key.keys.isEmpty() ||
                    !parseInt64 (value.upToFirstOccurrenceOf (":", false, false), key.sample) ||
                    key.sample < 0)
                    return fail ("bad key (expected S:KEYS, e.g. 0:Return or 0:shift+3): " + value);
                options.keys.push_back (key);
            }
            else if (arg == "--instance-on-thread")
            {
                if (!parseInt64 (value, options.instanceOnThreadSample) || options.instanceOnThreadSample < 0)
                    return fail ("bad sample position for --instance-on-thread: " + value);
            }
            else if (arg == "--parallel-instances" || arg == "--parallel-threads")
            {
                // Picks the field to fill by reference, so that both options share one range check
                // of 1..10000 and one message.
                auto& target = arg == "--parallel-instances" ? options.parallelRounds : options.parallelThreads;
                juce::int64 number = 0;

                if (!parseInt64 (value, number) || number < 1 || number > 10000)
                    return fail ("bad number for " + arg + ": " + value);

                target = (int)number;
            }
            else if (arg == "--parallel-destroy")
            {
                // Only these two exact words are accepted, so the comparison below can treat
                // anything but "own" as "message".
                if (value != "message" && value != "own")
                    return fail ("--parallel-destroy takes message or own: " + value);

                options.parallelDestroyOnOwnThreads = value == "own";
            }
            else if (arg == "--parallel-with")
                options.parallelWith.add (juce::File::getCurrentWorkingDirectory().getChildFile (value));
            else if (arg == "--midi-in-file")
                midiFiles.add (juce::File::getCurrentWorkingDirectory().getChildFile (value));
            else if (arg == "--param" || arg == "--param-norm")
            {
                // The flag passed along selects the normalised form, which adds the 0..1 limit and
                // the special values nan, inf and -inf.
                auto change = parseParameterChange (value, arg == "--param-norm", error);

                if (!change)
                    return std::nullopt;

                options.parameterChanges.push_back (std::move (*change));
            }
            else if (arg == "--restore")
            {
                StateRestore restore;
                auto path = value;

                if (value.containsChar ('@'))
                {
                    path = value.upToLastOccurrenceOf ("@", false, false);

                    if (!parseInt64 (value.fromLastOccurrenceOf ("@", false, false), restore.sample) ||
                        restore.sample < 0)
                        return fail ("bad sample position in restore: " + value);
                }

                if (path.isEmpty())
                    return fail ("restore needs PATH@S: " + value);

                restore.file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
                options.stateRestores.push_back (restore);
            }
            else if (arg == "--state-in")
                options.stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (arg == "--state-out")
                options.stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (arg == "--midi-out-file")
                options.midiOutFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else
                return fail ("unknown option: " + arg);
        }
    }

    // Checked after the loop, since the bundle may stand anywhere among the options.
    if (options.bundle == juce::File())
        return fail ("no bundle given");

    // The sample rate is settled by now. File events are appended behind those from "--midi-in",
    // file by file in the order given, and one unreadable file ends the whole parse.
    for (auto& file : midiFiles)
        if (!readMidiInputFile (file, options.sampleRate, options.midiInput, error))
            return std::nullopt;

    // The sort has to be stable: events at the same sample keep their order, which matters for a
    // note-off followed by a note-on of the same key. On a tie, "--midi-in" events come before
    // those from files, and earlier files before later ones.
    std::stable_sort (options.midiInput.begin(), options.midiInput.end(),
                      [] (const MidiInputEvent& a, const MidiInputEvent& b) { return a.sample < b.sample; });
    // Two changes at the same sample stay in command-line order, with plain and normalised ones
    // mixed, since both kinds share this list.
    std::stable_sort (options.parameterChanges.begin(), options.parameterChanges.end(),
                      [] (const ParameterChange& a, const ParameterChange& b)
                      { return a.sample < b.sample; });
    // Restores, clicks, keys and pixels are ordered in the same way, by sample first and by
    // command-line order on a tie.
    std::stable_sort (options.stateRestores.begin(), options.stateRestores.end(),
                      [] (const StateRestore& a, const StateRestore& b) { return a.sample < b.sample; });
    std::stable_sort (options.clicks.begin(), options.clicks.end(),
                      [] (const ScreenClick& a, const ScreenClick& b) { return a.sample < b.sample; });

    std::stable_sort (options.keys.begin(), options.keys.end(),
                      [] (const ScreenKey& a, const ScreenKey& b) { return a.sample < b.sample; });
    std::stable_sort (options.pixels.begin(), options.pixels.end(),
                      [] (const ScreenClick& a, const ScreenClick& b) { return a.sample < b.sample; });

    // These options act during a run, and with a sample count of 0 there is none. The test has to
    // wait until here because "--samples" may be the last argument.
    if ((options.realtime || options.watchState || !options.clicks.empty() || !options.keys.empty() ||
         !options.pixels.empty()) &&
        options.numSamples == 0)
        return fail ("--realtime, --watch-state, --click, --key and --pixel need --samples");

    // A negative sample means the option was not given, which the second condition lets through.
    // Otherwise the sample must lie inside the run: with 1000 samples, 999 is the last one
    // accepted.
    if (options.instanceOnThreadSample >= options.numSamples && options.instanceOnThreadSample >= 0)
        return fail ("--instance-on-thread needs --samples beyond its sample");

    // Repeated opening is defined by the length of the span, so more than one cycle makes no sense
    // without one. A single cycle is harmless and passes.
    if (options.editorCycles > 1 && options.editorFrom < 0)
        return fail ("--editor-cycles needs --editor-during");

    // Steps need a real-time run and an editor that opens once during it at a known size. A width
    // of 0 or less counts as "--editor-size not given".
    if (!options.steps.empty() &&
        (!options.realtime || options.editorFrom < 0 || options.editorCycles > 1 || options.editorWidth <= 0))
        return fail ("--step needs --realtime and an editor shown once (--editor-during, --editor-size)");

    // N cycles are N open spans with N - 1 equally long gaps between them, so the last one closes
    // at A + (2N - 1) * (B - A). For "1000:3000" and 3 cycles that is 1000 + 5 * 2000 = 11000, and
    // fewer samples are refused. With one cycle the formula comes down to B.
    if (options.editorFrom >= 0 &&
        options.editorFrom + (2 * options.editorCycles - 1) * (options.editorUntil - options.editorFrom) >
            options.numSamples)
        return fail ("--editor-during needs --samples beyond its end (of the last cycle with --editor-cycles)");

    // With a span the editor opens during the run, not before it.
    if (options.editorFrom >= 0)
        options.openEditor = false;

    // Gives the host something to print when no information, run or state output was asked for.
    // Other options do not count: a bundle with just "--editor" still gets the information listing
    // as well.
    if (!options.printInfo && !options.printFactory && !options.printValues && options.numSamples == 0 &&
        options.stateOut == juce::File())
        options.printInfo = true;

    return options;
}

// Returns the whole manual as one fixed text. It is written by hand, so an option added to or
// changed in parseCommandLine has to be changed here too. The defaults and limits it quotes are
// plain text as well and do not follow the values in the code.
juce::String getHelpText()
{
    // A raw string keeps line breaks, quotes and backslashes exactly as typed, so the \" in the
    // output section is printed with its backslash. The text ends at the first closing parenthesis
    // directly followed by a double quote; that pair must not occur inside it.
    return R"(varnix_host - headless VST3 and LV2 host for testing plug-in bundles

Usage: varnix_host BUNDLE.vst3|BUNDLE.lv2 [options]

Loads the bundle with JUCE's VST3 or LV2 hosting, optionally restores a state, runs
blocks of audio and MIDI through it and prints what a host sees. Needs no
display. Without any option it behaves as with --info.

Information
  --info                  identity, buses and parameters as the host sees them
  --factory               the VST3 factory's own records: vendor, class IDs,
                          class flags, sub-categories, SDK version, event buses
  --values                current parameter values (after --state-in, and
                          again after the run)
  --help, -h              this text

Running
  --samples N             process N samples (default 0: do not run)
  --sample-rate HZ        default 44100
  --default-buses         keep the plug-in's default bus layout (otherwise every
                          bus is enabled); LV2: a disabled bus's ports are
                          connected to nothing
  --block-size N          default 512; blocks are also split at every
                          parameter change, so a change takes effect at its sample
  --midi-in "S:BYTES"     MIDI event at absolute sample S, hex bytes, e.g.
                          "0:90 3C 64" (repeatable)
  --midi-in-file PATH     .mid/.midi: a Standard MIDI File (times from its own
                          tempo map); anything else: text lines "S BYTES..."
                          ('#' starts a comment)
  --param "ID=VALUE@S"    set a parameter to a plain value at sample S (the
                          value is given to the plug-in as text, so it is
                          converted as the plug-in converts typed values)
  --param-norm "ID=V@S"   set a parameter to a normalised value 0..1 at sample S;
                          V may also be nan, inf or -inf, sent as they are
                          ID: parameter index (digits), "vst:<VST3 param id>",
                          the plug-in's own parameter id (e.g. "deviceid",
                          found through JUCE's VST3 id hash) or its name

Play head (the host's transport, read by the plug-in each block)
  --tempo BPM             default 120
  --stopped               the transport is stopped (default: playing)
  --start-at S            the transport is stopped before sample S and plays from
                          there (a block starts there), the position advancing
                          from --position
  --stop-at S             a playing transport stops at sample S (a block starts
                          there); the position stays where it stopped
  --position QN           position at sample 0 in quarter notes (default 0)
  --jump S:N              at sample S (a block starts there) the playing transport
                          moves on by N samples, back when N < 0 (repeatable)
  --loop START:END        loop in quarter notes; the position wraps at END (the
                          block that runs past END is not split there) and the
                          loop's points go with every position (VST3's cycle)
  --loop-without-points   with --loop: the position wraps, but the host gives no
                          loop points and no cycle (the plug-in sees a jump)
  --tempo-at S:BPM        from sample S on (a block starts there) the tempo is
                          BPM, given as it is (1e9, 0, nan...); the position moves
                          on at the last finite tempo above 0 (repeatable)
  --wobble N[:SEED]       every block's position but the first is off the
                          host's timeline by a whole number of samples drawn from
                          SEED (default 1) within -N..N; the timeline goes on
                          unchanged
  --time-signature N/D    default 4/4
  --no-playhead           the plug-in gets no play head at all
  --timeline FILE         instead of the play head options and --samples: play
                          the host's reports block by block as the file lists them
                          (one or more timelines, each by a new instance, with
                          --state-in restored into it; see tools/HostTimeline.h);
                          each begins with a TIMELINE line
  --deactivate A:B        the host deactivates the plug-in at sample A and
                          activates it again at B (blocks start at both): it is
                          not called between, and the host passes the MIDI input
                          of that span by (printed as MIDI_OUT) (repeatable)

Max device transport signal (audio input; off by default, silence then)
  --transport             input channel 1 = play flag 1.0, channel 0 = beat
                          phase ramp: sample n has (n mod spb) / spb with
                          spb = 60 / tempo * sample rate
  --transport-start-at S  play flag 0.0 before sample S (implies --transport)
  --transport-stop-at S   play flag 0.0 from sample S on (implies --transport)

State and output files
  --state-in PATH         restore the plug-in state from PATH before running
  --state-out PATH        save the plug-in state to PATH at the end
  --restore "PATH@S"      restore the state kept in PATH at sample S of the run,
                          as a host loading a project does (a block starts
                          there; before the parameter changes due at S)
  --midi-out-file PATH    also write the MIDI output as a type-1 Standard MIDI
                          File (960 ticks per quarter note, --tempo)

Editor (after --state-in, before the run)
  --editor                open the plug-in's editor and close it again; needs
                          no display (hosts probe editors that way)
  --editor-png PATH       show the editor in a window, let it paint, write what
                          the screen shows as PNG; needs a display (xvfb-run)
  --editor-size WxH       show it at that window size (the plug-in may keep
                          its own limits and aspect ratio)
  --editor-scale S        show it at S x the design size 1092 x 800
  --editor-wait MS        time the plug-in gets to paint (default 1000)
  --editor-during A:B     open the editor at the block starting at sample A and
                          close it at the one starting at B, while the run plays
                          (with --samples; --editor-png etc. show it meanwhile)
  --editor-cycles N       test aid: open and close the editor N times, each
                          span A:B long and the next opening a span after the
                          last closing; after each closing a MEMORY line gives
                          the host's resident memory and heap in use

Test aids for a plug-in's timers, which run on wall-clock time (with --samples)
  --realtime              no block starts before its time (sample / sample rate
                          after the run began; after a late block the schedule
                          moves on from there); the message loop runs meanwhile,
                          and a shown editor paints before anything is due
                          (PAINTED).
                          The plug-in's edits and the lines below carry ms=, the
                          milliseconds since the host started
  --click "S:X,Y"         at the block starting at sample S, a left click at
                          screen pixel X,Y through the X server's test extension
                          (XTEST), as a user's mouse makes it (repeatable); the
                          editor shown with --editor-during and --editor-size
                          sits at the screen's top left corner
  --key "S:KEYS"          at the block starting at sample S (after its clicks),
                          keys pressed and released as a user types them (XTEST):
                          key names held together joined by '+', e.g. Return,
                          Escape, 3, shift+3 (repeatable)
  --pixel "S:X,Y"         at the block starting at sample S (after its clicks and
                          keys), the colour the screen shows at pixel X,Y
                          (repeatable)
  --step "STEP"           a user's step in the editor shown with --editor-during
                          and --editor-size (repeatable, taken in the order given,
                          from the editor's first paint on, each once the one
                          before is done): click X,Y | key KEYS | pixel X,Y [as
                          NAME] | wait X,Y is|not NAME|RRGGBB | pause SAMPLES |
                          wait-file PATH (tools/HostSteps.h). STEP lines report each; a wait
                          that runs out reports WAIT_TIMEOUT and ends the run
  --after-steps N         the editor stays open N samples after the last step,
                          however late that came (the run's end moves with it)
  --wait-limit MS         how long a step waits (default 30000)
  --watch-state           between messages, read the plug-in's state as a host
                          saving its project does and report every change
  --instance-on-thread S  at the block starting at sample S, build a second
                          instance through the bundle's VST3 factory
                          (createInstance, initialize) on a thread of the
                          host's while this, the message thread, waits for that
                          thread without running messages (at most 10 s), as a
                          host that builds plug-ins on a worker thread does
  --parallel-instances R  instead of playing: R rounds, each building
                          instances at the same moment on threads of the host's,
                          one each, through the VST3 factory (component and
                          controller, connected, set up, active, 4 blocks
                          played), then destroying them; the message thread
                          runs its loop all the while; a round longer than 20 s
                          is a hang
  --parallel-threads N    instances (threads) per round (default 8)
  --parallel-with BUNDLE  another bundle whose instances the rounds build in turn
                          with the first one's (repeatable)
  --parallel-destroy message|own
                          destroy on the message thread (default) or each
                          instance on the thread that built it, all at once

Output (stdout, one record per line, KEY=VALUE fields, texts in double quotes
with \" and \\ escaped)
  EDITOR width= height= open_ms=
  EDITOR_PNG width= height= file=
  EDITOR_CLOSED close_ms=
  MEMORY cycle= rss_kib= heap_bytes=
  PLUGIN name= vendor= version= category= format= instrument= uid= file=
  BUS dir=in|out index= name= channels= layout= enabled= default=
  MIDI in=0|1 out=0|1
  PROGRAMS count= current=
  PARAM index= vstid= name= label= steps= discrete= automatable= default=
        defaultText= minText= maxText=
  FACTORY vendor= url= email= flags=
  CLASS index= category= name= cid= flags= cardinality= subcategories=
        vendor= version= sdk=
  EVENTBUS dir=in|out index= name= channels=
  VALUE index= vstid= name= value= text=
  MIDI_OUT sample=S bytes=HEX...     every event the plug-in produced, at its
                                     absolute sample position
  RUN samples= blocks= midi_in= midi_out=
  PLUGIN_EDIT sample= index= value=  a parameter the plug-in changed itself (a
                                     host marks its project as changed)
  PLUGIN_GESTURE sample= index=      a change gesture the plug-in began
  PLUGIN_DIRTY sample=               the plug-in asked to mark the project changed
  CLICK sample= x= y= ms= done_ms=   a click made (--click)
  KEY sample= keys= ms= done_ms=     keys typed (--key)
  PIXEL sample= x= y= rgb=RRGGBB     a screen pixel read (--pixel)
  STATE_CHANGED sample= size= ms= unchanged_ms=
                                     the state read at ms differs from the one
                                     read last, at unchanged_ms (--watch-state)
  (with --realtime the PLUGIN_ lines end with ms=)
  INSTANCE_ON_THREAD sample= finished=0|1 created=0|1 ms=
                                     the second instance (--instance-on-thread):
                                     whether the thread returned within 10 s,
                                     whether the factory made it, and how long
                                     it took
  PARALLEL rounds= threads= destroy=message|own failed= slowest_ms=
                                     the rounds of --parallel-instances, the
                                     instances the factory did not make, the
                                     longest round
  PARALLEL_HANG round= phase=build|destroy
                                     a round that did not end within 20 s
Errors go to stderr; the exit code is 0 on success, 1 on bad usage, 2 when
the bundle cannot be loaded, 3 when a file cannot be read or written, 4 when
the second instance's thread did not return within 10 s or a round of
--parallel-instances hung.
)";
}
} // namespace host
