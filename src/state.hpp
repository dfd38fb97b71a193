#pragma once
// The shell's four process-wide values. Every reader and writer runs on the main thread;
// they are atomics so that the rule holds should a handler ever move.
#include <atomic>
#include <cstdint>

namespace brindlemoor {

// Set once during setup, when the tray icon was made with an image.
inline std::atomic<bool> CLOSE_TO_TRAY{false};
// Only ever set, never cleared.
inline std::atomic<bool> QUIT_ALLOWED{false};
inline std::atomic<bool> SENDS_PENDING{false};
// Milliseconds since 1970 of the latest quit request held back while sends were pending; 0 for none.
inline std::atomic<std::uint64_t> LAST_QUIT_REQUEST_MS{0};

}  // namespace brindlemoor
