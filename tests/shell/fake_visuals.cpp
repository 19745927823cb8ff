// The visuals' entry points for the shell tests. Main thread of the test.
#include "tests/shell/fake_visuals.h"

#include "shell/frame_timer.h"
#include "tests/support/fake_platform_window/fake_platform_window.h"
#include "visuals/render_frame.h"
#include "visuals/render_setup.h"

// Each function first records its name among the window calls, so tests can check their order
// together; fake_visuals carries the wanted results in and the counts and sizes out.
FakeVisuals fake_visuals;

int frame_count = 0;
float fps_sum = 0.0f;
float fps_min = 32768.0f;
float fps_max = 0.0f;

int RenderFrame() {
  RecordFakeCall("RenderFrame");
  ++fake_visuals.frames_drawn;
  ++frame_count;
  return fake_visuals.frame_result;
}

void ComputeLayoutMetrics() { RecordFakeCall("ComputeLayoutMetrics"); }

int InitRenderState() {
  RecordFakeCall("InitRenderState");
  // Failure returns before the timer is made, so frame_timer is left as it was.
  if (fake_visuals.init_fails) return 0;
  frame_timer = CreateFrameTimer();
  return 1;
}

void SetPerspective(int width, int height) {
  RecordFakeCall("SetPerspective");
  fake_visuals.perspective_width = width;
  fake_visuals.perspective_height = height;
}
