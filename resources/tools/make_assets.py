#!/usr/bin/env python3
"""Generates the program's own sounds and window icon (no third-party modules).

SOUND_OK: a short rising two-tone chime; SOUND_ERROR: a low buzz, repeated.
AAA: a dark rounded square with a teal X-ray beam hitting a detector bar.
images/logo.png: the About window's logo: the beam and the name in a blocky letter face, on white
(the colour the logo's picture control leaves see-through).
Run from the resources folder: python3 tools/make_assets.py
"""
import math
import os
import struct
import wave
import zlib

RATE = 22050


def tone(freq, secs, volume=0.5, shape="sine"):
    n = int(RATE * secs)
    out = []
    for i in range(n):
        t = i / RATE
        if shape == "sine":
            v = math.sin(2 * math.pi * freq * t)
        else:  # soft square wave for the error buzz
            v = 0.6 * math.copysign(1.0, math.sin(2 * math.pi * freq * t))
        # 5 ms fades so the sound starts and ends without a click
        fade = min(1.0, i / (0.005 * RATE), (n - 1 - i) / (0.005 * RATE))
        out.append(v * volume * fade)
    return out


def silence(secs):
    return [0.0] * int(RATE * secs)


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def png(path, size, pixel, height=None):
    """A size x height RGBA picture (square when height is None); pixel(x, y, size) gives RGBA."""
    height = size if height is None else height
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(size):
            row.extend(pixel(x, y, size))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def icon_pixel(x, y, size):
    # Work in a 0..1 square, sampled at the pixel centre.
    u, v = (x + 0.5) / size, (y + 0.5) / size
    r = 0.18  # corner radius of the rounded square
    cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    colour = (60, 60, 60)
    # The beam: a wedge from the source at the top towards the detector.
    half = 0.04 + 0.22 * max(0.0, v - 0.18)
    if 0.18 <= v <= 0.72 and abs(u - 0.5) <= half:
        colour = (130, 171, 165)
    if 0.12 <= v <= 0.22 and abs(u - 0.5) <= 0.08:
        colour = (240, 240, 240)  # the tube focus
    if 0.74 <= v <= 0.84 and 0.16 <= u <= 0.84:
        colour = (140, 180, 187)  # the detector bar
    return colour + (255,)


# A 5 x 7 letter face, one string of five cells per row.
LETTERS = {
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
}
LOGO_W, LOGO_H = 164, 46
WORD, CELL, GAP = "MIRELON", 3, 2
WORD_LEFT, WORD_TOP = 44, 12
LIGHT = (240, 240, 240, 255)
SEE_THROUGH = (255, 255, 255, 255)


def logo_pixel(x, y, _size):
    # The beam symbol: the icon's drawing on the left, 36 pixels square.
    if 4 <= x < 40 and 5 <= y < 41:
        r, g, b, a = icon_pixel(x - 4, y - 5, 36)
        return (r, g, b, 255) if a else SEE_THROUGH
    # The name, each cell of the letter face a CELL x CELL block.
    if WORD_TOP <= y < WORD_TOP + 7 * CELL:
        step = 5 * CELL + GAP
        i, dx = divmod(x - WORD_LEFT, step)
        if x >= WORD_LEFT and i < len(WORD) and dx < 5 * CELL:
            if LETTERS[WORD[i]][(y - WORD_TOP) // CELL][dx // CELL] == "#":
                return LIGHT
    # A teal rule under the name.
    if WORD_TOP + 7 * CELL + 3 <= y < WORD_TOP + 7 * CELL + 5 and WORD_LEFT <= x < WORD_LEFT + 7 * (5 * CELL + GAP) - GAP:
        return (130, 171, 165, 255)
    return SEE_THROUGH


if __name__ == "__main__":
    write_wav("sounds/SOUND_OK.wav", tone(880, 0.08) + silence(0.02) + tone(1320, 0.12))
    write_wav("sounds/SOUND_ERROR.wav", tone(220, 0.12, 0.4, "square") + silence(0.05) + tone(220, 0.18, 0.4, "square"))
    for s in (16, 32, 48):
        png("icons/AAA_%d.png" % s, s, icon_pixel)
    os.makedirs("images", exist_ok=True)
    png("images/logo.png", LOGO_W, logo_pixel, LOGO_H)
