#!/usr/bin/env python3
"""Writes the app's two system sounds, resources/KELO_Shake.mp3 and resources/KELO_Beep.mp3.

The app only registers and plays them as system sounds (nothing decodes them), so each is a
short run of silent MPEG-1 Layer III frames: 128 kbit/s, 44.1 kHz, joint stereo, no CRC, side
information all zero (no main data), 417 bytes per frame. A player takes them as silence of
the length below.

    tools/artwork/system_sounds.py resources
"""

import os
import sys

FRAME_HEADER = bytes([0xFF, 0xFB, 0x90, 0x44])
FRAME_LENGTH = 417  # 144 * 128000 / 44100, no padding
SAMPLES_PER_FRAME = 1152


def silent_mp3(seconds):
    frames = max(1, round(seconds * 44100 / SAMPLES_PER_FRAME))
    frame = FRAME_HEADER + bytes(FRAME_LENGTH - len(FRAME_HEADER))
    return frame * frames


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources"
    for name, seconds in (("KELO_Shake.mp3", 0.6), ("KELO_Beep.mp3", 0.3)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(silent_mp3(seconds))


if __name__ == "__main__":
    main()
