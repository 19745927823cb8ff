// SetThreadPriority's time-critical level on POSIX threads: a modest
// real-time priority where the system grants one, the normal policy where it
// does not, and one line on stderr that says which, whatever the program asks
// later. Each case runs in a child process, since the line is written once
// per process. Test thread.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "shell/platform/platform.h"

namespace {

std::atomic<bool> priority_set{false};
std::atomic<int> seen_policy{-1};
std::atomic<int> seen_priority{-1};

DWORD WINAPI ReportOwnPolicy(LPVOID) {
  while (!priority_set.load()) Sleep(1);
  int policy = -1;
  sched_param parameters = {};
  pthread_getschedparam(pthread_self(), &policy, &parameters);
  seen_policy.store(policy);
  seen_priority.store(parameters.sched_priority);
  return 0;
}

struct ChildResult {
  std::string stderr_text;
  int policy;
  int priority;
};

// Runs a thread in a child process, asks twice for time-critical priority
// and reports what the thread then saw of itself and what went to stderr.
ChildResult RunChild(bool drop_privileges) {
  int output[2];
  int report[2];
  EXPECT_EQ(pipe(output), 0);
  EXPECT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(output[1], 2);
    close(output[0]);
    close(report[0]);
    if (drop_privileges) {
      rlimit none = {0, 0};
      setrlimit(RLIMIT_RTPRIO, &none);
      if (getuid() == 0 && setuid(65534) != 0) _exit(3);  // nobody
    }
    HANDLE thread = CreateThread(nullptr, 0, ReportOwnPolicy, nullptr, 0, nullptr);
    if (thread == nullptr) _exit(4);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    priority_set.store(true);
    CloseHandle(thread);
    int seen[2] = {seen_policy.load(), seen_priority.load()};
    if (write(report[1], seen, sizeof(seen)) != sizeof(seen)) _exit(5);
    _exit(0);
  }
  close(output[1]);
  close(report[1]);
  ChildResult result = {"", -1, -1};
  char chunk[256];
  ssize_t count;
  while ((count = read(output[0], chunk, sizeof(chunk))) > 0) result.stderr_text.append(chunk, count);
  int seen[2] = {-1, -1};
  EXPECT_EQ(read(report[0], seen, sizeof(seen)), static_cast<ssize_t>(sizeof(seen)));
  close(output[0]);
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  result.policy = seen[0];
  result.priority = seen[1];
  return result;
}

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

TEST(ThreadPriority, TimeCriticalIsModestRealTimeWhereGrantedAndSaysSoOnce) {
  ChildResult result = RunChild(false);
  EXPECT_EQ(Lines(result.stderr_text), 1) << result.stderr_text;
  if (result.policy == SCHED_RR) {
    EXPECT_EQ(result.priority, 3);  // below the sound server's own threads
    EXPECT_NE(result.stderr_text.find("real-time priority 3"), std::string::npos)
        << result.stderr_text;
  } else {
    // This machine grants no real-time priority to the test's user.
    EXPECT_EQ(result.policy, SCHED_OTHER);
    EXPECT_NE(result.stderr_text.find("normal priority"), std::string::npos) << result.stderr_text;
  }
}

TEST(ThreadPriority, RefusedRealTimeLeavesTheNormalPolicyAndSaysWhy) {
  ChildResult result = RunChild(true);
  EXPECT_EQ(result.policy, SCHED_OTHER);
  EXPECT_EQ(Lines(result.stderr_text), 1) << result.stderr_text;
  EXPECT_NE(result.stderr_text.find("normal priority (real-time refused: "), std::string::npos)
      << result.stderr_text;
}

}  // namespace
