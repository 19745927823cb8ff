// Stand-ins for the frame function and the render set-up, so that the shell
// is tested alone: each call is recorded in the fake platform's call list,
// RenderFrame gives the result asked, InitRenderState fails on request and
// makes a real frame timer otherwise.
#pragma once

struct FakeVisuals {
  bool init_fails = false;
  int frame_result = 1;  // what RenderFrame returns
  int frames_drawn = 0;
  int perspective_width = 0;
  int perspective_height = 0;
};

extern FakeVisuals fake_visuals;
