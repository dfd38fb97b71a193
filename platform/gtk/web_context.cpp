/*
 * Builds the WebKit context and content manager in the order they depend on each other: private
 * directories first, then the data manager that points at them, then the context made from it,
 * then the two schemes and the marker script. A failure to find or create a directory returns
 * before any WebKit object exists.
 */
#include "platform/gtk/web_context.hpp"

#include "platform/paths.hpp"

namespace platform::gtk {
namespace {

// Defined before any script of the page runs; the page's shell interface looks for it.
constexpr const char* SHELL_MARKER_SCRIPT =
    "Object.defineProperty(window, '__BRINDLEMOOR_SHELL__', {"
    "value: Object.freeze({ os: 'linux', ipc: 'ipc://localhost/' }), writable: false, configurable: false });";

// A WebKitUserScript is a reference-counted boxed type and not a GObject, so it needs its own
// unref as deleter.
struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

}  // namespace

Result<WebContext> make_web_context(const manifest::AppManifest& manifest, IpcDispatch dispatch) {
  auto data = data_home();
  auto cache = cache_home();
  if (!data || !cache) return failure("no data directory for this user");
  const auto data_dir = *data / manifest.config.identifier / "webview";
  const auto cache_dir = *cache / manifest.config.identifier / "webview";
  // The web view's stored data (the session token among it) stays private to the user.
  if (auto made = create_private_dirs(data_dir); !made) return made.error();
  if (auto made = create_private_dirs(cache_dir); !made) return made.error();
  GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(), "base-cache-directory",
                   cache_dir.c_str(), nullptr)));
  WebContext made;
  made.context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_app_scheme(made.context.get(), manifest);
  register_ipc_scheme(made.context.get(), std::move(dispatch));
  made.content.reset(webkit_user_content_manager_new());
  // The list ends with a null pointer, as WebKit expects. With the top-frame setting below, it
  // keeps the marker out of embedded frames and out of pages of other origins.
  const char* allow[] = {"app://localhost/*", nullptr};
  const std::unique_ptr<WebKitUserScript, UserScriptUnref> marker(webkit_user_script_new(
      SHELL_MARKER_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
      nullptr));
  // The content manager takes its own reference, so the local one may end with this function.
  webkit_user_content_manager_add_script(made.content.get(), marker.get());
  return made;
}

}  // namespace platform::gtk
