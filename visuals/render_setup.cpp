// Once-per-context GL state and the two textures from the embedded bitmaps,
// plus a new frame timer; then every pass drawn once, unseen. Main thread,
// right after the display window made its GL context current. Depends on the
// resource services (LoadImageA, GetObjectA).
#include "visuals/render_setup.h"

#include "shell/frame_timer.h"
#include "visuals/gl_names.h"
#include "visuals/layout.h"
#include "visuals/render_frame.h"
#include "visuals/timeline_state.h"

int InitRenderState() {
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Every pass draws from client arrays; these two stay on for the whole run.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  // Fog and depth testing are never enabled: these settings do not show.
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogfv(GL_FOG_COLOR, timeline.fog_colour);
  glFogf(GL_FOG_DENSITY, 1.0f);
  glHint(GL_FOG_HINT, GL_NICEST);
  glFogf(GL_FOG_START, 1.0f);
  glFogf(GL_FOG_END, 20.0f);

  LoadTexture(FONT_TEXTURE, GL_REPEAT, GL_NEAREST);
  LoadTexture(NOISE_TEXTURE, GL_REPEAT, GL_NEAREST);

  frame_timer = CreateFrameTimer();

  for (int i = 0; i < 3; ++i) {
    timeline.clear_colour[i] = BOOT_COLOUR[i];
    timeline.fog_colour[i] = BOOT_COLOUR[i];
  }
  glFogfv(GL_FOG_COLOR, timeline.fog_colour);
  PrimeDrawPaths();
  return 1;
}

// A missing bitmap leaves the texture name unfilled; the result is 0 either way.
int LoadTexture(int resource_id, int wrap, int filter) {
  HANDLE bitmap = LoadImageA(GetModuleHandleA(NULL), MAKEINTRESOURCE(resource_id),
                             IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (bitmap == NULL) return 0;
  BITMAP info = {};
  GetObjectA(bitmap, sizeof(info), &info);

  // DIB rows are padded to 4 bytes and stored bottom-up: row 0 is t = 0.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(resource_id));
  glTexImage2D(GL_TEXTURE_2D, 0, 3, info.bmWidth, info.bmHeight, 0, GL_BGR_EXT,
               GL_UNSIGNED_BYTE, info.bmBits);
  // The mipmaps exist, but the nearest-texel filter below never reads them.
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, info.bmWidth, info.bmHeight, GL_BGR_EXT,
                    GL_UNSIGNED_BYTE, info.bmBits);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  DeleteObject(static_cast<HGDIOBJ>(bitmap));
  return 0;
}
