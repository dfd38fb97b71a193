/*
 * Builds the table of commands the page may call and answers whether a given call is in it.
 * resolve_capability fills it from the fixed command list, tying each entry to one window pattern
 * and one page origin. check then decides on the command alone and returns the address scopes that
 * go with it; whoever runs the command asks allows_address about the concrete address. A command
 * or address that nothing grants is refused.
 */
#include "manifest/capability.hpp"

#include <utility>

namespace manifest {
namespace {

struct ServiceCommands {
  const char* service;
  std::vector<const char*> commands;
};

// The allowed commands by service. Of the window's own operations only the read-only
// ones, focus, title and the maximize toggle; of the dialogs only saving; of the
// clipboard only writing an image.
const std::vector<ServiceCommands>& allowed_commands() {
  static const std::vector<ServiceCommands> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "shell_version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"clipboard-manager", {"write_image"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs", {"open", "write", "write_file"}},
      {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "remove_listener", "request_permission", "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "set_webview_zoom", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
        "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
        "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "set_focus", "set_title", "theme", "title"}},
      {"window-state", {"filename", "restore_state", "save_window_state"}},
  };
  return table;
}

// A text that doesn't parse as a pattern is left out without notice, so a mistake in one narrows
// what is allowed and never widens it.
CommandScope scope_of(std::initializer_list<std::string> texts) {
  CommandScope scope;
  for (const auto& text : texts) {
    if (auto pattern = UrlPattern::parse(text)) scope.push_back(std::move(*pattern));
  }
  return scope;
}

// Takes "http" out of "plugin:http|fetch". The command must begin with "plugin:", since the prefix
// is removed unchecked; check ensures this by calling only after the command was found among the
// keys, which all carry it.
std::string_view service_of(std::string_view command) {
  command.remove_prefix(std::string_view("plugin:").size());
  return command.substr(0, command.find('|'));
}

}  // namespace

// Matches the whole text without recursion, remembering only the latest "*". For "ma*n" against
// "main", the star first stands for nothing, "n" fails against "i", the star is widened by one
// character, and "n" then matches the end.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // Goes back to just after the star and lets it cover one character more. mark only moves
      // forward, so the loop ends.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One matching scope is enough, be it from an entry or from the service. With no scopes at all the
// answer is no, so a command granted without a scope doesn't thereby permit addresses.
bool ServiceCommandGrants::allows_address(std::string_view address) const {
  for (const CommandScope* scope : scopes) {
    if (scope_allows(*scope, address)) return true;
  }
  return global != nullptr && scope_allows(*global, address);
}

// Goes through all entries of the command rather than stopping at the first match, because each
// may add a scope. The result holds pointers into this object, so it must not outlive the
// capability or be used after its maps change.
std::optional<ServiceCommandGrants> ResolvedCapability::check(std::string_view command, std::string_view window_label,
                                                              std::string_view origin) const {
  auto it = commands.find(command);
  if (it == commands.end()) return std::nullopt;
  ServiceCommandGrants grants;
  bool allowed = false;
  for (const AllowedCommand& entry : it->second) {
    // Origins are compared as exact text, so the caller has to pass one in the same serialised
    // form as the page origin given to resolve_capability.
    if (entry.origin != origin) continue;
    bool window_ok = false;
    for (const auto& pattern : entry.window_patterns) window_ok = window_ok || glob_matches(pattern, window_label);
    if (!window_ok) continue;
    allowed = true;
    // An entry without a scope still permits the command; it just adds nothing to the addresses.
    if (entry.scope) grants.scopes.push_back(&*entry.scope);
  }
  if (!allowed) return std::nullopt;
  // The service's scope is looked up only once the command is allowed, so it can widen the
  // addresses but never grant a command.
  if (auto global = global_scopes.find(service_of(command)); global != global_scopes.end()) {
    grants.global = &global->second;
  }
  return grants;
}

ResolvedCapability resolve_capability(const CapabilityDomains& d, const std::string& page_origin) {
  ResolvedCapability capability;
  const auto entry = [&](std::optional<CommandScope> scope = std::nullopt) {
    return AllowedCommand{{"main"}, page_origin, std::move(scope)};
  };
  for (const auto& [service, names] : allowed_commands()) {
    for (const char* name : names) {
      capability.commands[std::string("plugin:") + service + "|" + name].push_back(entry());
    }
  }
  // Adds a second entry beside the unscoped one from the loop above. check gathers from both, so
  // open_url accepts these settings addresses as well as those in the opener's global scope below.
  capability.commands["plugin:opener|open_url"].push_back(
      entry(scope_of({"x-apple.systempreferences:*", "ms-settings:privacy-microphone"})));
  const CommandScope web = scope_of({
      "https://" + d.service_host,
      "https://*." + d.service_host,
      "https://*." + d.hosting,
      "https://*." + d.cloud_storage,
      "https://*." + d.object_storage_a,
      "https://*." + d.object_storage_b,
      "https://*." + d.cdn,
      "http://localhost:*",
      "http://127.0.0.1:*",
  });
  // front() needs the entry the loop above made, so each name here must also be in the http list
  // of allowed_commands. Each command gets its own copy of the scope; http has no global scope, so
  // these patterns alone decide its addresses.
  for (const char* name : {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}) {
    capability.commands[std::string("plugin:http|") + name].front().scope = web;
  }
  capability.global_scopes["opener"] = scope_of({"mailto:*", "tel:*", "http://*", "https://*"});
  return capability;
}

}  // namespace manifest
