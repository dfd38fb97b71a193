/*
 * Defines the commands the page can call and the strict reading of their JSON arguments.
 * own_commands pairs each name with its argument types and a body; the types are checked first, so
 * the bodies take most values without a check of their own. The bodies reach the window and the
 * tray through the App, and two of them set the flags QUIT_ALLOWED and SENDS_PENDING, which the
 * quit handling reads.
 */
#include "src/commands.hpp"

#include <cstdint>
#include <algorithm>
#include <functional>
#include <span>

#include "src/appearance.hpp"
#include "src/state.hpp"

namespace brindlemoor {
namespace {

using nlohmann::json;
using platform::failure;
using platform::Result;

// Pre-allocation stays bounded whatever length a page claims.
constexpr std::size_t MAX_RESERVED_GROUPS = 26214;
// Bounds the reservation, not the input: a list of 2000000 bytes reserves 1048576 and the vector
// grows for the rest.
constexpr std::size_t MAX_RESERVED_PNG_BYTES = 1048576;

// An integer field of an UnreadGroup, once its kind was checked.
template <typename T>
Result<T> read_integer(const json& v, const platform::ValueType& type) {
  // The check has to come before get, which converts without looking at the range: 4294967296 read
  // as a 32-bit unsigned number would come out as 0.
  if (auto checked = type.check(v); !checked) return checked.error();
  return v.get<T>();
}

Result<std::string> read_string(const json& v) {
  if (!v.is_string()) return platform::invalid_type(v, "a string");
  return v.get<std::string>();
}

// Takes a group either as an object or as an array in the order id, name, unread: {"id": 7,
// "name": "Team", "unread": 3} and [7, "Team", 3] give the same group.
Result<UnreadGroup> read_group(const json& v) {
  const auto i64 = platform::ValueType::i64();
  const auto u32 = platform::ValueType::u32();
  UnreadGroup group;
  if (v.is_object()) {
    // Keys are read in the object's order, which for these three is also their order of
    // reading; other keys are skipped.
    const auto id = v.find("id");
    const auto name = v.find("name");
    const auto unread = v.find("unread");
    // Fields that are present are checked before absent ones are reported, so {"name": 5} fails on
    // the kind of the name, not on the missing id.
    if (id != v.end()) {
      auto r = read_integer<std::int64_t>(*id, i64);
      if (!r) return r.error();
      group.id = *r;
    }
    if (name != v.end()) {
      auto r = read_string(*name);
      if (!r) return r.error();
      group.name = std::move(*r);
    }
    if (unread != v.end()) {
      auto r = read_integer<std::uint32_t>(*unread, u32);
      if (!r) return r.error();
      group.unread = *r;
    }
    if (id == v.end()) return failure("missing field `id`");
    if (name == v.end()) return failure("missing field `name`");
    if (unread == v.end()) return failure("missing field `unread`");
    return group;
  }
  if (v.is_array()) {
    // Elements are read as far as they go before the length is judged: ["x"] fails on the kind of
    // its id, while [7, "Team"] passes both reads and fails with length 2.
    if (v.size() >= 1) {
      auto r = read_integer<std::int64_t>(v[0], i64);
      if (!r) return r.error();
      group.id = *r;
    }
    if (v.size() >= 2) {
      auto r = read_string(v[1]);
      if (!r) return r.error();
      group.name = std::move(*r);
    }
    if (v.size() >= 3) {
      auto r = read_integer<std::uint32_t>(v[2], u32);
      if (!r) return r.error();
      group.unread = *r;
    }
    if (v.size() < 3) {
      return failure("invalid length " + std::to_string(v.size()) + ", expected struct UnreadGroup with 3 elements");
    }
    if (v.size() > 3) return failure("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    return group;
  }
  return platform::invalid_type(v, "struct UnreadGroup");
}

// Each command reads its arguments in the order of its description; the first that
// fails refuses the call before the command runs.
Result<json> run_sync_tray(const platform::Call& call) {
  const auto count = call.args.get<std::uint32_t>("count");
  // "groups" is not declared optional in own_commands, which is why the pointer is used without a
  // null test; making it optional there needs one here.
  auto groups = deserialize_unread_groups(*call.args.find("groups"));
  if (!groups) return groups.error();
  const bool paused = call.args.optional<bool>("paused").value_or(false);
  platform::Tray* tray = call.app.tray_by_id(TRAY_ID);
  if (tray == nullptr) return json(nullptr);
  (void)tray->set_tooltip(tray_tooltip(count, paused));
  // The menu is replaced as a whole. If it cannot be built the old one stays, though the tooltip
  // has already changed.
  if (auto menu = build_tray_menu(*groups, paused)) (void)tray->set_menu(*menu);
  return json(nullptr);
}

Result<json> run_set_appearance(const platform::Call& call) {
  // Normalized once, so that the window and the file get the same word; "Dark", for instance,
  // becomes "system" in both.
  const std::string normalized = normalize_appearance_mode(call.args.get<std::string>("mode"));
  if (platform::Window* main = call.app.get_window("main")) apply_appearance(*main, normalized);
  // Written even when there is no main window, so the choice still holds at the next start.
  write_appearance_file(call.app.user_app_dir(), normalized);
  return json(nullptr);
}

Result<json> run_set_taskbar_badge(const platform::Call& call) {
  std::optional<std::vector<std::uint8_t>> png;
  // An absent list leaves png empty, which removes the badge. An empty list does the same by
  // another way, since no bytes do not decode as a picture.
  if (const json* list = call.args.find("png")) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(list->size(), MAX_RESERVED_PNG_BYTES));
    for (const auto& element : *list) bytes.push_back(element.get<std::uint8_t>());
    png = std::move(bytes);
  }
  platform::Window* main = call.app.get_window("main");
  if (main == nullptr) return json(nullptr);
  // The span only borrows the local bytes; that is enough because set_badge_overlay decodes them
  // before it returns.
  if (png) set_badge_overlay(*main, std::span<const std::uint8_t>(*png));
  else set_badge_overlay(*main, std::nullopt);
  return json(nullptr);
}

}  // namespace

Result<std::vector<UnreadGroup>> deserialize_unread_groups(const json& value) {
  if (!value.is_array()) return platform::invalid_type(value, "a sequence");
  std::vector<UnreadGroup> groups;
  groups.reserve(std::min(value.size(), MAX_RESERVED_GROUPS));
  for (const auto& element : value) {
    auto group = read_group(element);
    // One bad group refuses the whole list, so the tray is not updated from a part of it.
    if (!group) return group.error();
    groups.push_back(std::move(*group));
  }
  return groups;
}

std::vector<platform::Command> own_commands() {
  using platform::Arguments;
  using platform::Presence;
  using platform::ValueType;
  const auto command = [](const char* name, Arguments arguments, std::function<Result<json>(const platform::Call&)> run) {
    return platform::Command{name, std::move(arguments), platform::Thread::main(), platform::answer_with(std::move(run))};
  };
  // Runs the same reader as run_sync_tray and keeps only its error, so check and use cannot
  // disagree; the groups are parsed a second time in the command.
  const ValueType unread_groups = ValueType::custom([](const json& value) -> Result<void> {
    auto groups = deserialize_unread_groups(value);
    if (!groups) return groups.error();
    return platform::success();
  });
  return {
      command("quit_app", Arguments::none(),
              [](const platform::Call& call) -> Result<json> {
                // Set before the exit is asked for, so that neither on_window_event nor
                // on_run_event holds it back.
                QUIT_ALLOWED.store(true);
                call.app.exit(0);
                return json(nullptr);
              }),
      command("sync_tray",
              Arguments::json({{"count", ValueType::u32()},
                               {"groups", unread_groups},
                               {"paused", ValueType::boolean(), Presence::Optional}}),
              run_sync_tray),
      command("set_sends_pending", Arguments::json({{"pending", ValueType::boolean()}}),
              [](const platform::Call& call) -> Result<json> {
                // While this is true, should_quit_now holds back a first quit and lets a second
                // one through if it comes less than 30000 ms later.
                SENDS_PENDING.store(call.args.get<bool>("pending"));
                return json(nullptr);
              }),
      command("set_appearance", Arguments::json({{"mode", ValueType::string()}}), run_set_appearance),
      command("set_taskbar_badge", Arguments::json({{"png", ValueType::array_of(ValueType::u8()), Presence::Optional}}),
              run_set_taskbar_badge),
  };
}

}  // namespace brindlemoor
