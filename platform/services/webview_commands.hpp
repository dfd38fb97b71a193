#pragma once
// The core service "webview": the zoom factor of the calling window's web view (the
// web UI's text size). The web view's own zoom keys are the window's and stay separate.
#include <memory>

#include "platform/builder.hpp"

namespace platform {

std::unique_ptr<Service> make_webview_service();

}  // namespace platform
