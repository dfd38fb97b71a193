#pragma once
// The setup step, the hand-over from a second start, and bringing the window forward.
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace brindlemoor {

platform::Result<void> setup_app(platform::App& app);
void show_main_window(platform::App& app);
void second_instance_callback(platform::App& app, const std::vector<std::string>& args, const std::string& cwd);

// "--hidden" exactly, anywhere on the command line (the program path included).
bool has_hidden_switch(const std::vector<std::string>& args);

}  // namespace brindlemoor
