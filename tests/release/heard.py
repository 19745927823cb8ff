#!/usr/bin/env python3
# What a sink's monitor recorded against the render of the song that was
# meant to play, for the release's check, which has no compiler and so not
# the build's pcm_blocks: the recording must hold the render from its first
# sound on, exactly and in order, block by block, for at least MIN_SECONDS,
# and up to where the recording ends; a block that is not the next one is
# named (silence put in, or other frames) and fails. Test tool, one thread.
# Usage: heard.py RECORDING.raw (s16le, 44100 Hz, stereo) REFERENCE.wav MIN_SECONDS
import sys
import wave

RATE = 44100
FRAME = 4  # bytes: 16-bit stereo
BLOCK = 884  # frames: the output ring's block at 44100 Hz
FIND = 4410  # frames of the render's first sound looked for in the recording


def first_sound(data):
    start = len(data) - len(data.lstrip(b"\0"))
    return start - start % FRAME


def main():
    if len(sys.argv) != 4:
        print("usage: heard.py RECORDING.raw REFERENCE.wav MIN_SECONDS", file=sys.stderr)
        return 2
    recording = open(sys.argv[1], "rb").read()
    with wave.open(sys.argv[2], "rb") as render:
        if (render.getframerate(), render.getnchannels(), render.getsampwidth()) != (RATE, 2, 2):
            print("heard: the render is not 44100 Hz 16-bit stereo", file=sys.stderr)
            return 2
        reference = render.readframes(render.getnframes())
    min_seconds = float(sys.argv[3])
    start = first_sound(reference)
    if start >= len(reference):
        print("heard: FAIL: the render is silent")
        return 1
    probe = reference[start:start + FIND * FRAME]
    at = recording.find(probe)
    while at >= 0 and at % FRAME != 0:
        at = recording.find(probe, at + 1)
    if at < 0:
        sound = first_sound(recording)
        print("heard: FAIL: the song's first 0.1 s of sound is nowhere in the recording (%s)" %
              ("all silence" if sound >= len(recording) else
               "sound from %.2f s on, not the song's" % (sound / FRAME / RATE)))
        return 1
    heard = 0  # frames of the render heard in order from its first sound
    while True:
        mine = reference[start + heard * FRAME:start + (heard + BLOCK) * FRAME]
        theirs = recording[at + heard * FRAME:at + (heard + BLOCK) * FRAME]
        if len(mine) < BLOCK * FRAME or len(theirs) < BLOCK * FRAME:
            break  # the render or the recording has ended
        if mine != theirs:
            silent = theirs.count(0) == len(theirs)
            where = (at + heard * FRAME) / FRAME / RATE
            print("heard: FAIL: at %.3f s of the recording, %.3f s into the song, %s instead of its next block" %
                  (where, heard / RATE, "silence" if silent else "other frames"))
            return 1
        heard += BLOCK
    print("heard: %.2f s of the song, every block in order, from %.3f s of the recording" %
          (heard / RATE, at / FRAME / RATE))
    if heard < min_seconds * RATE:
        print("heard: FAIL: less than the %.1f s wanted" % min_seconds)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
