// The frame that a window's styles put around its client area. The SDL and
// capture windows are the client area alone, so their CreateWindowExA takes
// these insets off the outer rectangle it is given. Any thread; no state.
#pragma once

#include "shell/platform/platform.h"

// Frame sizes in pixels, those of the classic Windows look at 96 dpi.
constexpr int BORDER_SIZE = 1;  // WS_BORDER alone
constexpr int FIXED_FRAME_SIZE = 3;  // WS_DLGFRAME, and so WS_CAPTION
constexpr int SIZING_FRAME_SIZE = 4;  // WS_THICKFRAME
constexpr int CAPTION_HEIGHT = 19;  // WS_CAPTION, above the frame's top edge
constexpr int CLIENT_EDGE_SIZE = 2;  // WS_EX_CLIENTEDGE

// How far the frame reaches out from the client area on each side.
RECT FrameInsets(DWORD style, DWORD ex_style);
