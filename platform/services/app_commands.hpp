#pragma once
// The core service "app": the program's identity as the manifest gives it.
#include <memory>

#include "platform/builder.hpp"

namespace platform {

std::unique_ptr<Service> make_app_service();

}  // namespace platform
