#!/usr/bin/env python3
"""What Ardour told a plug-in of its transport, cycle by cycle, with Ardour's own grid beside
it: one recording of record.sh, written as the replay tests read it (tests/data/ardour/).

  recording.py write POSITIONS CAPTURE CASE CYCLE OUT [MAX_SECONDS]
  recording.py write-vst3 POSITIONS CAPTURE CASE CYCLE OUT [MAX_SECONDS]
        POSITIONS: the position probe's file (positions.sh), CAPTURE: the capture play.lua
        wrote in the same run (each rolling cycle's transport sample, Ardour's grid).
        Rolling stretches beyond MAX_SECONDS (default 8) of samples played are left out.

The recording's lines (one cycle each, in the order Ardour ran them; '#' a comment):
  case NAME / format LV2 / cycle N / rate 48000      what was played
  tempo QUARTER BPM END_BPM NOTE_TYPE                 the session's tempo sections (a ramp
                                                      where END_BPM differs), as trial.py's CASES
  meter DIVISIONS NOTE_VALUE
  loop START END                                      the loop range, in quarter notes
  s N [xK]          K stopped cycles of N samples (no position in them)
  r N [xK]          K rolling cycles of N samples, each where the one before ended, no position
  j N T             a rolling cycle of N samples at transport sample T, not where the one
                    before ended (the first rolling cycle, a loop's wrap, a locate)
  P O F S BAR BB U PB BPM   a time:Position in the cycle above, at offset O: time:frame F,
                    time:speed S, time:bar BAR, time:barBeat BB, time:beatUnit U,
                    time:beatsPerBar PB, time:beatsPerMinute BPM (no time:beat: Ardour sends none)
  p BAR BB         the same, short: offset 0, the frame the cycle's transport sample (for a
                    stopped cycle the last position's frame), speed, unit, beats per bar and
                    tempo as the last P
  g K SAMPLE        where Ardour's tempo map puts sixteenth K (K / 4 quarter notes from the
                    session's start), to the sample: the true timeline
  V PLAYING PPQ BPM LOOPING LOOP_START LOOP_END TIME_IN_SAMPLES BAR_START NUM/DEN
                    (VST3) what the play head gave in the cycle(s) above, as JUCE's VST3 wrapper
                    read Ardour's process context ("-": not given; "t<n>" for PPQ and
                    BAR_START: n / 1920.0 exactly, Ardour's ticks); each cycle has one
  v PPQ             the same, short: as the last V but the position, and the time in samples
                    the rolling cycle's transport sample
Numbers are as Ardour sent them (32-bit floats printed to 9 digits, which give them back
exactly). A 'p' line stands only where it gives back exactly what Ardour sent; else a 'P' line
does. The file is written gzipped (OUT ends in .gz) or as text.
"""
import gzip
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import trial  # noqa: E402

def clear_of_grid(sample, grid_samples):
    """Whether a run may end at this transport sample without cutting a sixteenth's place: a
    quarter of a sixteenth or more from every sixteenth of Ardour's grid (a plug-in may play a
    sixteenth within Ardour's rounding before its sample, in a run that went on)."""
    import bisect
    i = bisect.bisect_left(grid_samples, sample)
    near = [grid_samples[j] for j in (i - 1, i) if 0 <= j < len(grid_samples)]
    if len(near) < 2:
        return True
    return min(abs(sample - g) for g in near) * 4 >= near[1] - near[0]


def trim_end(rows, first_rolling, max_seconds, grid):
    """The first row left out: after max_seconds of rolling cycles, at a cycle whose run ends
    clear of the grid (rows: (kind, samples, transport, ...))."""
    grid_samples = sorted(grid.values())
    played = 0
    for i in range(first_rolling, len(rows)):
        if rows[i][0] == "r":
            if played > max_seconds * trial.SAMPLE_RATE and rows[i - 1][0] == "r" and \
                    clear_of_grid(rows[i - 1][2] + rows[i - 1][1], grid_samples):
                return i
            played += rows[i][1]
    return len(rows)


def read_probe(path):
    """The probe's cycles: [samples, [positions]] each, a position a dict."""
    cycles = []
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "R":
            cycles.append([int(f[2]), []])
        elif f[0] == "P":
            kv = dict(x.split("=", 1) for x in f[2:])
            unit_per_bar = int(kv["unit/perBar"])
            cycles[-1][1].append(dict(offset=int(f[1]), frame=int(kv["frame"]), speed=float(kv["speed"]),
                                      bar=int(kv["bar"]), barBeat=kv["barBeat"], unit=unit_per_bar // 1000,
                                      perBar=unit_per_bar % 1000, bpm=kv["bpm"]))
    return cycles


def beside_capture(cycles, rolling_captured, verb):
    """The probe's cycles, each (samples, rolling, what it was told, where it stood stopped),
    as rows (kind "r" or "s", samples, transport sample, what it was told): a rolling cycle
    takes the transport sample of the capture's next rolling cycle (the same run call, after
    the probe), which must be as long."""
    rows = []
    next_captured = 0
    for samples, rolling, told, stopped_at in cycles:
        if rolling:
            if next_captured >= len(rolling_captured):
                raise SystemExit("the probe %s more cycles than the capture kept" % verb)
            c = rolling_captured[next_captured]
            next_captured += 1
            if c["n"] != samples:
                raise SystemExit("cycle %d: the probe ran %d samples, the capture %d" % (next_captured, samples, c["n"]))
            rows.append(("r", samples, c["pos"], told))
        else:
            rows.append(("s", samples, stopped_at, told))
    if next_captured != len(rolling_captured):
        raise SystemExit("the capture kept %d rolling cycles, the probe %s %d" % (len(rolling_captured), verb, next_captured))
    return rows


def write(positions_path, capture_path, case_name, cycle, out_path, max_seconds=8.0):
    case = trial.CASES[case_name]
    probe = read_probe(positions_path)
    captured, grid, info = trial.read_capture(capture_path)
    rolling_captured = [c for c in captured if c["rolling"]]

    # Which of the probe's cycles rolled: from a position with a speed to one without. Each
    # is matched with the capture's next rolling cycle (the same run call, after the probe).
    def cycles():
        rolling = False
        stopped_at = 0
        for samples, positions in probe:
            for p in positions:
                rolling = p["speed"] != 0
                if not rolling:
                    stopped_at = p["frame"]
            yield samples, rolling, positions, stopped_at
    rows = beside_capture(cycles(), rolling_captured, "rolled")   # (kind, samples, transport sample, positions)

    # From the last stopped cycle with a position before the first rolling one; rolling
    # stretches up to max_seconds of samples played; the stopped cycles after the last.
    first_rolling = next(i for i, r in enumerate(rows) if r[0] == "r")
    begin = max(i for i in range(first_rolling + 1) if rows[i][3] or i == 0)
    end = trim_end(rows, first_rolling, max_seconds, grid)
    if end < len(rows):
        # The stop that follows, as Ardour gave it.
        stop = next((i for i in range(end, len(rows)) if rows[i][0] == "s" and rows[i][3]), None)
        tail = rows[stop:stop + 1] if stop is not None else []
    else:
        tail = []
    kept = rows[begin:end] + tail
    if tail:
        kept_trimmed = True
    else:
        kept_trimmed = False

    out = []
    out.append("# What Ardour %s gave an LV2 plug-in of its transport, cycle by cycle (tools/ardour/record.sh;"
               % "7.3")
    out.append("# the lines: tools/ardour/recording.py).%s"
               % (" Trimmed after %g s of play, then Ardour's stop." % max_seconds if kept_trimmed else ""))
    out.append("case %s" % case_name)
    out.append("format LV2")
    out.append("cycle %d" % cycle)
    out.append("rate %d" % trial.SAMPLE_RATE)
    for q, bpm, end_bpm, note_type in case.get("tempos", [(0, 120, 120, 4)]):
        out.append("tempo %r %r %r %d" % (q, bpm, end_bpm, note_type))
    meter = case.get("meter", (4, 4))
    out.append("meter %d %d" % meter)
    if "loop" in case:
        out.append("loop %r %r" % case["loop"])

    last_full = None
    previous_end = None      # the transport sample where the last rolling cycle ended
    run = None               # [kind, samples, count] of cycles without positions
    first_g = None

    def flush():
        nonlocal run
        if run:
            out.append("%s %d%s" % (run[0], run[1], " x%d" % run[2] if run[2] > 1 else ""))
        run = None

    for kind, samples, transport, positions in kept:
        follows = kind == "s" or transport == previous_end
        if not positions and follows and run and run[0] == kind and run[1] == samples:
            run[2] += 1
        else:
            flush()
            if kind == "r" and not follows:
                out.append("j %d %d" % (samples, transport))
            elif positions:
                out.append("%s %d" % (kind, samples))
            else:
                run = [kind, samples, 1]
        for p in positions:
            short = (last_full is not None and p["offset"] == 0 and p["frame"] == transport
                     and all(p[k] == last_full[k] for k in ("speed", "unit", "perBar", "bpm")))
            if short:
                out.append("p %d %s" % (p["bar"], p["barBeat"]))
            else:
                out.append("P %d %d %g %d %s %d %d %s" % (p["offset"], p["frame"], p["speed"], p["bar"], p["barBeat"],
                                                        p["unit"], p["perBar"], p["bpm"]))
                last_full = p
        if kind == "r":
            previous_end = transport + samples
    flush()

    # The grid: every sixteenth up to a second after the last cycle kept (Ardour's play.lua
    # wrote them from the session's start).
    save(out + grid_lines(grid, kept), out_path)


def in_ticks(text):
    """A number of beats as "t<ticks>" where it is exactly a whole number of Ardour's ticks
    (1,920 a quarter note) divided in double precision, else as it was printed."""
    if text == "-":
        return text
    value = float(text)
    ticks = round(value * 1920)
    return "t%d" % ticks if ticks / 1920.0 == value else repr(value)


def read_vst3_probe(path):
    """The VST3 probe's blocks: [samples, the position line's fields after the samples], the
    position and the bar's start in ticks where they are whole ticks."""
    blocks = []
    for line in open(path):
        f = line.split()
        if f and f[0] == "V":
            fields = f[2:]
            fields[1] = in_ticks(fields[1])
            fields[7] = in_ticks(fields[7])
            blocks.append([int(f[1]), fields])
    return blocks


def write_vst3(positions_path, capture_path, case_name, cycle, out_path, max_seconds=8.0):
    """As write, of what a VST3 plug-in's play head gave (the probe of tests/bundle/probe, its
    wrapper JUCE's): each cycle's line, then a 'V' line of what the play head gave in it."""
    probe = read_vst3_probe(positions_path)
    captured, grid, info = trial.read_capture(capture_path)
    rolling_captured = [c for c in captured if c["rolling"]]
    rows = beside_capture(((samples, fields[0] == "1", fields, None) for samples, fields in probe),
                          rolling_captured, "played")
    first_rolling = next(i for i, r in enumerate(rows) if r[0] == "r")
    begin = max(0, first_rolling - 4)
    end = trim_end(rows, first_rolling, max_seconds, grid)
    kept = rows[begin:end]
    after = [r for r in rows[end:] if r[0] == "s"][:4]
    trimmed = end < len(rows)
    kept += after

    case = trial.CASES[case_name]
    out = ["# What Ardour 7.3 gave a VST3 plug-in's play head (JUCE's wrapper), cycle by cycle",
           "# (tools/ardour/record.sh; the lines: tools/ardour/recording.py).%s"
           % (" Trimmed after %g s of play, then Ardour's stop." % max_seconds if trimmed else ""),
           "case %s" % case_name, "format VST3", "cycle %d" % cycle, "rate %d" % trial.SAMPLE_RATE]
    for q, bpm, end_bpm, note_type in case.get("tempos", [(0, 120, 120, 4)]):
        out.append("tempo %r %r %r %d" % (q, bpm, end_bpm, note_type))
    out.append("meter %d %d" % case.get("meter", (4, 4)))
    if "loop" in case:
        out.append("loop %r %r" % case["loop"])
    previous_end = None
    last_v = None

    def position_line(fields, transport):
        """A 'V' line, or a 'v' line where only the position moved with the transport."""
        nonlocal last_v
        if (last_v is not None and transport is not None and fields[6] == str(transport)
                and fields[:1] + fields[2:6] + fields[7:] == last_v[:1] + last_v[2:6] + last_v[7:]):
            line = "v " + fields[1]
        else:
            line = "V " + " ".join(fields)
        last_v = fields
        return line

    i = 0
    while i < len(kept):
        kind, samples, transport, fields = kept[i]
        if kind == "s":
            j = i + 1
            while j < len(kept) and kept[j][0] == "s" and kept[j][1] == samples and kept[j][3] == fields:
                j += 1
            out.append("s %d%s" % (samples, " x%d" % (j - i) if j - i > 1 else ""))
            out.append(position_line(fields, None))
            i = j
            continue
        if transport == previous_end:
            out.append("r %d" % samples)
        else:
            out.append("j %d %d" % (samples, transport))
        out.append(position_line(fields, transport))
        previous_end = transport + samples
        i += 1
    save(out + grid_lines(grid, kept), out_path)


def grid_lines(grid, kept):
    """Ardour's grid: every sixteenth up to a second after the last rolling cycle kept."""
    last_sample = max((t + n for k, n, t, _ in kept if k == "r"), default=0)
    lines = []
    for k in sorted(grid):
        if grid[k] > last_sample + trial.SAMPLE_RATE:
            break
        lines.append("g %d %d" % (k, grid[k]))
    return lines


def save(out, out_path):
    text = ("\n".join(out) + "\n").encode()
    if out_path.endswith(".gz"):
        # mtime 0: the same recording gives the same bytes.
        with open(out_path, "wb") as f:
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
                z.write(text)
    else:
        open(out_path, "wb").write(text)


def main(argv):
    if len(argv) >= 6 and argv[0] in ("write", "write-vst3"):
        (write if argv[0] == "write" else write_vst3)(argv[1], argv[2], argv[3], int(argv[4]), argv[5],
                                                      float(argv[6]) if len(argv) > 6 else 8.0)
        return 0
    print(__doc__)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
