#include "src/setup.hpp"

#include <optional>
#include <utility>

#include "platform/services/deep_link.hpp"
#include "src/appearance.hpp"
#include "src/state.hpp"
#include "src/tray.hpp"

namespace brindlemoor {
namespace {

// A later start whose hand-over came while this copy was still starting, before its
// window existed: the setup step shows the window for it.
std::optional<platform::ActivationToken> HAND_OVER_BEFORE_WINDOW;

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
  const auto handed_over = std::exchange(HAND_OVER_BEFORE_WINDOW, std::nullopt);
  // A later start asked for the window, even while this one was started hidden.
  if (!hidden || handed_over) show_main_window(app, handed_over.value_or(platform::ActivationToken{}));
  return platform::success();
}

void show_main_window(platform::App& app, const platform::ActivationToken& token) {
  platform::Window* main = app.get_window("main");
  if (main == nullptr) return;
  (void)main->show();
  (void)main->unminimize();
  (void)(token.empty() ? main->set_focus() : main->set_focus_with(token));
}

void second_instance_callback(platform::App& app, const std::vector<std::string>& args, const std::string&,
                              const platform::ActivationToken& token) {
  if (auto* links = deep_links(app)) links->handle_cli_arguments(app, args);
  if (app.get_window("main") == nullptr) {
    // The newest start's token is the one the desktop still honours.
    HAND_OVER_BEFORE_WINDOW = token;
    return;
  }
  show_main_window(app, token);
}

}  // namespace brindlemoor
