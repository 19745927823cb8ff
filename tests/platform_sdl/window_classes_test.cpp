// The window class registry: registering and unregistering, the refusals the
// display window's set-up and teardown rely on, and CreateWindowExA with a
// class that is not registered. Test thread; SDL's offscreen video driver.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform_sdl/window_fixture.h"

namespace {

// Drives the class registry through registration, refusal, unregistration and window creation on
// top of the WindowTest fixture. The fixture registers TEST_CLASS under the same instance before a
// body runs and unregisters it afterwards, so these tests work on a second name. A test that
// registers this name must close its windows and unregister it before it ends, or a later test in
// the same run would find the name taken.
constexpr const char* CLASS_NAME = "mandrel test class";

// The name pointer goes into the structure as given, so its string must stay alive until
// RegisterClassA has returned. Null passes through for the refusal test.
WNDCLASSA ClassNamed(LPCSTR name, HINSTANCE instance) {
  WNDCLASSA window_class = {};
  window_class.style = 0x23;
  window_class.lpfnWndProc = RecordingWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  return window_class;
}

using WindowClassTest = WindowTest;

TEST_F(WindowClassTest, RegistersOnceAndUnregistersOnce) {
  WNDCLASSA window_class = ClassNamed(CLASS_NAME, instance);
  ASSERT_NE(RegisterClassA(&window_class), 0);
  EXPECT_EQ(RegisterClassA(&window_class), 0) << "a second registration of the same name";
  WNDCLASSA shouting = ClassNamed("MANDREL TEST CLASS", instance);
  EXPECT_EQ(RegisterClassA(&shouting), 0) << "class names compare without case";

  EXPECT_TRUE(UnregisterClassA(CLASS_NAME, instance));
  EXPECT_FALSE(UnregisterClassA(CLASS_NAME, instance)) << "already unregistered";
  // Each full-screen toggle registers the class again after its teardown.
  EXPECT_NE(RegisterClassA(&window_class), 0);
  EXPECT_TRUE(UnregisterClassA(CLASS_NAME, instance));
}

TEST_F(WindowClassTest, RefusesClassesItCannotKeep) {
  WNDCLASSA no_procedure = ClassNamed(CLASS_NAME, instance);
  // One field is spoiled and the rest stays valid, so only the missing procedure can cause the
  // refusal.
  no_procedure.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&no_procedure), 0);
  WNDCLASSA no_name = ClassNamed(nullptr, instance);
  EXPECT_EQ(RegisterClassA(&no_name), 0);
  std::string long_name(200, 'x');
  WNDCLASSA too_long = ClassNamed(long_name.c_str(), instance);
  EXPECT_EQ(RegisterClassA(&too_long), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  // None of them was kept under its name.
  EXPECT_FALSE(UnregisterClassA(CLASS_NAME, instance));
}

TEST_F(WindowClassTest, UnregisterRefusesUnknownClassesOtherInstancesAndClassesInUse) {
  EXPECT_FALSE(UnregisterClassA("never registered", instance));
  EXPECT_FALSE(UnregisterClassA(nullptr, instance));
  // This pointer carries a small integer, not the address of text, so reading characters through
  // it would fault.
  EXPECT_FALSE(UnregisterClassA(MAKEINTRESOURCEA(0xC000), instance));

  WNDCLASSA window_class = ClassNamed(CLASS_NAME, instance);
  ASSERT_NE(RegisterClassA(&window_class), 0);
  int other_module = 0;
  // The address of a local serves as a handle that differs from the fixture's. The name is
  // registered, so only the instance can cause the refusal.
  EXPECT_FALSE(UnregisterClassA(CLASS_NAME, reinterpret_cast<HINSTANCE>(&other_module)));

  HWND window = MakeWindow(WS_POPUP, 0, 32, 32, CLASS_NAME);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(UnregisterClassA(CLASS_NAME, instance)) << "a window of the class is open";
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassA(CLASS_NAME, instance));
}

TEST_F(WindowClassTest, CreateWindowFailsForAClassThatIsNotRegistered) {
  // CreateWindowExA is called directly because MakeWindow expects a window and would itself record
  // a failure on null.
  EXPECT_EQ(CreateWindowExA(0, "never registered", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            instance, nullptr),
            nullptr);
  WNDCLASSA window_class = ClassNamed(CLASS_NAME, instance);
  ASSERT_NE(RegisterClassA(&window_class), 0);
  ASSERT_TRUE(UnregisterClassA(CLASS_NAME, instance));
  EXPECT_EQ(CreateWindowExA(0, CLASS_NAME, "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            instance, nullptr),
            nullptr)
      << "the class was unregistered";
  // And a window made from a class whose name differs only in case is fine.
  EXPECT_NE(MakeWindow(WS_POPUP, 0, 10, 10, "PLATFORM TEST"), nullptr);
}

TEST_F(WindowClassTest, DestroyWindowRefusesAWindowThatIsGone) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  // The handle also stays in the fixture's array, so TearDown passes it to DestroyWindow once more
  // and ignores the result.
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_FALSE(DestroyWindow(nullptr));
  EXPECT_EQ(GetDC(window), nullptr);
}

}  // namespace
