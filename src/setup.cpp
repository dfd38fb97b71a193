#include "src/setup.hpp"

#include "platform/services/deep_link.hpp"
#include "src/appearance.hpp"
#include "src/state.hpp"
#include "src/tray.hpp"

namespace brindlemoor {
namespace {

platform::DeepLinkService* deep_links(platform::App& app) {
  return dynamic_cast<platform::DeepLinkService*>(app.service("deep-link"));
}

void register_deep_link_schemes(platform::App& app) {
  auto* links = deep_links(app);
  if (links == nullptr) return;
  for (const auto& scheme : links->schemes()) {
    if (!links->register_scheme(scheme)) break;
  }
}

void restore_appearance(platform::App& app) {
  platform::Window* main = app.get_window("main");
  if (main == nullptr) return;
  apply_appearance(*main, read_appearance_file(app.user_app_dir()));
}

}  // namespace

bool has_hidden_switch(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--hidden") return true;
  }
  return false;
}

platform::Result<void> setup_app(platform::App& app) {
  register_deep_link_schemes(app);
  restore_appearance(app);
  if (auto tray = create_tray_icon(app); !tray) return tray;
  const bool hidden = has_hidden_switch(app.args()) && CLOSE_TO_TRAY.load();
  if (!hidden) show_main_window(app);
  return platform::success();
}

void show_main_window(platform::App& app) {
  platform::Window* main = app.get_window("main");
  if (main == nullptr) return;
  (void)main->show();
  (void)main->unminimize();
  (void)main->set_focus();
}

void second_instance_callback(platform::App& app, const std::vector<std::string>& args, const std::string&) {
  if (auto* links = deep_links(app)) links->handle_cli_arguments(app, args);
  show_main_window(app);
}

}  // namespace brindlemoor
