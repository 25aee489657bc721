#!/usr/bin/env python3
"""Synthesises the game's music loop and sound effects into assets/Sounds/.

Only the standard library is used, so anyone can rebuild the sounds:
    python3 scripts/make-sounds.py
The output is deterministic: the same script always writes the same files.
"""
import array
import math
import os
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Sounds")


def freq(note):
    """Frequency of a note name such as "C4", "F#5" or "Bb3"."""
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    semis = names[note[0]]
    rest = note[1:]
    if rest[0] == "#":
        semis, rest = semis + 1, rest[1:]
    elif rest[0] == "b":
        semis, rest = semis - 1, rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def bell(t, f):
    # A soft, rounded tone: a sine with a little octave and twelfth on top.
    return (math.sin(2 * math.pi * f * t) + 0.25 * math.sin(4 * math.pi * f * t)
            + 0.08 * math.sin(6 * math.pi * f * t))


def soft_square(t, f):
    # A square wave with only its first odd harmonics: buzzy but not harsh.
    w = 2 * math.pi * f * t
    return math.sin(w) + math.sin(3 * w) / 3 + math.sin(5 * w) / 5


def triangle(t, f):
    p = (t * f) % 1.0
    return 4 * abs(p - 0.5) - 1


def add_note(buf, start, length, f, voice, gain, attack=0.01, decay=3.0, wrap=False):
    """Mixes one note into buf. With wrap the tail continues at the start, so a loop joins cleanly."""
    n = len(buf)
    first = int(start * RATE)
    count = int(length * RATE)
    for i in range(count):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        # a short fade at the very end of the note keeps it free of clicks
        tail = (count - i) / RATE
        if tail < 0.02:
            env *= tail / 0.02
        j = first + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += gain * env * voice(t, f)


def normalise(buf, peak):
    top = max(1e-9, max(abs(x) for x in buf))
    return [x * peak / top for x in buf]


def write(name, buf):
    pcm = array.array("h", (int(max(-1.0, min(1.0, x)) * 32767) for x in buf))
    if pcm.itemsize != 2:
        raise SystemExit("16-bit samples are needed")
    if array.array("h", [1]).tobytes()[0] != 1:
        pcm.byteswap()  # WAV data is little-endian
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    print(f"{path}: {len(buf) / RATE:.2f} s")


def music():
    """A gentle 16-second loop: 8 bars at 120 beats a minute over C, Am, F, G."""
    beat = 0.5
    bars = 8
    buf = [0.0] * int(bars * 4 * beat * RATE)
    chords = [("C3", ["C4", "E4", "G4"]), ("A2", ["A3", "C4", "E4"]),
              ("F2", ["F3", "A3", "C4"]), ("G2", ["G3", "B3", "D4"])]
    # The melody: one list of eighth notes per bar ("-" holds a rest).
    tune = [
        ["E5", "-", "G5", "-", "A5", "G5", "E5", "-"],
        ["C5", "-", "E5", "-", "D5", "C5", "A4", "-"],
        ["A4", "-", "C5", "-", "F5", "E5", "C5", "-"],
        ["D5", "-", "G5", "-", "B4", "-", "D5", "-"],
        ["E5", "G5", "C6", "-", "B5", "G5", "E5", "-"],
        ["C5", "E5", "A5", "-", "G5", "E5", "C5", "-"],
        ["F5", "-", "E5", "-", "C5", "-", "A4", "C5"],
        ["D5", "-", "B4", "-", "G4", "-", "-", "-"],
    ]
    for bar in range(bars):
        root, chord = chords[bar % 4]
        t0 = bar * 4 * beat
        # bass on beats one and three
        for b in (0, 2):
            add_note(buf, t0 + b * beat, 1.2, freq(root), triangle, 0.30, attack=0.02, decay=2.2, wrap=True)
        # a quiet rolling arpeggio of the chord on the off-beats
        for k in range(8):
            if k % 2 == 1:
                note = chord[(k // 2) % 3]
                add_note(buf, t0 + k * beat / 2, 0.6, freq(note), bell, 0.10, attack=0.01, decay=5.0, wrap=True)
        for k, note in enumerate(tune[bar]):
            if note != "-":
                add_note(buf, t0 + k * beat / 2, 0.9, freq(note), bell, 0.22, attack=0.008, decay=3.5, wrap=True)
    write("music", normalise(buf, 0.55))


def effect(length, notes, voice, peak, decay=6.0, attack=0.005):
    buf = [0.0] * int(length * RATE)
    for start, dur, note, gain in notes:
        add_note(buf, start, dur, freq(note) if isinstance(note, str) else note, voice, gain,
                 attack=attack, decay=decay)
    return normalise(buf, peak)


def main():
    os.makedirs(OUT, exist_ok=True)
    music()
    # buying: a bright two-note "ka-ching"
    write("buy", effect(0.45, [(0.00, 0.12, "B5", 0.8), (0.07, 0.38, "E6", 1.0)], bell, 0.8, decay=7.0))
    # a level up: a rising arpeggio that lands on a held chord
    write("levelup", effect(1.1, [(0.00, 0.2, "C5", 0.7), (0.09, 0.2, "E5", 0.7), (0.18, 0.2, "G5", 0.7),
                                  (0.27, 0.8, "C6", 0.9), (0.27, 0.8, "E6", 0.5), (0.27, 0.8, "G5", 0.5)],
                            bell, 0.8, decay=3.5))
    # a sale: two quick coin clinks, the second higher
    write("sell", effect(0.5, [(0.00, 0.2, 1568.0, 0.8), (0.00, 0.2, 2349.3, 0.35),
                               (0.12, 0.36, 2093.0, 0.9), (0.12, 0.36, 3136.0, 0.4)], bell, 0.75, decay=9.0))
    # a refused action: a low, soft falling "bonk"
    write("refuse", effect(0.45, [(0.00, 0.18, "E3", 0.9), (0.16, 0.28, "C3", 1.0)], soft_square, 0.6,
                           decay=6.0, attack=0.01))
    # a household goal met: two soft bells a fifth apart, then the octave
    write("goal", effect(0.8, [(0.00, 0.25, "G5", 0.7), (0.12, 0.25, "D6", 0.7), (0.24, 0.55, "G6", 0.9),
                               (0.24, 0.55, "B5", 0.4)], bell, 0.75, decay=4.5))


if __name__ == "__main__":
    main()
