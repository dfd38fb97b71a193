/*
 * Looks up a call's named arguments and checks their types, giving either a typed value or a
 * failure naming the key and command. The constructor settles on one JSON object to read from, and
 * the typed readers search it through find(). Nothing is copied from the call at construction but
 * the command name, so the InvokeRequest must outlive the ServiceArgs.
 */
#include "platform/services/service_args.hpp"

#include <cmath>
#include <limits>

namespace platform {
namespace {

const nlohmann::json& empty_object() {
  // Static, because args_ keeps a pointer to it.
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

// Only numbers show their value, as in "the number 7.5"; strings, arrays and maps are named by
// kind, which keeps their contents out of failure texts.
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "the number " + v.dump();
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "a sequence";
    case nlohmann::json::value_t::object:
      return "a map";
    default:
      return "a value";
  }
}

}  // namespace

ServiceArgs::ServiceArgs(const InvokeRequest& call, std::string_view command) : command_(command) {
  const auto* json = std::get_if<nlohmann::json>(&call.payload);
  // A bytes call carries its named values beside the bytes.
  const nlohmann::json& named = json != nullptr ? *json : call.extra;
  // args_ is never null and always an object. A payload such as null or an array reads as no
  // arguments, so required keys then fail with "missing value".
  args_ = named.is_object() ? &named : &empty_object();
}

// Null means the key is absent; a key sent as null gives a pointer to a JSON null, so string()
// reports "found null" instead of "missing value".
const nlohmann::json* ServiceArgs::find(std::string_view key) const {
  auto it = args_->find(key);
  return it == args_->end() ? nullptr : &*it;
}

Error ServiceArgs::invalid(std::string_view key, std::string_view why) const {
  return failure("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(why));
}

Result<std::string> ServiceArgs::string(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return invalid(key, "missing value");
  if (!v->is_string()) return invalid(key, "expected a string, found " + describe(*v));
  return v->get<std::string>();
}

// Absent and null both give an empty optional, but a wrong type is still a failure.
Result<std::optional<std::string>> ServiceArgs::optional_string(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return invalid(key, "expected a string, found " + describe(*v));
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::uint32_t> ServiceArgs::u32(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return invalid(key, "missing value");
  // The JSON parser stores non-negative whole numbers as unsigned, so -1 and 1.0 fail the first
  // test. The range is checked at 64 bits, before the cast could cut 4294967296 down to 0.
  if (!v->is_number_unsigned() || v->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return invalid(key, "expected a whole number from 0 to 4294967295, found " + describe(*v));
  }
  return static_cast<std::uint32_t>(v->get<std::uint64_t>());
}

Result<double> ServiceArgs::number(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return invalid(key, "missing value");
  // Whole numbers pass as well, 3 becoming 3.0; infinities and NaN do not.
  if (!v->is_number() || !std::isfinite(v->get<double>())) return invalid(key, "expected a number, found " + describe(*v));
  return v->get<double>();
}

// The pointer leads into the call's own JSON and is valid only as long as that is.
Result<const nlohmann::json*> ServiceArgs::object(std::string_view key) const {
  const auto* v = find(key);
  if (v == nullptr) return invalid(key, "missing value");
  if (!v->is_object()) return invalid(key, "expected a map, found " + describe(*v));
  return v;
}

}  // namespace platform
