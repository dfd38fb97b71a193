#pragma once
// The two custom schemes of the web context: "app" serves the embedded files as the
// page's own origin, "ipc" carries the page's calls to the shell.
#include <functional>
#include <string>

#include "manifest/app_manifest.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/channel/channel.hpp"

namespace platform::gtk {

inline constexpr const char* APP_SCHEME = "app";
inline constexpr const char* APP_ORIGIN = "app://localhost";
inline constexpr const char* IPC_SCHEME = "ipc";

// The origin (scheme://host[:port]) of an address, or "" when it has none.
std::string origin_of(const char* uri);

void register_app_scheme(WebKitWebContext* context, const manifest::AppManifest& manifest);

// `dispatch` receives every POST as it came, with the calling document's origin; the
// calling window is the caller's to fill in from the web view.
using IpcDispatch = std::function<void(WebKitWebView* view, ChannelRequest request, Responder responder)>;
void register_ipc_scheme(WebKitWebContext* context, IpcDispatch dispatch);

}  // namespace platform::gtk
