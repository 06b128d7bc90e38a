#!/usr/bin/env python3
"""Writes the app's two short sounds into client/assets/sounds/: a rising two-tone chime for the
user's turn and a single soft blip for a chat message. Mono 16-bit 22.05 kHz, a fraction of a
second each, so they stay small. Run again after changing a tone; the files are committed."""
import math
import pathlib
import struct
import wave

RATE = 22050
OUT = pathlib.Path(__file__).resolve().parent.parent / "client" / "assets" / "sounds"


def tone(frequency, seconds, volume=0.5):
    """A sine with a short attack and an exponential fade, so it neither clicks nor rings on."""
    count = int(RATE * seconds)
    attack = int(RATE * 0.005)
    samples = []
    for i in range(count):
        envelope = min(1.0, i / attack) * math.exp(-5.0 * i / count)
        # A quieter octave above gives the tone some body.
        value = math.sin(2 * math.pi * frequency * i / RATE) + 0.3 * math.sin(4 * math.pi * frequency * i / RATE)
        samples.append(volume * envelope * value / 1.3)
    return samples


def write(name, samples):
    OUT.mkdir(parents=True, exist_ok=True)
    with wave.open(str(OUT / name), "wb") as file:
        file.setnchannels(1)
        file.setsampwidth(2)
        file.setframerate(RATE)
        file.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


write("turn.wav", tone(660, 0.12) + tone(880, 0.22))
write("message.wav", tone(990, 0.12, volume=0.4))
