#pragma once
// The setup step, the hand-over from a second start, and bringing the window forward.
#include <string>
#include <vector>

#include "platform/app.hpp"

namespace brindlemoor {

platform::Result<void> setup_app(platform::App& app);
// With a token, the window takes the focus on behalf of the start that carried it.
void show_main_window(platform::App& app, const platform::ActivationToken& token = {});
// A hand-over that comes before the window exists is kept and applied by the setup step.
void second_instance_callback(platform::App& app, const std::vector<std::string>& args, const std::string& cwd,
                              const platform::ActivationToken& token);

// "--hidden" exactly, anywhere on the command line (the program path included).
bool has_hidden_switch(const std::vector<std::string>& args);

}  // namespace brindlemoor
