#pragma once
// What the shell does when a page's web process ends abnormally (a crash, or the engine
// ending it for memory): it loads the page again, which brings the member back where they
// were from the stored session. A page whose process keeps ending is not loaded again by
// itself, which would make a loop: the member is asked first.
#include <chrono>
#include <deque>

namespace platform {

inline constexpr int PAGE_CRASH_LIMIT = 3;
inline constexpr std::chrono::seconds PAGE_CRASH_WINDOW{60};

class PageCrashes {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Answer { Reload, AskFirst };

  // Counts a crash at `now`: the limit's crash within the window asks first, and so does
  // every further one within the window of those before it.
  Answer on_crash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;
};

}  // namespace platform
