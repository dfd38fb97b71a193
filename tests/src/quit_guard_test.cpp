#include "src/quit_guard.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace brindlemoor {
namespace {

class QuitGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes::reset_state();
    set_clock_for_testing([this] { return now; });
    app.add_window();
  }
  void TearDown() override { set_clock_for_testing(nullptr); }

  // An exit request without a code, as the shell raises it; true when it went through.
  bool request_exit(std::optional<int> code = std::nullopt) {
    platform::ExitRequest request(code);
    on_run_event(app, platform::RunEvent{&request});
    return !request.prevented();
  }

  std::uint64_t now = 1'700'000'000'000;
  fakes::FakeApp app;
};

TEST_F(QuitGuard, NoSendsPendingLetsEveryQuitThroughWithoutTouchingTheStamp) {
  LAST_QUIT_REQUEST_MS.store(123);
  EXPECT_TRUE(should_quit_now());
  EXPECT_EQ(LAST_QUIT_REQUEST_MS.load(), 123u);
}

TEST_F(QuitGuard, RepeatWindowTable) {
  struct Case {
    std::int64_t step_ms;
    bool goes_through;
  };
  SENDS_PENDING.store(true);
  EXPECT_FALSE(should_quit_now()) << "the first request is held back";
  const std::vector<Case> cases = {
      {29'999, true},   // just inside the window
      {30'000, false},  // the window is strictly shorter; this request starts a new one
      {10'000, true},   // counted from the held-back request before
      {-5'000, true},   // a clock set back counts as no time elapsed
  };
  for (const auto& c : cases) {
    now = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + c.step_ms);
    EXPECT_EQ(should_quit_now(), c.goes_through) << c.step_ms;
    EXPECT_EQ(LAST_QUIT_REQUEST_MS.load(), now);
  }
}

TEST_F(QuitGuard, AClockBefore1970ActsAsTheFirstRequest) {
  SENDS_PENDING.store(true);
  now = 0;
  EXPECT_FALSE(should_quit_now());
  EXPECT_FALSE(should_quit_now()) << "a stamp of 0 means no earlier request";
}

TEST_F(QuitGuard, HeldBackExitShowsTheWindowAndAsksThePage) {
  SENDS_PENDING.store(true);
  EXPECT_FALSE(request_exit());
  EXPECT_TRUE(app.main().visible);
  ASSERT_EQ(app.emitted.size(), 1u);
  EXPECT_EQ(app.emitted[0].event, "quit-requested");
  EXPECT_TRUE(app.emitted[0].payload.is_null());
  EXPECT_FALSE(QUIT_ALLOWED.load());
  now += 1000;
  EXPECT_TRUE(request_exit());
  EXPECT_TRUE(QUIT_ALLOWED.load());
}

TEST_F(QuitGuard, ExitsWithACodeAndAfterQuitAllowedAreUntouched) {
  SENDS_PENDING.store(true);
  EXPECT_TRUE(request_exit(0));
  EXPECT_TRUE(request_exit(platform::RESTART_EXIT_CODE));
  EXPECT_EQ(LAST_QUIT_REQUEST_MS.load(), 0u) << "the guard was not consulted";
  QUIT_ALLOWED.store(true);
  EXPECT_TRUE(request_exit());
  EXPECT_TRUE(app.emitted.empty());
}

TEST_F(QuitGuard, WithoutTheMainWindowTheExitGoesThrough) {
  // Nothing could answer the question, so holding the exit would strand the process.
  app.windows.clear();
  SENDS_PENDING.store(true);
  EXPECT_TRUE(request_exit());
  EXPECT_TRUE(app.emitted.empty());
}

TEST_F(QuitGuard, ARestartCannotBeHeldBack) {
  platform::ExitRequest restart(platform::RESTART_EXIT_CODE);
  restart.prevent_exit();
  EXPECT_FALSE(restart.prevented());
}

}  // namespace
}  // namespace brindlemoor
