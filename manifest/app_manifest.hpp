#pragma once
// The program's whole build-time configuration, assembled once at start-up.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/asset_table.hpp"
#include "manifest/capability.hpp"
#include "manifest/rgba_image.hpp"

namespace manifest {

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// The window "main". Values the program relies on are listed even where they equal
// the shell's defaults.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::string title = "Brindlemoor";
  int width = 1200, height = 800;
  std::optional<int> min_width = 900, min_height = 600;
  std::optional<int> max_width, max_height;
  bool center = true;
  bool visible = false;
  bool decorations = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true, focusable = true;
  bool shadow = true;
  bool fullscreen = false, maximized = false, transparent = false, always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = true;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool incognito = false;
  bool javascript_disabled = false;
  Color background_color{251, 248, 243, 255};
  std::optional<std::string> theme;  // none: follow the system
  bool hidden_title = true;
  std::string title_bar_style = "overlay";
};

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};
// "1.2.3", "1.2.3-beta.1", "1.2.3+build": nothing for anything else.
std::optional<SemVer> parse_semver(std::string_view text);

struct AppIdentity {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct Configuration {
  std::string product_name = "Brindlemoor";
  std::string version = "0.5.1";
  std::string identifier = "app.brindlemoor.desktop";
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::string dev_url = "http://localhost:1420/";
  std::string frontend_dist = "../dist";
  std::vector<std::string> bundle_icons;
};

struct AppManifest {
  Configuration config;
  std::optional<RgbaImage> default_window_icon;
  AppIdentity identity;
  AssetTable assets;
  // The settings handed to the services, by service name.
  std::map<std::string, nlohmann::json, std::less<>> plugins;
  ResolvedCapability capability;
  // The policy the page is served with (the production text, plus the loopback origins
  // of a loopback deployment).
  std::string content_security_policy;
};

// The production policy, byte for byte.
const std::string& production_content_security_policy();
// The production policy with extra origins added to connect-src, img-src and media-src.
std::string policy_with_origins(const std::string& policy, const std::vector<std::string>& origins);

AppManifest build_app_manifest(AssetTable assets);

}  // namespace manifest
