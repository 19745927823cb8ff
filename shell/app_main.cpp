// The main routine: the start-up question, the display window, the song, the
// message loop that draws a frame on every idle pass and carries out the key
// actions, and the shutdown; also the window procedure that fills the key
// table. Main thread only; depends on platform.h, the display window, the
// loader and its stream callbacks, the user's files, the frame function and
// the song records, the song watch and the position queries.
#include "shell/app_main.h"

#include <stdio.h>

#include "audio/output_stream.h"
#include "audio/playback_queries.h"
#include "replayer/module.h"
#include "replayer/stream_handle.h"
#include "replayer/xm_loader.h"
#include "shell/app_state.h"
#include "shell/display_window.h"
#include "shell/memory_stream.h"
#include "shell/resource_ids.h"
#include "shell/song_watch.h"
#include "shell/user_files.h"
#include "visuals/render_frame.h"

// The program's one string, kept in the code: no resource lookup is needed
// for the caption of the opening question and the window's title.
const char WINDOW_TITLE[] = "Mandrel 2718 - snowfield cracktro";

namespace {

constexpr float FPS_MIN_START = 32768.0f;

// A pack's title, where one was given, names the question and the window.
const char* CurrentTitle() { return UserTitle() != nullptr ? UserTitle() : WINDOW_TITLE; }

// A key acts when it is held or was pressed since the last idle pass. The
// second half matters on slow frames, where a short tap's release arrives
// before the pass that would have seen the key down.
bool KeyWanted(int key) { return KeyState[key] != 0 || key_pressed[key] != 0; }

void KeyActed(int key) {
  KeyState[key] = 0;
  key_pressed[key] = 0;
}

// One idle pass's key actions, in their fixed order; each clears its key.
// False when the full-screen toggle could not make a new window.
bool RunKeyActions() {
  if (KeyWanted(VK_SPACE)) {
    KeyActed(VK_SPACE);
    DestroyDisplayWindow();
    is_fullscreen = is_fullscreen != 0 ? 0 : 1;
    // Keys held across the toggle have their releases go to the window it
    // destroyed; that leaves nothing to undo: an action key counts as held
    // only until the pass that acts on it, and every pass acts on them all.
    if (CreateDisplayWindow(CurrentTitle()) == 0) return false;
  }
  if (KeyWanted(VK_F1)) {
    debug_overlay_on = debug_overlay_on != 0 ? 0 : 1;
    KeyActed(VK_F1);
  }
  if (KeyWanted(VK_F2)) {
    polygon_fill = polygon_fill != 0 ? 0 : 1;
    glPolygonMode(GL_FRONT, polygon_fill != 0 ? GL_FILL : GL_LINE);
    KeyActed(VK_F2);
  }
  if (KeyWanted(VK_F3)) {
    final_overlay_on = final_overlay_on != 0 ? 0 : 1;
    KeyActed(VK_F3);
  }
  if (KeyWanted(VK_RETURN)) {
    fps_sum = 0.0f;
    fps_min = FPS_MIN_START;
    fps_max = 0.0f;
    frame_count = 0;
    KeyActed(VK_RETURN);
  }
  // Every press has now been seen by a pass; what is held stays in KeyState.
  for (uint8_t& pressed : key_pressed) pressed = 0;
  return true;
}

// A song accepted while the intro runs: the playing one is freed, which stops
// its output, and the next frame starts the new one with the first order's
// look; the watched song saved again plays on from the order heard (from
// the start when the new version has no such order).
void SwapInUserSong() {
  if (!TakeUserSongChange()) return;
  const bool keeps_order = UserSongKeepsOrder();
  // Before the music has started, the order it was to start at.
  int32_t order = keeps_order ? music_start_order : 0;
  const bool playing = music_module != nullptr && playing_module == music_module;
  if (keeps_order && playing) order = GetPlaybackOrder(music_module);
  Module* song = TakeUserSong();
  FreeModule(music_module);
  music_module = song;
  music_start_order = order < song->song_length ? order : 0;
  if (keeps_order && playing) {
    fprintf(stderr, "snowfield: the song saved again plays from order %d (the order heard was %d)\n",
            music_start_order, order);
  } else if (keeps_order) {
    fprintf(stderr, "snowfield: the song saved again plays from order %d once the music starts\n",
            music_start_order);
  }
  music_restart_requested = 1;
}

// --order past the song's last order: said, and the song plays from its start.
void CheckStartOrder() {
  if (music_module == nullptr || music_start_order < music_module->song_length) return;
  char message[160];
  snprintf(message, sizeof message, "--order %d: the song's orders are 0 to %d; it plays from its start",
           music_start_order, music_module->song_length - 1);
  fprintf(stderr, "snowfield: %s\n", message);
  MessageBoxA(nullptr, message, "ERROR", MB_OK | MB_ICONERROR);
  music_start_order = 0;
}

}  // namespace

int AppMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quit_requested = 0;
  int answer = MessageBoxA(nullptr, "fullscreen mode?", CurrentTitle(), MB_ICONQUESTION | MB_YESNO);
  is_fullscreen = answer == IDYES ? 1 : 0;
  if (CreateDisplayWindow(CurrentTitle()) == 0) return 0;

  RegisterSongStreams();
  // A user's song accepted before the start plays from the start.
  TakeUserSongChange();
  music_module = TakeUserSong();
  // Typed null: kernel32 has a LoadModule(LPCSTR, LPVOID) of its own.
  if (music_module == nullptr) {
    music_module =
        LoadModule(MAKEINTRESOURCEA(RES_MUSIC_MODULE), static_cast<SampleDataCallback>(nullptr));
  }
  CheckStartOrder();
  SetIntroRunning(true);

  MSG msg = {};
  while (quit_requested == 0) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit_requested = 1;
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    int carry_on = is_active != 0 ? RenderFrame() : 1;
    if (carry_on == 0 || KeyWanted(VK_ESCAPE)) {
      quit_requested = 1;  // Escape's frame is drawn but never shown
    } else {
      SwapBuffers(device_context);
    }
    // A failed re-creation has shown its message and cleaned up; the song is
    // left to the end of the process.
    if (!RunKeyActions()) {
      SetIntroRunning(false);
      return 0;
    }
    PollSongWatch();
    SwapInUserSong();
  }

  SetIntroRunning(false);
  FreeModule(music_module);
  music_module = nullptr;
  DestroyDisplayWindow();
  // Escape leaves its key code in the last message; only WM_QUIT carries an
  // exit code.
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

LRESULT CALLBACK AppWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      is_active = HIWORD(wparam) == 0 ? 1 : 0;
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
      if (wparam < KEY_STATE_SIZE) {
        KeyState[wparam] = 1;
        key_pressed[wparam] = 1;
      }
      return 0;
    case WM_KEYUP:
      if (wparam < KEY_STATE_SIZE) KeyState[wparam] = 0;
      return 0;
    case WM_SYSCOMMAND:
      if (wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER) return 0;
      return DefWindowProcA(window, message, wparam, lparam);
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}
