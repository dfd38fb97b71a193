#pragma once
// Holds a quit back while the page still has messages to send; a second request soon
// after a held-back one goes through.
#include <cstdint>
#include <functional>

#include "platform/app.hpp"
#include "platform/events.hpp"

namespace brindlemoor {

inline constexpr std::uint64_t QUIT_REPEAT_WINDOW_MS = 30000;

// Milliseconds since 1970 by the system's wall clock; 0 for a time before 1970.
std::uint64_t wall_clock_ms();
// Tests put a clock of their own in place of the system's.
void set_clock_for_testing(std::function<std::uint64_t()> clock);

bool should_quit_now();
platform::Result<void> emit_quit_requested(platform::App& app);
void on_run_event(platform::App& app, const platform::RunEvent& event);

}  // namespace brindlemoor
