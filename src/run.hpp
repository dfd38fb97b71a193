#pragma once
#include <string>
#include <vector>

namespace brindlemoor {

inline constexpr unsigned WINDOW_STATE_FLAGS = 55;
inline constexpr std::size_t MANIFEST_THREAD_STACK = 8u * 1024u * 1024u;

// The process's main function: hands over to run, which never returns.
[[noreturn]] void app_main(std::vector<std::string> args);

// Registers the services and handlers, builds the manifest on its own thread, builds the
// application and runs the loop until an exit goes through.
[[noreturn]] void run(std::vector<std::string> args);

}  // namespace brindlemoor
