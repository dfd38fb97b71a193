#pragma once
// The core service "app": the program's identity as the manifest gives it.
#include "platform/builder.hpp"

namespace platform {

void register_app_commands(ServiceHost& host);

}  // namespace platform
