#pragma once
// The program's five commands, called by the page through the channel. Their arguments
// are read strictly: a value of the wrong kind or range refuses the whole call.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.hpp"
#include "platform/channel/command.hpp"
#include "src/tray.hpp"

namespace brindlemoor {

platform::Result<std::vector<UnreadGroup>> deserialize_unread_groups(const nlohmann::json& value);

// quit_app, sync_tray, set_sends_pending, set_appearance and set_taskbar_badge, each
// with its arguments; every one answers null.
std::vector<platform::Command> own_commands();

}  // namespace brindlemoor
