#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/guard.h"
#include "tests/support/unreadable_memory.h"

namespace {

constexpr int kHostHandlerExit = 42;
constexpr int kWrongArgumentsExit = 43;

testing_support::GuardedPages* faultPages = nullptr;

void ReadUnreadable(void*) {
  const volatile char* at = faultPages->unreadable();
  static_cast<void>(*at);
}

void HostInfoHandler(int signalNumber, siginfo_t* info, void*) {
  const bool sameFault = signalNumber == SIGSEGV && info->si_addr == faultPages->unreadable();
  _exit(sameFault ? kHostHandlerExit : kWrongArgumentsExit);
}

void HostPlainHandler(int signalNumber) {
  _exit(signalNumber == SIGSEGV ? kHostHandlerExit : kWrongArgumentsExit);
}

// Runs in a fresh process: the host's handler goes in before the guard's
// first use (which installs the guard's own), then a region contains a fault
// and a fault outside every region reaches the host.
void FaultOutsideAfterHostHandler(bool withInfo) {
  testing_support::GuardedPages pages;
  faultPages = &pages;
  struct sigaction host = {};
  if (withInfo) {
    host.sa_sigaction = &HostInfoHandler;
    host.sa_flags = SA_SIGINFO;
  } else {
    host.sa_handler = &HostPlainHandler;
  }
  sigemptyset(&host.sa_mask);
  sigaction(SIGSEGV, &host, nullptr);
  if (platform::RunGuarded(&ReadUnreadable, nullptr)) std::exit(1);
  ReadUnreadable(nullptr);
  std::exit(2);  // the fault went nowhere
}

// The default action is set explicitly: a sanitizer runtime has its own
// handler in place from the start.
void FaultOutsideWithDefaultAction() {
  testing_support::GuardedPages pages;
  faultPages = &pages;
  signal(SIGSEGV, SIG_DFL);
  if (platform::RunGuarded(&ReadUnreadable, nullptr)) std::exit(1);
  ReadUnreadable(nullptr);
  std::exit(2);
}

// The host ignores SIGSEGV: one sent by a process stays ignored, a real
// fault outside every region still ends the process, as without the guard.
void SentWhileIgnored() {
  signal(SIGSEGV, SIG_IGN);
  if (platform::RunGuarded([](void*) {}, nullptr) != true) std::exit(1);
  raise(SIGSEGV);
  std::exit(kHostHandlerExit);
}

void FaultWhileIgnored() {
  testing_support::GuardedPages pages;
  faultPages = &pages;
  signal(SIGSEGV, SIG_IGN);
  if (platform::RunGuarded(&ReadUnreadable, nullptr)) std::exit(1);
  ReadUnreadable(nullptr);
  std::exit(2);
}

class GuardPosixDeathTest : public ::testing::Test {
 protected:
  // A re-executed child starts without the guard's handler, so the host's
  // can go in first.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(GuardPosixDeathTest, AFaultOutsideEveryRegionReachesTheHostHandler) {
  EXPECT_EXIT(FaultOutsideAfterHostHandler(true), ::testing::ExitedWithCode(kHostHandlerExit), "");
  EXPECT_EXIT(FaultOutsideAfterHostHandler(false), ::testing::ExitedWithCode(kHostHandlerExit), "");
}

TEST_F(GuardPosixDeathTest, AFaultOutsideEveryRegionKeepsTheDefaultAction) {
  EXPECT_EXIT(FaultOutsideWithDefaultAction(), ::testing::KilledBySignal(SIGSEGV), "");
}

TEST_F(GuardPosixDeathTest, AnIgnoredSignalStaysIgnoredButARealFaultDoesNot) {
  EXPECT_EXIT(SentWhileIgnored(), ::testing::ExitedWithCode(kHostHandlerExit), "");
  EXPECT_EXIT(FaultWhileIgnored(), ::testing::KilledBySignal(SIGSEGV), "");
}

// Reading a mapped page past the end of its file raises SIGBUS.
TEST(GuardPosixTest, ABusErrorIsContained) {
  char path[] = "/tmp/guard_bus_XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  unlink(path);
  const long pageSize = sysconf(_SC_PAGESIZE);
  void* page = mmap(nullptr, static_cast<size_t>(pageSize), PROT_READ, MAP_SHARED, descriptor, 0);
  close(descriptor);
  ASSERT_NE(page, MAP_FAILED);
  auto readPage = [](void* context) {
    const volatile char* at = static_cast<const char*>(context);
    static_cast<void>(*at);
  };
  EXPECT_FALSE(platform::RunGuarded(readPage, page));
  munmap(page, static_cast<size_t>(pageSize));
}

}  // namespace
