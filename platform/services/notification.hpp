#pragma once
// The service "notification": the page's desktop notifications through the shell's
// notifier. Permission is "granted" while a notification server answers on this
// desktop and "denied" otherwise; a click on a notification brings its window forward.
#include <memory>

#include "platform/builder.hpp"

namespace platform {

std::unique_ptr<Service> make_notification_service();

}  // namespace platform
