#!/usr/bin/env python3
"""The Ardour trial's helpers: the pattern the plug-in plays, what goes into the session file
before Ardour loads it (the plug-in's state, the tempo map, the loop range), and the judge of
what the plug-in played against Ardour's grid.

  trial.py pattern-chunk GOLDEN FRESH OUT [CELL=VALUE ...]
                                            the plug-in's chunk (FRESH: a fresh instance's, in
                                            JUCE's base64) whose pattern 1 plays a velocity of its
                                            own on every step (VELOCITIES); CELL=VALUE puts a value
                                            of a stored file's into a cell of pattern 1 (24=-1:
                                            "setscalenotes" -1, as the Max device keeps it)
  trial.py prepare SESSION_DIR NAME CHUNK FORMAT CASE
                                            writes the chunk, the case's tempo map and loop range
                                            into the saved session
  trial.py case CASE [BUFFER]               the case's parameters for play.lua at cycles of BUFFER
  trial.py judge CASE CAPTURE               one line of figures for a run
  trial.py table RESULTS                    the figures of a whole trial as a table
  trial.py selftest                         the judge on made-up runs, each with one fault
"""
import base64
import os
import re
import struct
import sys

SAMPLE_RATE = 48000
SUPERCLOCK = 282240000          # Ardour 7's superclock ticks per second
TICKS = 1920                    # Ardour's ticks per quarter note
STEPS = 16
# Step n (1..16) plays velocity VELOCITIES[n - 1]: a note's velocity names its step.
VELOCITIES = [40 + 5 * n for n in range(STEPS)]

# The cases: what Ardour is asked to play. Beats are quarter notes.
#   loop:    loop range (start, end) in quarter notes, played from its start
#   start:   where the transport starts (quarter notes)
#   start_sample: or where it starts in samples
#   roll:    how many samples the transport rolls
#   locates: (after this many rolled samples, locate to this quarter note)
#   tempos:  Ardour's tempo sections: (quarter note, bpm, end bpm, note type); a ramp where the
#            end differs
#   meter:   (divisions per bar, note value)
#   breaks:  (kind, distances): the plug-in bypassed ("bypass") or deactivated ("deactivate")
#            while rolling, once for each distance: from the first sample of a cycle that
#            starts that many samples after a sixteenth (so it depends on the cycle size; see
#            break_samples), for BREAK_LENGTH samples, then playing again
# Every run stops an eighth of a beat (at 120 BPM) after a sixteenth of the grid, so that the
# stop itself is no edge case.
E = 3000
CASES = {
    "play":          dict(start=0, roll=16 * 24000 + E),
    "loop-bar":      dict(loop=(4, 8), roll=6 * 4 * 24000 + E),
    "loop-beat":     dict(loop=(5, 6), roll=8 * 24000 + E),
    "loop-offbeat":  dict(loop=(4.5, 6.5), roll=6 * 2 * 24000 + E),
    "locates":       dict(start=0, roll=24 * 24000 + E,
                          locates=[(6 * 24000 + 3000, 17), (11 * 24000 + 7000, 2.5),
                                   (16 * 24000 + 1000, 40.25)]),
    "tempo-step":    dict(start=0, roll=18 * 24000 + E,
                          tempos=[(0, 120, 120, 4), (8, 90, 90, 4)]),
    "ramp":          dict(start=0, roll=24 * 24000 + E,
                          tempos=[(0, 120, 180, 4), (16, 180, 180, 4)]),
    "ramp-down":     dict(start=0, roll=24 * 24000 + E,
                          tempos=[(0, 180, 120, 4), (16, 120, 120, 4)]),
    "meter-7/8":     dict(start=0, roll=16 * 24000 + E, meter=(7, 8)),
    "meter-6/8":     dict(start=0, roll=16 * 24000 + E, meter=(6, 8),
                          tempos=[(0, 240, 240, 8)]),
    "meter-7/8-eighths": dict(start=0, roll=16 * 24000 + E, meter=(7, 8),
                              tempos=[(0, 240, 240, 8)]),
    # Ramps of several steepness after eight beats at 120, up and down, one from between beats.
    "ramp-down-60":  dict(start=0, roll=26 * 24000 + E,
                          tempos=[(0, 120, 120, 4), (8, 120, 60, 4), (16, 60, 60, 4)]),
    "ramp-up-240":   dict(start=0, roll=13 * 24000 + E,
                          tempos=[(0, 120, 120, 4), (8, 120, 240, 4), (12, 240, 240, 4)]),
    "ramp-up-180":   dict(start=0, roll=19 * 24000 + E,
                          tempos=[(0, 120, 120, 4), (8, 120, 180, 4), (16, 180, 180, 4)]),
    "ramp-offbeat":  dict(start=0, roll=17 * 24000 + E,
                          tempos=[(0, 120, 120, 4), (8.5, 120, 180, 4), (14.5, 180, 180, 4)]),
    # A bypass and a deactivation a few samples after a step, four times a run, at 120 BPM.
    # A sixteenth is 6,000 samples there, so a cycle of 64, 256 or 1,024 samples starts 16, 32,
    # 48 or 64 samples after some sixteenth: more than Ardour's rounding of positions to 1/1,920
    # beat (6.25 samples) and within the 1/512 beat (47 samples) a clock may keep a step waiting
    # for the next cycle.
    "bypass":        dict(start=0, breaks=("bypass", (16, 32, 48, 64))),
    "deactivate":    dict(start=0, breaks=("deactivate", (16, 32, 48, 64))),
    # The same with the transport started 8 samples after beat 0, so that the cycles start 8,
    # 24, 40 or 56 samples after a sixteenth (8: just more than Ardour's rounding of its
    # positions to the nearest 1/1,920 beat, 6.25 samples at 120 BPM).
    "bypass-8":      dict(start_sample=8, breaks=("bypass", (8, 24, 40, 56))),
    "deactivate-8":  dict(start_sample=8, breaks=("deactivate", (8, 24, 40, 56))),
}

# How long each break lasts: half a beat at 120 BPM, so that a step falls inside it; the
# plug-in plays again from the first cycle at or after its end.
BREAK_LENGTH = 12000
SIXTEENTH = 6000                # samples a sixteenth of the breaks' cases (120 BPM at 48 kHz)


def break_samples(case, buffer):
    """The case's breaks at cycles of BUFFER samples, each (kind, first sample, end sample):
    the cycles run from where the transport starts (the cases with breaks neither loop nor
    locate), so a break starts a multiple of BUFFER after it, DISTANCE samples after the first
    sixteenth that has a cycle start so far after it, a beat or more after the break before
    ends (the pattern starts again on a whole beat after a break). The distances come in the
    order the cycle size brings them."""
    if "breaks" not in case:
        return []
    kind, distances = case["breaks"]
    origin = case.get("start_sample", 0)
    left = list(distances)
    out = []
    k = 4
    while left:
        distance = (origin - k * SIXTEENTH) % buffer or buffer
        if distance not in left:
            k += 1
            continue
        left.remove(distance)
        first = k * SIXTEENTH + distance
        end = origin - (-(first + BREAK_LENGTH - origin) // buffer) * buffer
        out.append((kind, first, end))
        k = -(-end // SIXTEENTH) + 4
    return out


def case_roll(case, buffer):
    """How many samples the case rolls: its own, or a beat and an eighth after its last break."""
    if "roll" in case:
        return case["roll"]
    return -(-break_samples(case, buffer)[-1][2] // 24000) * 24000 + 24000 + E

# JUCE's own base64 (MemoryBlock::toBase64Encoding): "<size>." then 6 bits a character,
# least significant first.
JUCE_B64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_b64_decode(text):
    size, _, body = text.partition(".")
    size = int(size)
    out = bytearray(size)
    bit = 0
    for ch in body:
        v = JUCE_B64.index(ch)
        for b in range(6):
            if bit >= size * 8:
                break
            if (v >> b) & 1:
                out[bit // 8] |= 1 << (bit % 8)
            bit += 1
    return bytes(out)


def juce_b64_encode(data):
    chars = []
    nbits = len(data) * 8
    for start in range(0, nbits, 6):
        v = 0
        for b in range(6):
            bit = start + b
            if bit < nbits and (data[bit // 8] >> (bit % 8)) & 1:
                v |= 1 << b
        chars.append(JUCE_B64[v])
    return "%d.%s" % (len(data), "".join(chars))


def chunk_xml(chunk):
    assert chunk[:4] == b"VC2!", "not the plug-in's chunk"
    n = struct.unpack("<I", chunk[4:8])[0]
    return chunk[8:8 + n].decode("utf-8")


def make_chunk(xml):
    raw = xml.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(raw)) + raw + b"\0"


def pattern_chunk(golden_path, fresh_chunk, overrides=()):
    """The fresh instance's chunk with pattern 1 stored and chosen: the default pattern whose
    steps play VELOCITIES. The default pattern's cells are read from a saved project of the
    test data whose patterns were stored from the default pattern and then had every third cell
    changed (a different third in each pattern), with their own root note and swing."""
    golden = open(golden_path, "rb").read()
    text = golden[golden.index(b"<?xml"):].decode("utf-8", "replace")
    cells = {}
    for p, c, v in re.findall(r'ptr:(\d+):(\d+)="([^"]*)"', text):
        cells[(int(p), int(c))] = float(v)
    count = 1 + max(c for (_, c) in cells)
    default = []
    for c in range(count):
        p = 1 if (c + 1) % 3 != 0 else 2
        default.append(cells[(p, c)])
    # Cells the writer set per pattern: kept default in both patterns 1 and 2 only where
    # c % 3 == 0, so compare there; the pattern number, root note and swing differ.
    differing = [c for c in range(count) if c % 3 == 0 and cells[(1, c)] != cells[(2, c)]]
    # The root note (40 + pattern, stored per 127) goes back to the default 24; swing to 0;
    # the pattern number cell is pattern 1's.
    for c in differing:
        a, b = cells[(1, c)], cells[(2, c)]
        if abs(a * 127 - 41) < 1e-3 and abs(b * 127 - 42) < 1e-3:
            default[c] = 24 / 127
        elif a != 0 and abs(b / a - 2) < 1e-6:      # swing 3 and 6 (or the pattern number 1, 2)
            default[c] = 0.0 if c != 0 else a
        else:
            raise SystemExit("unexpected differing cell %d: %r %r" % (c, a, b))
    # Step n's velocity: the steps' cells start at 34, 15 a step, velocity the ninth.
    for n in range(STEPS):
        default[34 + 15 * n + 8] = VELOCITIES[n] / 127
    for cell, value in overrides:
        default[cell] = value
    xml = chunk_xml(fresh_chunk)
    cell_text = " ".join('ptr:1:%d="%r"' % (c, float(struct.unpack("<f", struct.pack("<f", v))[0]))
                         for c, v in enumerate(default))
    xml = re.sub(r' patternno="\d+"', ' patternno="1"', xml)
    xml = xml.replace(' mapping-count=', " " + cell_text + " mapping-count=")
    xml = xml.replace(' patterns=""', ' patterns="1"')
    return make_chunk(xml)


# --- the session file -------------------------------------------------------------------

def set_lv2_state(session_dir, chunk):
    import glob
    for path in glob.glob(session_dir + "/plugins/*/state*/state.ttl"):
        ttl = open(path).read()
        ttl, n = re.subn(r'(VarnixVST:StateString> )"[^"]*"', lambda m: m.group(1) + '"%s"' % juce_b64_encode(chunk), ttl)
        if n:
            open(path, "w").write(ttl)
            return
    raise SystemExit("no LV2 state of the plug-in in the session")


def set_vst3_state(xml, chunk):
    m = re.search(r"(<vst3 [^>]*>.*?<chunk>)([^<]*)(</chunk>)", xml, re.S)
    if not m:
        raise SystemExit("no VST3 state of the plug-in in the session")
    d = base64.b64decode(m.group(2))
    list_at = struct.unpack("<q", d[40:48])[0]
    assert d[list_at:list_at + 4] == b"List"
    entries = []
    for i in range(struct.unpack("<i", d[list_at + 4:list_at + 8])[0]):
        e = d[list_at + 8 + 20 * i:list_at + 28 + 20 * i]
        entries.append((e[:4], *struct.unpack("<qq", e[4:20])))
    body = b""
    new_entries = []
    for tag, off, size in entries:
        part = d[off:off + size]
        if tag == b"Comp":
            # The component's state: the plug-in's chunk, then what the wrapper keeps (read
            # from the end, so it moves with the chunk).
            old = struct.unpack("<I", part[4:8])[0] + 9
            part = chunk + part[old:]
        new_entries.append((tag, 48 + len(body), len(part)))
        body += part
    out = d[:40] + struct.pack("<q", 48 + len(body)) + body + b"List" + struct.pack("<i", len(new_entries))
    for tag, off, size in new_entries:
        out += tag + struct.pack("<qq", off, size)
    return xml[:m.start(2)] + base64.b64encode(out).decode() + xml[m.end(2):]


def tempo_map_xml(case):
    """Ardour 7's tempo map as its session file keeps it. A ramped section's tempo moves
    linearly with the quarter notes to the next section's: Ardour keeps that as omega (the
    change of quarters per superclock per quarter note) and each section's start in
    superclocks, both read as they are written, so both are worked out here."""
    import math
    tempos = case.get("tempos", [(0, 120, 120, 4)])
    meter = case.get("meter", (4, 4))
    lines = ['  <TempoMap superclocks-per-second="%d">' % SUPERCLOCK, "    <Tempos>"]
    sclock = 0.0
    for i, (q, bpm, end_bpm, note_type) in enumerate(tempos):
        if i > 0:
            pq, pbpm, pend, pnt = tempos[i - 1]
            scpqn = SUPERCLOCK * 60.0 / (pbpm * 4.0 / pnt)
            omega = previous_omega
            sclock += (q - pq) * scpqn if omega == 0 else math.log1p(scpqn * omega * (q - pq)) / omega
        omega = 0.0
        if end_bpm != bpm:
            nq = tempos[i + 1][0]
            start_scpqn = SUPERCLOCK * 60.0 / (bpm * 4.0 / note_type)
            end_scpqn = SUPERCLOCK * 60.0 / (end_bpm * 4.0 / note_type)
            omega = (1.0 / end_scpqn - 1.0 / start_scpqn) / (nq - q)
        previous_omega = omega
        bars = int(q // 4)
        lines.append('      <Tempo npm="%g" enpm="%g" note-type="%d" type="%s" active="1" '
                     'locked-to-meter="0" continuing="0" sclock="%d" quarters="%d:%d" '
                     'bbt="%d|%d|%d" omega="%r"/>'
                     % (bpm, end_bpm, note_type, "Tempo::Ramped" if end_bpm != bpm else "Tempo::Constant",
                        round(sclock), int(q), int(round((q - int(q)) * TICKS)), bars + 1, int(q % 4) + 1,
                        int(round((q - int(q)) * TICKS)), omega))
    lines += ["    </Tempos>", "    <Meters>",
              '      <Meter note-value="%d" divisions-per-bar="%d" sclock="0" quarters="0:0" bbt="1|1|0"/>'
              % (meter[1], meter[0]),
              "    </Meters>", "    <MusicTimes/>", "  </TempoMap>"]
    return "\n".join(lines)


def prepare(session_dir, name, chunk_path, fmt, case_name):
    case = CASES[case_name]
    chunk = open(chunk_path, "rb").read() if fmt in ("LV2", "VST3") else None
    path = "%s/%s.ardour" % (session_dir, name)
    xml = open(path).read()
    if fmt == "LV2":
        set_lv2_state(session_dir, chunk)
    elif fmt == "VST3":
        xml = set_vst3_state(xml, chunk)
    xml = re.sub(r"  <TempoMap .*?</TempoMap>", lambda m: tempo_map_xml(case), xml, flags=re.S)
    if "loop" in case:
        a, b = case["loop"]
        loc = ('<Locations>\n    <Location id="9999" name="Loop" start="b%d" end="b%d" '
               'flags="IsAutoLoop,IsHidden" locked="0" timestamp="0" cue="0"/>\n  </Locations>'
               % (round(a * TICKS), round(b * TICKS)))
        xml = xml.replace("<Locations/>", loc)
    open(path, "w").write(xml)


# --- the judge ----------------------------------------------------------------------------

def read_capture(path):
    cycles, grid, info = [], {}, {}
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == "C":
            cycles.append(dict(pos=int(f[1]), n=int(f[2]), rolling=int(f[3]) == 1,
                               broken=int(f[4]) if len(f) > 4 else 0, events=[]))
        elif f[0] == "E":
            cycles[-1]["events"].append(tuple(int(x) for x in f[1:5]))
        elif f[0] == "G":
            grid[int(f[1])] = int(f[2])
        elif f[0] == "I":
            info[f[1]] = f[2]
    return cycles, grid, info


def judge(case_name, capture_path, out=sys.stdout):
    """Judges a run as a musician hears it: in the order the cycles were played (the "heard"
    sample counts the samples played while rolling), against where Ardour's grid puts each
    sixteenth of the timeline the transport ran through. Wherever the transport runs on
    without a break (a run: cycles that follow one another on the timeline), the pattern plays
    from step 1 at the first whole beat at or after where the run starts, one step a sixteenth,
    until the run ends (a stop, a locate, a loop's wrap, a bypass or a deactivation of the
    plug-in: the capture marks the cycles it was broken in, and nothing may play in them). A
    note is that sixteenth's when it is heard within half a sixteenth of it; its velocity names
    the step it plays. Where the plug-in was broken, the sixteenth just before each break is
    listed with how far before the break it was and whether it played."""
    import bisect
    cycles, grid, info = read_capture(capture_path)
    ks = sorted(grid)
    samples = [grid[k] for k in ks]

    def step_samples(j):
        return (samples[j + 1] - samples[j]) if j + 1 < len(samples) else (samples[j] - samples[j - 1])

    # The runs, and every note-on as heard.
    runs = []
    notes = []          # (heard sample, step)
    stopped_notes = 0
    broken_notes = 0
    breaks = []         # (heard sample, transport sample) where the plug-in was broken
    heard = 0
    was_broken = False
    for c in cycles:
        ons = [e for e in c["events"] if e[1] & 0xF0 == 0x90 and e[3] > 0]
        if not c["rolling"]:
            stopped_notes += len(ons)
            continue
        if c["broken"]:
            broken_notes += len(ons)
            if not was_broken:
                breaks.append((heard, c["pos"]))
            was_broken = True
            heard += c["n"]
            continue
        if not runs or runs[-1]["end"] != c["pos"] or was_broken:
            runs.append(dict(start=c["pos"], end=c["pos"], heard=heard))
        was_broken = False
        for e in ons:
            notes.append((heard + e[0], VELOCITIES.index(e[3]) + 1 if e[3] in VELOCITIES else -1))
        runs[-1]["end"] = c["pos"] + c["n"]
        heard += c["n"]

    # What should be heard: (heard sample, step, half a sixteenth, samples a beat there).
    expected = []
    for run in runs:
        i = bisect.bisect_left(samples, run["start"])
        j = bisect.bisect_left(samples, run["end"])
        first = next((k for k in ks[i:j] if k % 4 == 0), None)
        if first is None:
            continue
        for jj in range(i, j):
            k = ks[jj]
            if k >= first:
                expected.append((run["heard"] + samples[jj] - run["start"], (k - first) % STEPS + 1,
                                 step_samples(jj) / 2, step_samples(jj) * 4))
    at = [e[0] for e in expected]

    def near(t):
        lo = bisect.bisect_left(at, t - 48000)
        hi = bisect.bisect_right(at, t + 48000)
        return [x for x in range(lo, hi) if abs(at[x] - t) <= expected[x][2]]

    matched = {}
    doubled = stray = wrong = restarted = 0
    worst = 0
    worst_beats = 0.0
    rest = []
    # First the notes that play their sixteenth's own step, then the others.
    for t, step in notes:
        same = [x for x in near(t) if expected[x][1] == step]
        free = [x for x in same if x not in matched]
        if free:
            x = min(free, key=lambda x: abs(at[x] - t))
            matched[x] = t
        elif same:
            doubled += 1
        else:
            rest.append((t, step))
    for t, step in rest:
        cands = near(t)
        free = [x for x in cands if x not in matched]
        if free:
            x = min(free, key=lambda x: abs(at[x] - t))
            matched[x] = t
            wrong += 1
            if step == 1:
                restarted += 1
        else:
            stray += 1
    if os.environ.get("VARNIX_TRIAL_NOTES"):
        # Every sixteenth: its heard sample, its step and how far its note was, in beats.
        for x in range(len(expected)):
            off = ("%+.4f" % ((matched[x] - at[x]) / expected[x][3])) if x in matched else "missing"
            print("N %d %d %s" % (at[x], expected[x][1], off), file=out)
    for x, t in matched.items():
        off = t - at[x]
        if abs(off) > abs(worst):
            worst = off
        if abs(off / expected[x][3]) > abs(worst_beats):
            worst_beats = off / expected[x][3]
    fields = dict(case=case_name, expected=len(expected), played=len(notes), doubled=doubled, stray=stray,
                  wrong_step=wrong, missing=len(expected) - len(matched), restarted=restarted,
                  worst_samples=worst, worst_beats=worst_beats, stopped_notes=stopped_notes, runs=len(runs))
    if breaks:
        # The sixteenth just before each break: how many samples before it, and whether it
        # played ("+" played, "-" missing), e.g. "16+,32-".
        before = []
        for at_heard, _ in breaks:
            x = bisect.bisect_left(at, at_heard) - 1
            if x >= 0:
                before.append("%d%s" % (at_heard - at[x], "+" if x in matched else "-"))
        fields.update(breaks=len(breaks), broken_notes=broken_notes,
                      before_breaks=",".join(before) or "-",
                      lost_before_breaks=sum(1 for b in before if b.endswith("-")))
    fields.update(info)
    print(" ".join("%s=%s" % (k, ("%.4f" % v) if isinstance(v, float) else v) for k, v in fields.items()), file=out)
    return fields


def table(results_path):
    """The judge's lines (with format= and buffer=) as a Markdown table, and the verdicts."""
    rows = []
    for line in open(results_path):
        f = dict(kv.split("=", 1) for kv in line.split() if "=" in kv)
        if "case" in f:
            rows.append(f)
    cols = [("format", "format"), ("buffer", "buffer"), ("case", "case"), ("expected", "expected"),
            ("played", "played"), ("doubled", "doubled"), ("stray", "stray"), ("wrong_step", "wrong step"),
            ("missing", "missing"), ("restarted", "restarted"), ("worst_samples", "worst (samples)"),
            ("worst_beats", "worst (beats)")]
    if any("before_breaks" in r for r in rows):
        cols.append(("before_breaks", "before breaks"))
    print("| " + " | ".join(c[1] for c in cols) + " |")
    print("|" + "---|" * len(cols))
    for r in rows:
        print("| " + " | ".join(r.get(c[0], "?" if c[0] != "before_breaks" else "") for c in cols) + " |")
    bad = [r for r in rows
           if any(int(r.get(k, "0")) for k in ("doubled", "stray", "wrong_step", "missing", "restarted", "stopped_notes",
                                                 "broken_notes"))
           or abs(float(r.get("worst_beats", "0"))) > 0.01 or r.get("finished") != "1"]
    print()
    print("%d runs, %d clean (every sixteenth once, its own step, within 1/100 beat of Ardour's grid)"
          % (len(rows), len(rows) - len(bad)))


def made_up_capture(path, runs, change=None, block=256, stopped_note=False, breaks=()):
    """A capture as play.lua writes it, of a host at 120 BPM (6,000 samples a sixteenth) that
    plays the timeline RUNS ((start, samples) each, one after another as heard) and a plug-in
    that plays each run as the judge expects it. BREAKS ((first, end) transport samples) are
    where the plug-in was bypassed: the cycles are split there and marked, nothing plays in
    them and the pattern starts again after each. CHANGE(notes) may alter the list of
    (heard sample, velocity) before it is written."""
    sixteenth = 6000
    notes = []
    heard = 0
    for start, length in runs:
        # The stretches the plug-in plays: the run without its breaks.
        edges = [start] + [e for b in breaks for e in b if start < e < start + length] + [start + length]
        for a, b in zip(edges[::2], edges[1::2]):
            first = -(-a // (4 * sixteenth)) * 4 * sixteenth
            k = 0
            while first + k * sixteenth < b:
                notes.append((heard + first + k * sixteenth - start, VELOCITIES[k % STEPS]))
                k += 1
        heard += length
    if change:
        notes = change(notes)
    notes.sort()
    lines = []
    heard = 0
    if stopped_note:
        lines += ["C 0 %d 0" % block, "E 10 144 60 %d" % VELOCITIES[0]]
    for start, length in runs:
        done = 0
        while done < length:
            n = min(block, length - done)
            pos = start + done
            for first, end in breaks:
                for edge in (first, end):
                    if pos < edge < pos + n:
                        n = edge - pos
            broken = any(first <= pos < end for first, end in breaks)
            lines.append("C %d %d 1 %d" % (pos, n, 1 if broken else 0))
            for t, vel in notes:
                if heard + done <= t < heard + done + n:
                    lines.append("E %d 144 60 %d" % (t - heard - done, vel))
            done += n
        heard += length
    end = max(start + length for start, length in runs)
    lines += ["G %d %d" % (k, k * sixteenth) for k in range(end // sixteenth + 8)]
    lines += ["I buffer %d" % block, "I finished 1"]
    open(path, "w").write("\n".join(lines) + "\n")


def selftest():
    """The judge must find each fault a made-up run carries, and nothing in a clean one."""
    import io
    import os
    import tempfile
    loop = [(120000, 24000)] * 3                     # a one-beat loop (beats 5-6), three passes
    locate = [(0, 50000), (102000, 60000)]           # a locate to beat 4.25: step 1 at beat 5
    wrap = 2 * 24000 - 4                             # 4 samples before the second pass's wrap

    def at(i, f):
        return lambda notes: [f(n) if j == i else n for j, n in enumerate(notes)]

    # Bypasses 16 samples after step 5 (beat 1) and after step 13 of a straight run: the
    # pattern starts again on the first whole beat after each.
    play = [(0, 160000)]
    bypasses = [(24016, 36032), (72016, 84032)]

    cases = [
        ("clean loop", loop, None, {}),
        ("clean locate", locate, None, {}),
        ("step 1 of a pass 4 samples early, before the wrap", loop,
         lambda notes: [(t - 4 if t == 2 * 24000 else t, v) for t, v in notes], {}),
        ("a note 300 samples late", locate, at(3, lambda n: (n[0] + 300, n[1])), {"late": 1}),
        ("a wrong step", locate, at(5, lambda n: (n[0], VELOCITIES[9])), {"wrong_step": 1}),
        ("step 1 again in mid-run", locate, at(6, lambda n: (n[0], VELOCITIES[0])),
         {"wrong_step": 1, "restarted": 1}),
        ("a note missing", locate, lambda notes: notes[:4] + notes[5:], {"missing": 1}),
        ("a note twice", locate, lambda notes: notes + [notes[7]], {"doubled": 1}),
        ("the step after the loop's end before a wrap", loop,
         lambda notes: notes + [(wrap, VELOCITIES[4])], {"stray": 1}),
        ("a note while stopped", locate, None, {"stopped_notes": 1}),
        ("clean bypasses", play, None, {}, bypasses),
        ("the step 16 samples before a bypass lost", play,
         lambda notes: [n for n in notes if n[0] != 24000], {"missing": 1, "lost_before_breaks": 1}, bypasses),
        ("the step before a bypass played in it", play,
         lambda notes: [(24016 if t == 24000 else t, v) for t, v in notes],
         {"missing": 1, "lost_before_breaks": 1, "broken_notes": 1}, bypasses),
        ("the step before a bypass played after it", play,
         lambda notes: [(36032 if t == 24000 else t, v) for t, v in notes],
         {"missing": 1, "lost_before_breaks": 1, "stray": 1}, bypasses),
        ("the pattern not started again after a bypass", play,
         lambda notes: [(t, VELOCITIES[(t // 6000 - 4) % STEPS] if 48000 <= t < 72016 else v) for t, v in notes],
         {"wrong_step": 5}, bypasses),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "capture.txt")
        for name, runs, change, faults, *breaks in cases:
            made_up_capture(path, runs, change, stopped_note="stopped_notes" in faults,
                            breaks=breaks[0] if breaks else ())
            f = judge(name, path, out=io.StringIO())
            found = {k: f[k] for k in ("doubled", "stray", "wrong_step", "missing", "restarted", "stopped_notes",
                                       "broken_notes", "lost_before_breaks") if f.get(k)}
            if abs(f["worst_beats"]) > 0.01:
                found["late"] = 1
            ok = found == faults
            failures += not ok
            print("%s %s: expected %s, found %s" % ("ok  " if ok else "FAIL", name, faults or "clean", found or "clean"))
    print("%d passed, %d failed" % (len(cases) - failures, failures))
    return 1 if failures else 0


def main(argv):
    if len(argv) >= 1 and argv[0] == "pattern-chunk":
        golden, fresh, out = argv[1:4]
        overrides = [(int(c), float(v)) for c, v in (a.split("=", 1) for a in argv[4:])]
        fresh_text = open(fresh).read().strip()
        fresh_chunk = juce_b64_decode(fresh_text)
        open(out, "wb").write(pattern_chunk(golden, fresh_chunk, overrides))
    elif len(argv) >= 1 and argv[0] == "fresh-chunk":
        # The plug-in's chunk as a saved session holds it, in JUCE's base64: an LV2 session's
        # state file, or a VST3 session's component state.
        import glob
        for path in glob.glob(argv[1] + "/plugins/*/state*/state.ttl"):
            m = re.search(r'VarnixVST:StateString> "([^"]*)"', open(path).read())
            if m:
                print(m.group(1))
                return 0
        for path in glob.glob(argv[1] + "/*.ardour"):
            m = re.search(r"<vst3 [^>]*>.*?<chunk>([^<]*)</chunk>", open(path).read(), re.S)
            if m:
                d = base64.b64decode(m.group(1))
                comp = d[48:]
                n = struct.unpack("<I", comp[4:8])[0]
                print(juce_b64_encode(comp[:8 + n + 1]))
                return 0
        raise SystemExit("no state of the plug-in in " + argv[1])
    elif len(argv) >= 1 and argv[0] == "prepare":
        prepare(*argv[1:6])
    elif len(argv) >= 1 and argv[0] == "judge":
        judge(argv[1], argv[2])
    elif len(argv) >= 1 and argv[0] == "case":
        # The case's parameters as shell words for the play script (at cycles of BUFFER samples).
        c = CASES[argv[1]]
        buffer = int(argv[2]) if len(argv) > 2 else 256
        print("VARNIX_TRIAL_START=%s VARNIX_TRIAL_START_SAMPLE=%d VARNIX_TRIAL_ROLL=%d VARNIX_TRIAL_LOOP=%d "
              "VARNIX_TRIAL_LOCATES=%s VARNIX_TRIAL_BREAKS=%s"
              % (c["loop"][0] if "loop" in c else c.get("start", 0), c.get("start_sample", -1),
                 case_roll(c, buffer), 1 if "loop" in c else 0,
                 ",".join("%d:%s" % (s, q) for s, q in c.get("locates", [])) or "-",
                 ",".join("%s:%d:%d" % b for b in break_samples(c, buffer)) or "-"))
    elif len(argv) >= 1 and argv[0] == "table":
        table(argv[1])
    elif len(argv) >= 1 and argv[0] == "selftest":
        return selftest()
    elif len(argv) >= 1 and argv[0] == "cases":
        print(" ".join(CASES))
    else:
        print(__doc__)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
