#include "src/quit_guard.hpp"

#include <chrono>

#include "src/setup.hpp"
#include "src/state.hpp"

namespace brindlemoor {
namespace {

std::function<std::uint64_t()>& clock_override() {
  static std::function<std::uint64_t()> clock;
  return clock;
}

}  // namespace

std::uint64_t wall_clock_ms() {
  if (auto& clock = clock_override()) return clock();
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

void set_clock_for_testing(std::function<std::uint64_t()> clock) { clock_override() = std::move(clock); }

bool should_quit_now() {
  if (!SENDS_PENDING.load()) return true;
  const std::uint64_t now = wall_clock_ms();
  const std::uint64_t previous = LAST_QUIT_REQUEST_MS.exchange(now);
  if (previous == 0) return false;
  // A clock set back counts as no time elapsed.
  const std::uint64_t elapsed = now >= previous ? now - previous : 0;
  return elapsed < QUIT_REPEAT_WINDOW_MS;
}

platform::Result<void> emit_quit_requested(platform::App& app) { return app.emit("quit-requested", nullptr); }

void on_run_event(platform::App& app, const platform::RunEvent& event) {
  auto* const* request = std::get_if<platform::ExitRequest*>(&event);
  if (request == nullptr) return;
  platform::ExitRequest& exit = **request;
  if (exit.code().has_value() || QUIT_ALLOWED.load()) return;
  if (should_quit_now()) {
    QUIT_ALLOWED.store(true);
    return;
  }
  // Only a page in the window "main" can answer the question; without it, holding the
  // exit back would leave a process nobody can reach, so it goes through.
  if (app.get_window("main") == nullptr) {
    QUIT_ALLOWED.store(true);
    return;
  }
  exit.prevent_exit();
  show_main_window(app);
  (void)emit_quit_requested(app);
}

}  // namespace brindlemoor
