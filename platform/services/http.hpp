#pragma once
// The service "http": the page's native fetch, within the capability's address scope.
#include <memory>

#include "platform/builder.hpp"
#include "platform/services/http_client.hpp"

namespace platform {

std::unique_ptr<Service> make_http_service(HttpLimits limits = {});

}  // namespace platform
