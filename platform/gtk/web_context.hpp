#pragma once
// The web context every window's view shares: its stored data private to the user, the
// "app" scheme serving the page, the "ipc" scheme carrying the page's calls, and the
// marker that tells the page it runs in the shell.
#include "manifest/app_manifest.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/schemes.hpp"
#include "platform/result.hpp"

namespace platform::gtk {

struct WebContext {
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
};

// `manifest` must outlive the context: the "app" scheme serves from it.
Result<WebContext> make_web_context(const manifest::AppManifest& manifest, IpcDispatch dispatch);

}  // namespace platform::gtk
