/*
 * Checks the arguments of a command call against the fields the command describes, before its
 * handler sees them. Args::read() first matches the kind of payload with the command's carrier,
 * then runs check_fields() over the named arguments, and finally keeps only the described keys.
 * ValueType::check() does the work for one value and recurses through arrays and objects. Failures
 * travel back as errors, and read() adds the command name, plus the key when a field is at fault.
 */
#include "platform/channel/arguments.hpp"

#include <cmath>
#include <limits>

namespace platform {
namespace {

using nlohmann::json;

// Words a failure tied to one key; refuse_payload() is for calls whose payload as a whole has the
// wrong shape.
Error refuse_field(std::string_view command, std::string_view key, const std::string& why) {
  return failure("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + why);
}

Error refuse_payload(std::string_view command, const std::string& why) {
  return failure("invalid args for command `" + std::string(command) + "`: " + why);
}

// Reads the fields of `object` in order; `missing` words a required key that is absent.
Result<void> check_fields(const std::vector<Field>& fields, const json& object,
                          const std::function<Error(const Field&)>& missing,
                          const std::function<Error(const Field&, const Error&)>& wrong) {
  // Stops at the first failing field, so the order of the description decides which error the
  // caller gets. Keys in the object that no field describes are ignored here.
  for (const Field& field : fields) {
    auto it = object.find(field.key);
    if (it == object.end()) {
      if (field.presence == Presence::Required) return missing(field);
      continue;
    }
    // Null counts as absent for an optional field. For a required one it goes to the type check,
    // where a string field, for example, refuses it.
    if (it->is_null() && field.presence == Presence::Optional) continue;
    if (auto checked = field.type.check(*it); !checked) return wrong(field, checked.error());
  }
  return success();
}

}  // namespace

std::string describe_value(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      // The replace handler matters because dump() throws on invalid UTF-8 by default, and wording
      // an error must not raise another.
      return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      // Arrays and objects are only named, so a large argument does not end up in the message.
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error invalid_type(const json& v, std::string_view expected) {
  return failure("invalid type: " + describe_value(v) + ", expected " + std::string(expected));
}

Error invalid_value(const json& v, std::string_view expected) {
  return failure("invalid value: " + describe_value(v) + ", expected " + std::string(expected));
}

ValueType ValueType::boolean() { return ValueType(Kind::Boolean); }
ValueType ValueType::string() { return ValueType(Kind::String); }
ValueType ValueType::number() { return ValueType(Kind::Number); }
ValueType ValueType::any() { return ValueType(Kind::Any); }

// The lower bound is signed and the upper one unsigned, so that one pair can hold both negative
// minimums and maximums past the signed 64-bit range. The name is what error messages give as the
// expected type.
ValueType ValueType::integer(std::string name, std::int64_t min, std::uint64_t max) {
  ValueType type(Kind::Integer);
  type.name_ = std::move(name);
  type.min_ = min;
  type.max_ = max;
  return type;
}
ValueType ValueType::u8() { return integer("u8", 0, std::numeric_limits<std::uint8_t>::max()); }
ValueType ValueType::u32() { return integer("u32", 0, std::numeric_limits<std::uint32_t>::max()); }
ValueType ValueType::i32() {
  return integer("i32", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}
ValueType ValueType::i64() {
  return integer("i64", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

ValueType ValueType::array_of(ValueType element) {
  ValueType type(Kind::Array);
  // The element type is held through a pointer because a class cannot contain a member of its own
  // type by value.
  type.element_ = std::make_shared<const ValueType>(std::move(element));
  return type;
}

ValueType ValueType::object(std::vector<Field> fields) {
  ValueType type(Kind::Object);
  type.fields_ = std::make_shared<const std::vector<Field>>(std::move(fields));
  return type;
}

ValueType ValueType::custom(std::function<Result<void>(const json&)> check) {
  ValueType type(Kind::Custom);
  type.custom_ = std::move(check);
  return type;
}

// Returns the first mismatch found. The error describes the value and what was expected, but not
// where the value sits: [1, 300] checked as an array of u8 gives "invalid value: integer `300`,
// expected u8".
Result<void> ValueType::check(const json& v) const {
  switch (kind_) {
    case Kind::Boolean:
      if (!v.is_boolean()) return invalid_type(v, "a boolean");
      return success();
    case Kind::String:
      if (!v.is_string()) return invalid_type(v, "a string");
      return success();
    case Kind::Integer:
      // Must come before the signed test, since is_number_integer() is also true for unsigned
      // values and reading a huge one as int64 would change it. The integer types named above have
      // minimums of 0 or less, so only the maximum needs testing.
      if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > max_) return invalid_value(v, name_);
        return success();
      }
      if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        // The i > 0 guard keeps negatives out of the cast: -5 is a valid i32, but as uint64 it
        // would be far above the maximum.
        if (i < min_ || (i > 0 && static_cast<std::uint64_t>(i) > max_)) return invalid_value(v, name_);
        return success();
      }
      // Floating point values land here even when whole, so 3.0 is not accepted as an integer.
      return invalid_type(v, name_);
    case Kind::Number:
      if (!v.is_number()) return invalid_type(v, "a number");
      if (!std::isfinite(v.get<double>())) return invalid_value(v, "a finite number");
      return success();
    case Kind::Any:
      return success();
    case Kind::Array:
      if (!v.is_array()) return invalid_type(v, "a sequence");
      for (const json& element : v) {
        if (auto checked = element_->check(element); !checked) return checked;
      }
      return success();
    case Kind::Object:
      if (!v.is_object()) return invalid_type(v, "a map");
      // Nested failures pass up unchanged, so the final message names the top-level key and not
      // the path inside it.
      return check_fields(
          *fields_, v, [](const Field& field) { return failure("missing field `" + field.key + "`"); },
          [](const Field&, const Error& why) { return why; });
    case Kind::Custom:
      return custom_(v);
  }
  return success();
}

// Takes the payload by value so that the JSON and the bytes can be moved into the result instead
// of copied.
Result<Args> Args::read(const Arguments& arguments, std::string_view command, Payload payload) {
  Args args;
  if (auto* value = std::get_if<json>(&payload)) {
    // The carrier is compared before the fields, so a call of the wrong kind is reported as such
    // and not as a missing key.
    if (arguments.carrier == Carrier::Bytes) {
      return refuse_payload(command, "command " + std::string(command) +
                                         " expected a bytes payload but the IPC call used a JSON payload");
    }
    if (!value->is_object()) return refuse_payload(command, invalid_type(*value, "a map").message);
    args.named_ = std::move(*value);
  } else {
    auto& bytes = std::get<BytesPayload>(payload);
    if (arguments.carrier == Carrier::Json) {
      // Every argument is read from the JSON object, which a bytes call does not have.
      if (!arguments.fields.empty()) {
        // Names the first described field, even an optional one, since none of them can be read
        // from this call.
        const std::string& key = arguments.fields.front().key;
        return refuse_field(command, key,
                            "command " + std::string(command) + " expected a value for key " + key +
                                " but the IPC call used a bytes payload");
      }
      return refuse_payload(command, "command " + std::string(command) +
                                         " expected a JSON object but the IPC call used a bytes payload");
    }
    // A bytes call carries its named arguments beside the bytes, and they must form an object even
    // when the command describes no fields.
    if (!bytes.named.is_object()) return refuse_payload(command, invalid_type(bytes.named, "a map").message);
    args.named_ = std::move(bytes.named);
    args.bytes_ = std::move(bytes.bytes);
  }
  auto checked = check_fields(
      arguments.fields, args.named_,
      [&](const Field& field) {
        return refuse_field(command, field.key,
                            "command " + std::string(command) + " missing required key " + field.key);
      },
      [&](const Field& field, const Error& why) { return refuse_field(command, field.key, why.message); });
  if (!checked) return checked.error();
  // Only what the command described is kept: a handler cannot come to rely on a key the
  // reader never looked at.
  json described = json::object();
  for (const Field& field : arguments.fields) {
    auto it = args.named_.find(field.key);
    // Nulls that passed the check are dropped, so a handler sees them as absent. The filter covers
    // top-level keys only: a nested object moves over whole, including keys its type does not
    // list.
    if (it != args.named_.end() && !it->is_null()) described[field.key] = std::move(*it);
  }
  args.named_ = std::move(described);
  return args;
}

// Gives nullptr both for a missing key and for null. The pointer refers into `object`, so it is
// valid only while that object lives and the entry stays in place.
const json* field_of(const json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The result points into these Args and must not outlive them.
const json* Args::find(std::string_view key) const { return field_of(named_, key); }

}  // namespace platform
