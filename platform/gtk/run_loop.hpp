#pragma once
// How a run of the program ends. An exit request goes to the run-event handlers first,
// which may hold it back (see ExitRequest); one that goes through is told as RunEnding and
// ends the loop, or the process at once when no loop runs yet. The last run event, RunExit,
// comes before the process ends.
#include <functional>
#include <optional>

#include "platform/events.hpp"

namespace platform::gtk {

class RunLoop {
 public:
  using Dispatch = std::function<void(const RunEvent&)>;
  explicit RunLoop(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}

  // Runs `ready` as soon as the loop runs, then the loop until an exit goes through.
  [[noreturn]] void run(std::function<void()> ready);
  void request_exit(std::optional<int> code);

 private:
  [[noreturn]] void finish(int code);

  Dispatch dispatch_;
  std::function<void()> ready_;
  bool running_ = false;
  bool exiting_ = false;
  int code_ = 0;
};

}  // namespace platform::gtk
