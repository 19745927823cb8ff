// AdjustWindowRectEx over the frame sizes of window_frame.h, for the SDL
// platform and the capture alike (it needs no SDL). Any thread.
#include "shell/platform/core/window_frame.h"

RECT FrameInsets(DWORD style, DWORD ex_style) {
  int edge = 0;
  if ((style & WS_THICKFRAME) != 0) {
    edge = SIZING_FRAME_SIZE;
  } else if ((style & WS_DLGFRAME) != 0) {
    edge = FIXED_FRAME_SIZE;
  } else if ((style & WS_BORDER) != 0) {
    edge = BORDER_SIZE;
  }
  if ((ex_style & WS_EX_CLIENTEDGE) != 0) edge += CLIENT_EDGE_SIZE;
  RECT insets = {edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += CAPTION_HEIGHT;
  return insets;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD ex_style) {
  if (rect == nullptr) return FALSE;
  // The menu bar is not drawn by this layer, so a menu adds nothing.
  RECT insets = FrameInsets(style, ex_style);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}
