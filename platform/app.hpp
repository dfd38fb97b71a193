#pragma once
// The application port: what the program's handlers may ask of the running shell.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/app_manifest.hpp"
#include "platform/notifier.hpp"
#include "platform/result.hpp"
#include "platform/tray.hpp"
#include "platform/window.hpp"

namespace platform {

class Service;

class App {
 public:
  virtual ~App() = default;

  virtual const manifest::AppManifest& manifest() const = 0;
  // The process's own command line, program path first.
  virtual const std::vector<std::string>& args() const = 0;

  virtual Window* get_window(std::string_view label) = 0;

  // Ask the run loop to end with this code (the run-event handler sees the request).
  virtual void exit(int code) = 0;

  // Sends an event with a JSON payload to every listener of the pages.
  virtual Result<void> emit(std::string_view event, const nlohmann::json& payload) = 0;

  // Fails when no notification area can show the icon. At most one tray per id.
  virtual Result<Tray*> create_tray(TraySettings settings) = 0;
  virtual Tray* tray_by_id(std::string_view id) = 0;

  virtual Notifier& notifier() = 0;

  // A registered service by its name, for the program's handlers that drive one.
  virtual Service* service(std::string_view name) = 0;

  // The per-user application directory: the configuration folder joined with the identifier.
  virtual Result<std::filesystem::path> user_app_dir() const = 0;
};

}  // namespace platform
