// The opener's desktop side on Linux: GIO finds the user's default handler of a scheme
// (mimeapps.list and the installed desktop entries) and starts it with the address as
// one argument; settings programs start through GLib's spawn, never a shell.
#include <gio/gio.h>

#include "platform/services/opener.hpp"

namespace platform {
namespace {

std::string take_message(GError* error, std::string_view fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : std::string(fallback);
  if (error != nullptr) g_error_free(error);
  return message;
}

class DesktopLauncher final : public OpenerLauncher {
 public:
  Result<void> open_default(const std::string& address) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
      return failure("Failed to open " + address + ": " + take_message(error, "no handler"));
    }
    return success();
  }

  bool has_program(const std::string& name) override {
    gchar* path = g_find_program_in_path(name.c_str());
    const bool found = path != nullptr;
    g_free(path);
    return found;
  }

  Result<void> spawn(const std::vector<std::string>& argv) override {
    std::vector<gchar*> args;
    for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib leaves no child of ours behind to reap.
    if (!g_spawn_async(nullptr, args.data(), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &error)) {
      return failure("Failed to start " + argv.front() + ": " + take_message(error, "unknown error"));
    }
    return success();
  }
};

}  // namespace

std::unique_ptr<OpenerLauncher> make_desktop_launcher() { return std::make_unique<DesktopLauncher>(); }

}  // namespace platform
