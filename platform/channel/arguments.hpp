#pragma once
// What a command reads from a call, and the one reader that holds every call to it
// before the command runs: a command sees only arguments of the kinds it described.
//
// A command's arguments are named values, looked up by exact key in order; keys it does
// not read are ignored. A failure names the first argument that failed:
//   "invalid args `<key>` for command `<command>`: <why>"
// and a payload of the wrong kind as a whole:
//   "invalid args for command `<command>`: <why>"
// The <why> texts describe what was found and what was expected ("invalid type: string
// \"3\", expected u32", "missing field `title`").
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/invoke.hpp"
#include "platform/result.hpp"

namespace platform {

struct Field;

// The kind of one value.
class ValueType {
 public:
  static ValueType boolean();
  static ValueType string();
  // Whole numbers within the range of the named type; a fraction is of the wrong type.
  static ValueType u8();
  static ValueType u32();
  static ValueType i32();
  static ValueType i64();
  // Any finite number.
  static ValueType number();
  // Any JSON value.
  static ValueType any();
  static ValueType array_of(ValueType element);
  // An object whose fields are read by exact key; other keys are ignored.
  static ValueType object(std::vector<Field> fields);
  // A value the command's own reader judges; its failure text is the reason given.
  static ValueType custom(std::function<Result<void>(const nlohmann::json&)> check);

  Result<void> check(const nlohmann::json& value) const;

 private:
  enum class Kind { Boolean, String, Integer, Number, Any, Array, Object, Custom };
  explicit ValueType(Kind kind) : kind_(kind) {}
  static ValueType integer(std::string name, std::int64_t min, std::uint64_t max);

  Kind kind_;
  std::string name_;  // of an integer type
  std::int64_t min_ = 0;
  std::uint64_t max_ = 0;
  std::shared_ptr<const ValueType> element_;
  std::shared_ptr<const std::vector<Field>> fields_;
  std::function<Result<void>(const nlohmann::json&)> custom_;
};

enum class Presence { Required, Optional };

// One named value. An optional one may be absent or null; both read as absent.
struct Field {
  std::string key;
  ValueType type;
  Presence presence = Presence::Required;
};

// How a call carries its arguments.
enum class Carrier {
  Json,         // a JSON object of named values
  Bytes,        // raw bytes, the named values beside them
  JsonOrBytes,  // either: a JSON object, or bytes with the same named values beside them
};

struct Arguments {
  Carrier carrier = Carrier::Json;
  std::vector<Field> fields;  // in the order they are read

  // A JSON object whose keys the command does not read.
  static Arguments none() { return {}; }
  static Arguments json(std::vector<Field> fields) { return {Carrier::Json, std::move(fields)}; }
  static Arguments bytes(std::vector<Field> named = {}) { return {Carrier::Bytes, std::move(named)}; }
  static Arguments json_or_bytes(std::vector<Field> fields) { return {Carrier::JsonOrBytes, std::move(fields)}; }
};

// What a call carried, once its body was read: a JSON value, or bytes with their named
// values (an object, empty when none were sent).
struct BytesPayload {
  Bytes bytes;
  nlohmann::json named = nlohmann::json::object();
};
using Payload = std::variant<nlohmann::json, BytesPayload>;

// The arguments of one call, after the reader let them through.
class Args {
 public:
  Args() = default;

  // Holds `payload` to `arguments`; `command` is the name failure texts use.
  static Result<Args> read(const Arguments& arguments, std::string_view command, Payload payload);

  // The value of a field; absent (or null) optional fields are nullptr.
  const nlohmann::json* find(std::string_view key) const;
  // A field's value converted; a field the command did not describe throws, and the
  // channel answers that as the shell's own failure.
  template <typename T>
  T get(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) throw std::logic_error("no argument " + std::string(key));
    return value->get<T>();
  }
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) return std::nullopt;
    return value->get<T>();
  }
  // The body of a bytes call; nullptr for a JSON call.
  const Bytes* bytes() const { return bytes_ ? &*bytes_ : nullptr; }

 private:
  nlohmann::json named_ = nlohmann::json::object();
  std::optional<Bytes> bytes_;
};

// A field of an object that passed the reader; nullptr when it is absent or null.
const nlohmann::json* field_of(const nlohmann::json& object, std::string_view key);

// How a found value is named in a failure text: "integer `-1`", "string \"3\"", "map".
std::string describe_value(const nlohmann::json& value);
Error invalid_type(const nlohmann::json& value, std::string_view expected);
Error invalid_value(const nlohmann::json& value, std::string_view expected);

}  // namespace platform
