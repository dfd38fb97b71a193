/*
 * Feeds PageCrashes made-up crash times and compares its answers: a crash is answered with a
 * reload until it is the third in less than a minute.
 */
#include "platform/page_crashes.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Answer = PageCrashes::Answer;

TEST(PageCrashes, APageThatKeepsEndingIsNotLoadedAgainByItself) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;  // since the first crash
    std::vector<Answer> answers;
  };
  // Exactly 60 s apart no longer counts: at 62 s the crashes at 1 s and 2 s are both out. A crash
  // answered with AskFirst still counts, so with one every 25 s the crash at 75 s finds those at
  // 25 s and 50 s and asks again.
  const Case cases[] = {
      {"one crash", {0ms}, {Answer::Reload}},
      {"three within a minute", {0ms, 10s, 59'999ms}, {Answer::Reload, Answer::Reload, Answer::AskFirst}},
      {"three in a burst, then a fourth", {0ms, 1ms, 2ms, 3ms},
       {Answer::Reload, Answer::Reload, Answer::AskFirst, Answer::AskFirst}},
      {"the third a minute after the first", {0ms, 30s, 60s}, {Answer::Reload, Answer::Reload, Answer::Reload}},
      {"a quiet minute after asking", {0ms, 1s, 2s, 62s, 200s},
       {Answer::Reload, Answer::Reload, Answer::AskFirst, Answer::Reload, Answer::Reload}},
      {"steady crashes every 25 s", {0ms, 25s, 50s, 75s, 100s},
       {Answer::Reload, Answer::Reload, Answer::AskFirst, Answer::AskFirst, Answer::AskFirst}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageCrashes crashes;
    const auto start = PageCrashes::Clock::time_point{} + 1000h;
    std::vector<Answer> answers;
    for (auto at : c.at) answers.push_back(crashes.on_crash(start + at));
    EXPECT_EQ(answers, c.answers);
  }
}

}  // namespace
}  // namespace platform
