// The shell's fixture with no user file left over from another test. Main
// thread of the test.
#pragma once

#include "shell/user_files.h"
#include "tests/shell/shell_fixture.h"

class UserFilesTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ForgetUserFiles();
  }
  void TearDown() override {
    ForgetUserFiles();
    ShellTest::TearDown();
  }
};
