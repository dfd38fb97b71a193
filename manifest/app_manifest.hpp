#pragma once
// The program's whole build-time configuration, assembled once at start-up and read by
// the shell for the rest of the run. Every value is a constant of the program.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/asset_table.hpp"
#include "manifest/capability.hpp"
#include "manifest/content_security_policy.hpp"
#include "manifest/rgba_image.hpp"
#include "manifest/semver.hpp"
#include "manifest/version.hpp"

namespace manifest {

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

// The page's background before it paints, and the light appearance's colour.
inline constexpr Color LIGHT_BACKGROUND{251, 248, 243, 255};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };

// The window "main". Values the program relies on are spelled out even where they equal
// the shell's defaults. Sizes are logical pixels.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::string title = "Brindlemoor";
  int width = 1200, height = 800;
  std::optional<int> min_width = 900, min_height = 600;
  std::optional<int> max_width, max_height;
  std::optional<int> x, y;
  bool center = true;
  bool visible = false;  // the setup step decides when the window shows
  bool decorations = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true, focusable = true;
  bool shadow = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool content_protected = false, skip_taskbar = false;
  bool drag_drop_enabled = true;     // the shell handles files dropped on the window itself
  bool zoom_hotkeys_enabled = true;  // the web view's own zoom keys work
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool incognito = false;  // stored data (local storage, IndexedDB) is kept between runs
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
  Color background_color = LIGHT_BACKGROUND;
  std::optional<Theme> theme;  // none: the window follows the system
  bool hidden_title = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Overlay;
};

struct BuildSettings {
  std::string dev_url = "http://localhost:1420/";  // the web UI's development server
  std::string frontend_dist = "../dist";           // relative to the manifest's folder
};

struct BundleSettings {
  std::vector<std::string> icons;
};

struct AppConfig {
  std::string product_name = "Brindlemoor";
  std::string version{VERSION};
  std::string identifier = "app.brindlemoor.desktop";  // names the per-user application directory
  std::vector<WindowSettings> windows;
  BuildSettings build;
  BundleSettings bundle;
};

// The settings handed to the shell's services, by service name.
using PluginSettings = std::map<std::string, nlohmann::json, std::less<>>;

struct AppIdentity {
  std::string name;
  SemVer version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct AppManifest {
  AppConfig config;
  // The policy the page is served with: the production text, widened by the origins of
  // a loopback deployment.
  std::string content_security_policy;
  PluginSettings plugins;
  std::optional<RgbaImage> default_window_icon;
  AppIdentity identity;
  AssetTable assets;
  ResolvedCapability capability;  // which service commands the page may call
};

// The window icon's largest accepted side; a larger picture leaves the window without one.
inline constexpr std::uint32_t MAX_WINDOW_ICON_SIDE = 512;

// Called once, on the manifest thread; `assets` is taken over unchanged.
AppManifest build_app_manifest(AssetTable assets);

}  // namespace manifest
