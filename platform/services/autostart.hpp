#pragma once
// The service "autostart": start at login through a per-user autostart entry
// ($XDG_CONFIG_HOME/autostart/<identifier>.desktop), never a machine-wide one.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/builder.hpp"

namespace platform {

// The entry's whole text: it starts `program` with exactly the argument "--hidden".
Result<std::string> autostart_entry(const std::string& program, const std::string& name);

// Whether an entry's text still asks to be started (a desktop that turned it off marks
// it hidden or disabled instead of deleting it).
bool autostart_entry_enabled(std::string_view text);

class Autostart {
 public:
  // `dir` is the user's autostart folder; `program` the path the entry starts.
  Autostart(std::filesystem::path dir, std::string identifier, std::string name);
  Result<void> enable(const std::filesystem::path& program) const;
  Result<void> disable() const;
  Result<bool> is_enabled() const;
  std::filesystem::path entry_path() const;

 private:
  std::filesystem::path dir_;
  std::string identifier_;
  std::string name_;
};

std::unique_ptr<Service> make_autostart_service();

}  // namespace platform
