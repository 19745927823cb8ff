// The two projections and the one-quad helper. Main thread, GL context
// current. The perspective angle is the frame function's field_of_view.
#include "shell/platform/platform.h"
#include "visuals/layout.h"
#include "visuals/render_setup.h"
#include "visuals/timeline_state.h"

// An angle of 0 makes gluPerspective refuse and leave the identity, under
// which nothing at the noise layers' depth is visible.
void SetPerspective(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(timeline.field_of_view,
                 static_cast<double>(width) / static_cast<double>(height), NEAR_PLANE,
                 FAR_PLANE);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Origin at the top left, y downward, one unit per pixel.
void SetOrtho(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0.0, width, height, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// A negative w or h turns the quad clockwise, and culling drops it.
void DrawRect(int x, int y, int w, int h) {
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2i(x + w, y);
  glVertex2i(x, y);
  glVertex2i(x, y + h);
  glVertex2i(x + w, y + h);
  glEnd();
}
