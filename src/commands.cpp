#include "src/commands.hpp"

#include <cstdint>
#include <limits>
#include <span>

#include "src/appearance.hpp"
#include "src/state.hpp"

namespace brindlemoor {
namespace {

using nlohmann::json;
using platform::Error;
using platform::failure;
using platform::Result;

// Pre-allocation stays bounded whatever length a page claims.
constexpr std::size_t MAX_RESERVED_GROUPS = 26214;
constexpr std::size_t MAX_RESERVED_PNG_BYTES = 1048576;

// How a found value is named in a refusal.
std::string describe(const json& v) {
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
      return "string " + v.dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error invalid_type(const json& v, std::string_view expected) {
  return failure("invalid type: " + describe(v) + ", expected " + std::string(expected));
}
Error invalid_value(const json& v, std::string_view expected) {
  return failure("invalid value: " + describe(v) + ", expected " + std::string(expected));
}

// An integer within [min, max]; a fraction or another kind is the wrong type.
template <typename T>
Result<T> read_integer(const json& v, std::string_view type_name) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return invalid_value(v, type_name);
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
      return invalid_value(v, type_name);
    }
    return static_cast<T>(i);
  }
  return invalid_type(v, type_name);
}

Result<std::string> read_string(const json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

Result<bool> read_bool(const json& v) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

Result<UnreadGroup> read_group(const json& v) {
  UnreadGroup group;
  if (v.is_object()) {
    // Keys are read in the object's order, which for these three is also their order of
    // reading; other keys are skipped.
    const auto id = v.find("id");
    const auto name = v.find("name");
    const auto unread = v.find("unread");
    if (id != v.end()) {
      auto r = read_integer<std::int64_t>(*id, "i64");
      if (!r) return r.error();
      group.id = *r;
    }
    if (name != v.end()) {
      auto r = read_string(*name);
      if (!r) return r.error();
      group.name = std::move(*r);
    }
    if (unread != v.end()) {
      auto r = read_integer<std::uint32_t>(*unread, "u32");
      if (!r) return r.error();
      group.unread = *r;
    }
    if (id == v.end()) return failure("missing field `id`");
    if (name == v.end()) return failure("missing field `name`");
    if (unread == v.end()) return failure("missing field `unread`");
    return group;
  }
  if (v.is_array()) {
    if (v.size() >= 1) {
      auto r = read_integer<std::int64_t>(v[0], "i64");
      if (!r) return r.error();
      group.id = *r;
    }
    if (v.size() >= 2) {
      auto r = read_string(v[1]);
      if (!r) return r.error();
      group.name = std::move(*r);
    }
    if (v.size() >= 3) {
      auto r = read_integer<std::uint32_t>(v[2], "u32");
      if (!r) return r.error();
      group.unread = *r;
    }
    if (v.size() < 3) {
      return failure("invalid length " + std::to_string(v.size()) + ", expected struct UnreadGroup with 3 elements");
    }
    if (v.size() > 3) return failure("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    return group;
  }
  return invalid_type(v, "struct UnreadGroup");
}

// Reads one named argument: the payload must be an object; a missing or null optional
// argument reads as absent.
class Args {
 public:
  Args(const platform::InvokeRequest& call) : call_(call) {}

  Result<const json*> get(std::string_view key, bool required) const {
    if (!std::holds_alternative<json>(call_.payload)) {
      return failure("command " + call_.command + " expected a value for key " + std::string(key) +
                     " but the IPC call used a bytes payload");
    }
    const json& object = std::get<json>(call_.payload);
    const json* value = nullptr;
    if (object.is_object()) {
      auto it = object.find(key);
      if (it != object.end()) value = &*it;
    }
    if (value == nullptr) {
      if (required) return failure("command " + call_.command + " missing required key " + std::string(key));
      return static_cast<const json*>(nullptr);
    }
    if (value->is_null() && !required) return static_cast<const json*>(nullptr);
    return value;
  }

  Error refuse(std::string_view key, const Error& why) const {
    return failure("invalid args `" + std::string(key) + "` for command `" + call_.command + "`: " + why.message);
  }

 private:
  const platform::InvokeRequest& call_;
};

// Each command reads its arguments in order; the first failure refuses the call.
Result<json> run_sync_tray(platform::App& app, const Args& args) {
  auto count_arg = args.get("count", true);
  if (!count_arg) return args.refuse("count", count_arg.error());
  auto count = read_integer<std::uint32_t>(**count_arg, "u32");
  if (!count) return args.refuse("count", count.error());

  auto groups_arg = args.get("groups", true);
  if (!groups_arg) return args.refuse("groups", groups_arg.error());
  auto groups = deserialize_unread_groups(**groups_arg);
  if (!groups) return args.refuse("groups", groups.error());

  auto paused_arg = args.get("paused", false);
  if (!paused_arg) return args.refuse("paused", paused_arg.error());
  bool paused = false;
  if (*paused_arg != nullptr) {
    auto p = read_bool(**paused_arg);
    if (!p) return args.refuse("paused", p.error());
    paused = *p;
  }

  platform::Tray* tray = app.tray_by_id(TRAY_ID);
  if (tray == nullptr) return json(nullptr);
  (void)tray->set_tooltip(tray_tooltip(*count, paused));
  if (auto menu = build_tray_menu(*groups, paused)) (void)tray->set_menu(*menu);
  return json(nullptr);
}

Result<json> run_set_sends_pending(const Args& args) {
  auto arg = args.get("pending", true);
  if (!arg) return args.refuse("pending", arg.error());
  auto pending = read_bool(**arg);
  if (!pending) return args.refuse("pending", pending.error());
  SENDS_PENDING.store(*pending);
  return json(nullptr);
}

Result<json> run_set_appearance(platform::App& app, const Args& args) {
  auto arg = args.get("mode", true);
  if (!arg) return args.refuse("mode", arg.error());
  auto mode = read_string(**arg);
  if (!mode) return args.refuse("mode", mode.error());
  const std::string normalized = normalize_appearance_mode(*mode);
  if (platform::Window* main = app.get_window("main")) apply_appearance(*main, normalized);
  write_appearance_file(app.user_app_dir(), normalized);
  return json(nullptr);
}

Result<json> run_set_taskbar_badge(platform::App& app, const Args& args) {
  auto arg = args.get("png", false);
  if (!arg) return args.refuse("png", arg.error());
  std::optional<std::vector<std::uint8_t>> png;
  if (*arg != nullptr) {
    const json& list = **arg;
    if (!list.is_array()) return args.refuse("png", invalid_type(list, "a sequence"));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(list.size(), MAX_RESERVED_PNG_BYTES));
    for (const auto& element : list) {
      auto byte = read_integer<std::uint8_t>(element, "u8");
      if (!byte) return args.refuse("png", byte.error());
      bytes.push_back(*byte);
    }
    png = std::move(bytes);
  }
  platform::Window* main = app.get_window("main");
  if (main == nullptr) return json(nullptr);
  if (png) set_badge_overlay(*main, std::span<const std::uint8_t>(*png));
  else set_badge_overlay(*main, std::nullopt);
  return json(nullptr);
}

}  // namespace

Result<std::vector<UnreadGroup>> deserialize_unread_groups(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<UnreadGroup> groups;
  groups.reserve(std::min(value.size(), MAX_RESERVED_GROUPS));
  for (const auto& element : value) {
    auto group = read_group(element);
    if (!group) return group.error();
    groups.push_back(std::move(*group));
  }
  return groups;
}

bool invoke_handler(platform::App& app, const platform::InvokeRequest& call, const platform::Responder& responder) {
  const Args args(call);
  Result<json> answer = json(nullptr);
  if (call.command == "quit_app") {
    QUIT_ALLOWED.store(true);
    app.exit(0);
  } else if (call.command == "sync_tray") {
    answer = run_sync_tray(app, args);
  } else if (call.command == "set_sends_pending") {
    answer = run_set_sends_pending(args);
  } else if (call.command == "set_appearance") {
    answer = run_set_appearance(app, args);
  } else if (call.command == "set_taskbar_badge") {
    answer = run_set_taskbar_badge(app, args);
  } else {
    return false;
  }
  if (answer) responder->resolve(std::move(answer.value()));
  else responder->reject(answer.error().message);
  return true;
}

}  // namespace brindlemoor
