// The four looks of the intro as scenes the bench and the frame tool can put
// the visuals into, driven by the fake clock and fake playback. Main thread.
#pragma once

enum class Look { BOOT, STRIPES, NOISE, END };

const char* LookName(Look look);
// From a fresh state (ResetVisuals) runs the frames that lead into the look
// and returns the time at which frames of that look can be drawn; the look
// holds while the clock stays near that time.
double EnterLook(Look look);
