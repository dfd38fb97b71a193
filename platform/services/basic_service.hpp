#pragma once
// A service that is registered under its name and does nothing when it starts. Services
// whose commands are not offered yet take their place in the registration order with it.
#include <memory>
#include <string>

#include "platform/builder.hpp"

namespace platform {

std::unique_ptr<Service> make_basic_service(std::string name);

}  // namespace platform
