/*
 * Stands in for the desktop in tests: windows, tray, notifier and application are plain objects
 * that record what the shell asks of them and answer from fields a test can set. A test builds a
 * FakeApp, adds windows, sets switches such as `tray_fails` or `no_app_dir`, runs shell code
 * against the platform interface and then reads the recorded calls, events, notices and exit
 * codes. An exit or an event is only written down, so one test can drive several requests in a
 * row. Part of the shell's state lives in process-wide flags outside the app object, so
 * reset_state has to run between cases.
 */
#pragma once
// Recording fakes of the platform ports, so the shell's logic runs without a display.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "platform/app.hpp"
#include "platform/builder.hpp"
#include "src/state.hpp"

namespace fakes {

using platform::failure;
using platform::Result;
using platform::success;

// Only show, hide, unminimize, focus and overlay changes go into `calls`. Theme, colour and
// geometry setters change fields alone, so they do not disturb a test that compares the whole
// list.
struct FakeWindow final : platform::Window {
  explicit FakeWindow(std::string l = "main") : label_(std::move(l)) {}
  std::string label_;
  std::vector<std::string> calls;
  bool visible = false;
  // Empty means the window follows `system_theme`, so set_theme with nothing hands the choice back
  // to the desktop.
  std::optional<platform::Theme> own_theme;
  // What the desktop prefers; nothing means the effective theme cannot be read.
  std::optional<platform::Theme> system_theme;
  std::optional<platform::Rgba> background, webview_background;
  // Makes only the window colour fail. The web view setter still succeeds, so a test can see
  // whether the caller goes on after the first failure.
  bool fail_background = false;
  std::optional<manifest::RgbaImage> overlay;
  platform::Geometry placed{10, 20, 1200, 800};
  bool maximized = false;

  const std::string& label() const override { return label_; }
  Result<void> show() override { calls.push_back("show"); visible = true; return success(); }
  Result<void> hide() override { calls.push_back("hide"); visible = false; return success(); }
  Result<void> unminimize() override { calls.push_back("unminimize"); return success(); }
  Result<void> set_focus() override { calls.push_back("focus"); return success(); }
  // Both token parts go into one entry with a bar between them: an empty first part and
  // "second_TIME2" give "focus with |second_TIME2".
  Result<void> set_focus_with(const platform::ActivationToken& token) override {
    calls.push_back("focus with " + token.xdg_activation_token + "|" + token.desktop_startup_id);
    return success();
  }
  bool is_visible() const override { return visible; }
  Result<void> set_theme(std::optional<platform::Theme> t) override { own_theme = t; return success(); }
  Result<platform::Theme> theme() const override {
    if (own_theme) return *own_theme;
    if (system_theme) return *system_theme;
    return failure("unknown");
  }
  Result<void> set_background_color(platform::Rgba c) override {
    if (fail_background) return failure("no colour");
    background = c;
    return success();
  }
  Result<void> set_webview_background_color(platform::Rgba c) override { webview_background = c; return success(); }
  Result<void> set_overlay_icon(const manifest::RgbaImage* image) override {
    calls.push_back(image ? "overlay" : "overlay-removed");
    overlay.reset();
    if (image) overlay = *image;
    return success();
  }
  Result<platform::Geometry> geometry() const override { return placed; }
  Result<void> set_geometry(const platform::Geometry& g) override { placed = g; return success(); }
  bool is_maximized() const override { return maximized; }
  Result<void> set_maximized(bool m) override { maximized = m; return success(); }
  // Fixed answers from here on: the setters accept their value and drop it, so
  // set_fullscreen(true) does not change what is_fullscreen reports.
  bool is_fullscreen() const override { return false; }
  Result<void> set_fullscreen(bool) override { return success(); }
  bool is_decorated() const override { return true; }
  Result<void> set_decorated(bool) override { return success(); }
  Result<void> set_title(const std::string&) override { return success(); }
  Result<void> set_zoom(double) override { return success(); }
};

struct FakeTray final : platform::Tray {
  std::string id_;
  std::string tooltip;
  platform::Menu menu;
  // Holds what create_tray was given. Later set_tooltip and set_menu calls change `tooltip` and
  // `menu`, not this.
  platform::TraySettings settings;
  const std::string& id() const override { return id_; }
  Result<void> set_tooltip(const std::string& t) override { tooltip = t; return success(); }
  Result<void> set_menu(const platform::Menu& m) override { menu = m; return success(); }
};

struct FakeNotifier final : platform::Notifier {
  std::vector<platform::Notification> shown;
  void show(const platform::Notification& n) override { shown.push_back(n); }
  // Only reported by server_available; show records a notice even when this is false.
  bool available = true;
  bool server_available() override { return available; }
};

struct Emitted {
  std::string event;
  nlohmann::json payload;
};

struct FakeApp final : platform::App {
  // The application folder lies inside a fresh private folder of this fake's own, and
  // only that folder is ever removed: a test may point `dir_` anywhere else.
  FakeApp() : manifest_(manifest::build_app_manifest(manifest::AssetTable{})) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer; afterwards
    // `pattern` holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "bm-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    owned_ = pattern;
    // Not created here, so code under test first meets a missing folder.
    dir_ = owned_ / "app";
  }
  ~FakeApp() override {
    // With an error code remove_all reports file errors instead of throwing, which from a
    // destructor would end the process.
    std::error_code ec;
    std::filesystem::remove_all(owned_, ec);
  }
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  std::filesystem::path owned_;

  manifest::AppManifest manifest_;
  std::vector<std::string> args_{"/usr/bin/brindlemoor"};
  // std::less<> lets get_window search by string_view without building a string. Each window is
  // its own heap object, so its address holds while others are added.
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows;
  std::vector<Emitted> emitted;
  std::vector<int> exits;
  std::filesystem::path dir_;
  bool no_app_dir = false;
  bool tray_fails = false;
  std::unique_ptr<FakeTray> tray;
  FakeNotifier notifier_;

  // Adding a label a second time destroys the earlier window, and references to it dangle.
  FakeWindow& add_window(const std::string& label = "main") {
    auto& slot = windows[label];
    slot = std::make_unique<FakeWindow>(label);
    return *slot;
  }
  FakeWindow& main() { return *windows.at("main"); }

  const manifest::AppManifest& manifest() const override { return manifest_; }
  const std::vector<std::string>& args() const override { return args_; }
  platform::Window* get_window(std::string_view label) override {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }
  void exit(int code) override { exits.push_back(code); }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    emitted.push_back({std::string(event), payload});
    return success();
  }
  Result<platform::Tray*> create_tray(platform::TraySettings settings) override {
    if (tray_fails) return failure("no notification area");
    // A second call destroys the first tray, so a pointer returned earlier must not be used after
    // it.
    tray = std::make_unique<FakeTray>();
    tray->id_ = settings.id;
    tray->tooltip = settings.tooltip;
    tray->menu = settings.menu;
    // Moved last, because the lines above still read from `settings`.
    tray->settings = std::move(settings);
    return static_cast<platform::Tray*>(tray.get());
  }
  platform::Tray* tray_by_id(std::string_view id) override {
    return tray && tray->id_ == id ? tray.get() : nullptr;
  }
  platform::Notifier& notifier() override { return notifier_; }
  platform::Service* service(std::string_view) override { return nullptr; }
  Result<std::filesystem::path> user_app_dir() const override {
    if (no_app_dir) return failure("no configuration folder");
    return dir_;
  }
};

// The process-wide values start as a fresh process has them.
inline void reset_state() {
  // These values outlive a single test, so a tray created in one would otherwise decide how a
  // close ends in the next.
  brindlemoor::CLOSE_TO_TRAY.store(false);
  brindlemoor::QUIT_ALLOWED.store(false);
  brindlemoor::SENDS_PENDING.store(false);
  brindlemoor::LAST_QUIT_REQUEST_MS.store(0);
}

}  // namespace fakes
