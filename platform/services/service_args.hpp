#pragma once
// Reading a service command's arguments by exact key. A missing or ill-typed argument
// rejects the whole call with "invalid args `<key>` for command `<command>`: <why>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/invoke.hpp"
#include "platform/result.hpp"

namespace platform {

class ServiceArgs {
 public:
  // `command` is the short name used in failure texts ("fetch", "open_url").
  ServiceArgs(const InvokeRequest& call, std::string_view command);

  Result<std::string> string(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  // An object argument; for a bytes call the named values sent beside the bytes.
  Result<const nlohmann::json*> object(std::string_view key) const;
  const nlohmann::json& all() const { return *args_; }

  Error invalid(std::string_view key, std::string_view why) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  const nlohmann::json* args_;
  std::string command_;
};

}  // namespace platform
