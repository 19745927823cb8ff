// The capture's wave-out device: its play position follows the video clock,
// and what it plays (the program's own ring, read at the play position) goes
// into the capture's audio track. The main thread moves it on between frames;
// the player thread reads its position and sleeps through capture_sleep.cpp.
#pragma once

#include <stdint.h>

#include "shell/platform/platform.h"

// Moves the device on to the start of video frame `next_frame`: the ring's
// bytes between the old and the new play position (or silence, while no ring
// plays) are appended to the audio track first, before the player thread can
// refill them; then the new position is published and, if `wait` is set, the
// call returns only once the player thread has polled it and refilled what
// it left behind. False, with the run failed, when the track cannot be
// written or the thread stops answering. Main thread.
bool AdvanceCaptureAudio(int64_t next_frame, bool wait);

// The video frame during which the ring started playing, or -1.
int64_t CaptureAudioStartFrame();

// For the Sleep of the player thread: returns at once while the thread still
// has to confirm that it caught up with the newest position, else waits up
// to `milliseconds` for the next position. Other threads sleep at most 1 ms.
void CaptureSleep(DWORD milliseconds);
