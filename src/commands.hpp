#pragma once
// The program's five commands, called by the page through the channel. The readers of
// their arguments are strict: a value of the wrong kind or range refuses the whole call.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.hpp"
#include "platform/invoke.hpp"
#include "src/tray.hpp"

namespace brindlemoor {

platform::Result<std::vector<UnreadGroup>> deserialize_unread_groups(const nlohmann::json& value);

// Carries out one of the five commands and answers it; false for any other name.
bool invoke_handler(platform::App& app, const platform::InvokeRequest& call, const platform::Responder& responder);

}  // namespace brindlemoor
