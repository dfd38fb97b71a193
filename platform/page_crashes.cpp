/*
 * Picks between reloading and asking by counting the crashes in a sliding window.
 */
#include "platform/page_crashes.hpp"

namespace platform {

// Crashes at 0, 20 and 40 s give Reload, Reload, AskFirst; one at 100 s finds all three expired
// and gives Reload.
PageCrashes::Answer PageCrashes::on_crash(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= PAGE_CRASH_WINDOW) recent_.pop_front();
  recent_.push_back(now);
  return recent_.size() >= static_cast<std::size_t>(PAGE_CRASH_LIMIT) ? Answer::AskFirst : Answer::Reload;
}

}  // namespace platform
