#pragma once
// Events the shell hands to the program's handlers.
#include <optional>
#include <variant>

namespace platform {

// The exit code the process service uses to ask for a restart; such an exit is never held back.
inline constexpr int RESTART_EXIT_CODE = 2147483647;

class ExitRequest {
 public:
  explicit ExitRequest(std::optional<int> code) : code_(code) {}
  std::optional<int> code() const { return code_; }
  // Holding back a restart is refused: a restart must always go through.
  void prevent_exit() {
    if (code_ != RESTART_EXIT_CODE) prevented_ = true;
  }
  bool prevented() const { return prevented_; }

 private:
  std::optional<int> code_;
  bool prevented_ = false;
};

struct RunReady {};
// An exit request went through: the loop ends once the step it is in is done, so work
// posted to the main thread from now on may never run.
struct RunEnding {
  int code = 0;
};
struct RunExit {
  int code = 0;
};
using RunEvent = std::variant<RunReady, ExitRequest*, RunEnding, RunExit>;

class CloseRequest {
 public:
  void prevent_close() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

struct WindowMoved {};
struct WindowResized {};
struct WindowFocused {
  bool focused = false;
};
struct WindowDestroyed {};
using WindowEvent = std::variant<CloseRequest*, WindowMoved, WindowResized, WindowFocused, WindowDestroyed>;

}  // namespace platform
