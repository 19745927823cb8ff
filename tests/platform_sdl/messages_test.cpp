// The message queue over SDL's events: WM_QUIT and its exit code, PeekMessageA
// on an empty and a waiting queue, DispatchMessageA to the procedure of the
// window's class, and the messages made of SDL key, window and quit events
// (pushed with SDL_PushEvent). Test thread; SDL's offscreen video driver.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/platform_sdl/window_fixture.h"

namespace {

// Bits 30 and 31 of a key message's lParam: the key was down before this message, and the key is
// being released. A key-up carries both, since a key has to be down to be released.
constexpr LPARAM KEY_WAS_DOWN = 1L << 30;
constexpr LPARAM KEY_RELEASED = 1L << 31;

// Shared by the tests below: the push helpers feed SDL's queue, Pump empties it through the
// message calls, and the results are read from `taken` (what was peeked) and from the fixture's
// `received` (what the window procedure heard).
class MessagesTest : public WindowTest {
 protected:
  // Making the window can queue events of its own. Draining them last lets each test count
  // messages from an empty queue.
  void SetUp() override {
    WindowTest::SetUp();
    window = MakeWindow();
    ASSERT_NE(window, nullptr);
    DrainQueue();
  }

  // The window ID ties the event to `window`, so its message should carry that handle. A failed
  // assertion in here returns from the helper alone, and the calling test runs on.
  void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint8 repeat = 0,
               Uint16 modifiers = KMOD_NONE) {
    SDL_Event event = {};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(SdlWindowOf(window));
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error, so comparing with 1 catches both failures.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // SDL gives window events one common type; `what` is the subtype, such as SDL_WINDOWEVENT_CLOSE.
  void PushWindowEvent(Uint8 what) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(SdlWindowOf(window));
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // Takes and dispatches everything waiting, as the main loop does; the
  // messages taken go to `taken`, and the exit code of a WM_QUIT is kept.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Once the array is full, further messages are still dispatched but no longer recorded, so
      // taken_count stops at RECEIVED_CAPACITY.
      if (taken_count < RECEIVED_CAPACITY) taken[taken_count++] = msg;
      if (msg.message == WM_QUIT) {
        quit_seen = true;
        quit_code = static_cast<int>(msg.wParam);
        // WM_QUIT belongs to no window, so it is not dispatched. The loop goes on until the queue
        // is empty, which would also show a message that came after the quit.
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  HWND window = nullptr;
  MSG taken[RECEIVED_CAPACITY] = {};
  int taken_count = 0;
  bool quit_seen = false;
  // Starts at -1 so that a real exit code of 0 can be told from no WM_QUIT at all.
  int quit_code = -1;
};

TEST_F(MessagesTest, PostQuitMessageYieldsWmQuitWithItsExitCodeOnce) {
  PostQuitMessage(7);
  MSG msg = {};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  MSG again = {};
  ASSERT_TRUE(PeekMessageA(&again, nullptr, 0, 0, PM_REMOVE)) << "PM_NOREMOVE left it waiting";
  EXPECT_EQ(again.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(again.wParam, 7u);
  EXPECT_EQ(again.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT came twice";
}

// The quit is posted between the two key events, yet has to come out last: pushed as down, quit,
// up, taken as down, up, quit.
TEST_F(MessagesTest, WmQuitWaitsUntilTheMessagesBeforeItAreTaken) {
  PushKey(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
  PostQuitMessage(0);
  PushKey(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
  Pump();
  ASSERT_EQ(taken_count, 3);
  EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(taken[2].message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessagesTest, PeekOnAnEmptyQueueTakesNothingAndLeavesTheRecordAlone) {
  MSG msg = {};
  // A marker value: if a peek that returns FALSE wrote to the record, the marker would be gone.
  msg.message = 0xBEEF;
  for (UINT remove : {static_cast<UINT>(PM_REMOVE), static_cast<UINT>(PM_NOREMOVE)}) {
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, remove));
    EXPECT_EQ(msg.message, 0xBEEFu);
  }
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(received.count, 0);
}

TEST_F(MessagesTest, PmNoRemoveLeavesTheMessageForTheNextPeek) {
  PushKey(SDL_KEYDOWN, SDLK_F2, SDL_SCANCODE_F2);
  MSG first = {};
  ASSERT_TRUE(PeekMessageA(&first, nullptr, 0, 0, PM_NOREMOVE));
  MSG second = {};
  ASSERT_TRUE(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(second.message, first.message);
  EXPECT_EQ(second.wParam, first.wParam);
  EXPECT_FALSE(PeekMessageA(&second, nullptr, 0, 0, PM_REMOVE));
}

// The messages are built by hand and given straight to DispatchMessageA, so the queue plays no
// part. Two windows of different classes show that the handle in the message picks the procedure.
TEST_F(MessagesTest, DispatchReachesTheProcedureOfTheWindowsOwnClass) {
  WNDCLASSA other_class = {};
  other_class.lpfnWndProc = OtherWindowProc;
  other_class.hInstance = instance;
  other_class.lpszClassName = "platform test other";
  ASSERT_NE(RegisterClassA(&other_class), 0);
  HWND other = MakeWindow(WS_POPUP, 0, 64, 64, other_class.lpszClassName);
  ASSERT_NE(other, nullptr);

  MSG msg = {};
  msg.hwnd = other;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F3;
  msg.lParam = 0x1234;
  DispatchMessageA(&msg);
  msg.hwnd = window;
  // The message and lParam fields keep their values from the first dispatch; just the window and
  // the key change.
  msg.wParam = VK_F1;
  DispatchMessageA(&msg);

  ASSERT_EQ(received_by_other.count, 1);
  EXPECT_EQ(received_by_other.entries[0].window, other);
  EXPECT_EQ(received_by_other.entries[0].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(received_by_other.entries[0].wparam, static_cast<WPARAM>(VK_F3));
  EXPECT_EQ(received_by_other.entries[0].lparam, 0x1234);
  ASSERT_EQ(received.count, 1);
  EXPECT_EQ(received.entries[0].window, window);
  EXPECT_EQ(received.entries[0].wparam, static_cast<WPARAM>(VK_F1));

  // A destroyed window's procedure hears WM_DESTROY and nothing after it.
  ASSERT_TRUE(DestroyWindow(other));
  ASSERT_EQ(received_by_other.count, 2);
  EXPECT_EQ(received_by_other.entries[1].message, static_cast<UINT>(WM_DESTROY));
  msg.hwnd = other;
  // The handle is stale by now: dispatching to it has to return 0 and leave the count at 2, the
  // key press and WM_DESTROY.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_EQ(received_by_other.count, 2);
  // Comes after DestroyWindow, because a class cannot be unregistered while a window of it exists.
  EXPECT_TRUE(UnregisterClassA(other_class.lpszClassName, instance));
}

struct KeyEventCase {
  const char* name;
  Uint32 type;
  SDL_Keycode key;
  SDL_Scancode scancode;
  Uint8 repeat;
  Uint16 modifiers;
  UINT message;
  WPARAM virtual_key;
  LPARAM flags;  // the bits of lParam above the scan code
};

// The last row traced: SDL's scan code for Space is 44 (0x2C), so lParam is 0xE02C0001, made of
// repeat count 1, the scan code in bits 16 to 23, and bits 29 (Alt held), 30 and 31. F10 is a
// system key even without Alt, so its row leaves bit 29 clear.
const KeyEventCase KEY_EVENT_CASES[] = {
    {"Escape down", SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, KMOD_NONE, WM_KEYDOWN,
     VK_ESCAPE, 0},
    {"F1 held (repeat)", SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1, 1, KMOD_NONE, WM_KEYDOWN, VK_F1,
     KEY_WAS_DOWN},
    {"F1 up", SDL_KEYUP, SDLK_F1, SDL_SCANCODE_F1, 0, KMOD_NONE, WM_KEYUP, VK_F1,
     KEY_WAS_DOWN | KEY_RELEASED},
    {"Return down", SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0, KMOD_NONE, WM_KEYDOWN,
     VK_RETURN, 0},
    {"letter Q", SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, 0, KMOD_NONE, WM_KEYDOWN, 'Q', 0},
    {"F10 is a system key", SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, 0, KMOD_NONE,
     WM_SYSKEYDOWN, VK_F10, 0},
    {"Space up with Alt held", SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, KMOD_LALT,
     WM_SYSKEYUP, VK_SPACE, (1L << 29) | KEY_WAS_DOWN | KEY_RELEASED},
};

TEST_F(MessagesTest, SdlKeyEventsBecomeKeyMessagesForTheWindow) {
  for (const KeyEventCase& test_case : KEY_EVENT_CASES) {
    PushKey(test_case.type, test_case.key, test_case.scancode, test_case.repeat,
            test_case.modifiers);
    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << test_case.name;
    EXPECT_EQ(msg.hwnd, window) << test_case.name;
    EXPECT_EQ(msg.message, test_case.message) << test_case.name;
    EXPECT_EQ(msg.wParam, test_case.virtual_key) << test_case.name;
    EXPECT_EQ(msg.lParam & 0xFFFF, 1) << test_case.name << ": repeat count";
    EXPECT_EQ((msg.lParam >> 16) & 0xFF, test_case.scancode & 0xFF) << test_case.name;
    // The mask clears the low 24 bits, already checked above, so an unexpected flag in bit 24 or
    // higher fails too.
    EXPECT_EQ(msg.lParam & ~0xFFFFFFL, test_case.flags) << test_case.name;
  }
}

// Both events are queued before the single peek, which must find nothing to return for either.
TEST_F(MessagesTest, KeysWithoutAVirtualKeyCodeMakeNoMessage) {
  PushKey(SDL_KEYDOWN, SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK);
  PushKey(SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN);
  MSG msg = {};
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// Keys sent to a window SDL has not seen take focus arrive without a window.
TEST_F(MessagesTest, KeysWithoutAWindowGoToTheFocusWindow) {
  HWND second = MakeWindow();
  ASSERT_NE(second, nullptr);
  SetFocus(second);
  // windowID stays 0, which names no SDL window, so the focus set above has to decide the
  // receiver.
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  MSG msg = {};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, second);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
}

struct ActivationCase {
  Uint8 sdl_event;
  WORD active;  // low word of wParam
  WORD minimised;  // high word of wParam
};

// The program draws only while the high word is 0; losing focus alone keeps it.
const ActivationCase ACTIVATION_SEQUENCE[] = {
    {SDL_WINDOWEVENT_FOCUS_LOST, WA_INACTIVE, 0},
    {SDL_WINDOWEVENT_FOCUS_GAINED, WA_ACTIVE, 0},
    {SDL_WINDOWEVENT_MINIMIZED, WA_INACTIVE, 1},
    {SDL_WINDOWEVENT_FOCUS_GAINED, WA_ACTIVE, 1},
    {SDL_WINDOWEVENT_RESTORED, WA_ACTIVE, 0},
    {SDL_WINDOWEVENT_FOCUS_LOST, WA_INACTIVE, 0},
};

// The steps build on each other, so their order matters. After MINIMIZED the high word stays 1
// even when focus returns (wParam 0x00010001) and goes back to 0 at RESTORED.
TEST_F(MessagesTest, WmActivateCarriesTheMinimisedStateInTheHighWord) {
  for (const ActivationCase& step : ACTIVATION_SEQUENCE) {
    PushWindowEvent(step.sdl_event);
  }
  Pump();
  // Must stop the test on a mismatch: the loop below runs to received.count and indexes
  // ACTIVATION_SEQUENCE with it.
  ASSERT_EQ(received.count, static_cast<int>(std::size(ACTIVATION_SEQUENCE)));
  for (int i = 0; i < received.count; ++i) {
    const ReceivedMessage& message = received.entries[i];
    EXPECT_EQ(message.window, window) << "step " << i;
    EXPECT_EQ(message.message, static_cast<UINT>(WM_ACTIVATE)) << "step " << i;
    EXPECT_EQ(LOWORD(message.wparam), ACTIVATION_SEQUENCE[i].active) << "step " << i;
    EXPECT_EQ(HIWORD(message.wparam), ACTIVATION_SEQUENCE[i].minimised) << "step " << i;
  }
}

// The close box, Alt+F4 and a session's quit request all end in the program's
// WM_CLOSE handling, which posts WM_QUIT with exit code 0; none destroys the
// window by itself.
enum CloseRoute { CLOSE_BOX, ALT_F4, SESSION_QUIT };

TEST_F(MessagesTest, CloseRequestsReachTheProcedureAsWmClose) {
  for (CloseRoute route : {CLOSE_BOX, ALT_F4, SESSION_QUIT}) {
    // All three routes run on the same window, so the previous route's record and quit must be
    // cleared, or they would count for this one.
    received = MessageRecord{};
    quit_seen = false;
    quit_code = -1;
    if (route == CLOSE_BOX) {
      PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    } else if (route == ALT_F4) {
      PushKey(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, 0, KMOD_LALT);
    } else {
      // SDL_QUIT names no window, yet its WM_CLOSE has to arrive at `window`.
      SDL_Event event = {};
      event.type = SDL_QUIT;
      ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    Pump();
    int closes = 0;
    for (int i = 0; i < received.count; ++i) {
      // WM_CLOSE is counted rather than the whole record compared, as a route may bring other
      // messages too, such as the key press of Alt+F4.
      if (received.entries[i].message == WM_CLOSE) {
        ++closes;
        EXPECT_EQ(received.entries[i].window, window) << "route " << route;
      }
    }
    EXPECT_EQ(closes, 1) << "route " << route;
    EXPECT_TRUE(quit_seen) << "route " << route;
    EXPECT_EQ(quit_code, 0) << "route " << route;
    EXPECT_NE(LiveWindow(window), nullptr) << "route " << route;
  }
}

// The key for the second window is queued ahead of the one for the first, so a leftover would show
// up as taken[0].
TEST_F(MessagesTest, DestroyingAWindowDropsItsWaitingMessages) {
  HWND second = MakeWindow();
  ASSERT_NE(second, nullptr);
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.windowID = SDL_GetWindowID(SdlWindowOf(second));
  event.key.keysym.sym = SDLK_SPACE;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  PushKey(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1);
  MSG msg = {};
  // Peeks with the second window as filter and leaves the key in place. Without this check the
  // test could pass because the key never arrived.
  ASSERT_TRUE(PeekMessageA(&msg, second, 0, 0, PM_NOREMOVE)) << "the key should be waiting";
  ASSERT_TRUE(DestroyWindow(second));
  Pump();
  // Checks what was peeked, not what the procedure heard, since dispatching to a destroyed window
  // would hide a leftover message.
  ASSERT_EQ(taken_count, 1);
  EXPECT_EQ(taken[0].hwnd, window);
  EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(VK_F1));
}

}  // namespace
