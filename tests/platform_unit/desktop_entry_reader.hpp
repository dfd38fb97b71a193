#pragma once
// What a reader of a desktop entry (GLib's key-file parser, as the desktops use) makes of
// the entries the program writes.
#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::entry_reader {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// The entry as a reader loads it; nothing when it does not load.
inline KeyFile load(const std::string& entry) {
  KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_data(file.get(), entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) return nullptr;
  return file;
}

// A key's value with the string escapes undone, or nothing.
inline std::optional<std::string> read_value(const std::string& entry, const char* key) {
  auto file = load(entry);
  gchar* text = file ? g_key_file_get_string(file.get(), "Desktop Entry", key, nullptr) : nullptr;
  if (text == nullptr) return std::nullopt;
  std::string value(text);
  g_free(text);
  return value;
}

inline std::vector<std::string> read_list(const std::string& entry, const char* key) {
  auto file = load(entry);
  std::vector<std::string> items;
  if (gchar** list = file ? g_key_file_get_string_list(file.get(), "Desktop Entry", key, nullptr, nullptr) : nullptr) {
    for (gchar** item = list; *item != nullptr; ++item) items.emplace_back(*item);
    g_strfreev(list);
  }
  return items;
}

// The Exec line's arguments: the string escapes undone, the field codes expanded ("%%" is
// "%"), then the quoted arguments split.
inline std::vector<std::string> read_exec(const std::string& entry) {
  const auto exec = read_value(entry, "Exec");
  std::string expanded;
  for (std::size_t i = 0; exec && i < exec->size(); ++i) {
    const char c = (*exec)[i];
    if (c == '%' && i + 1 < exec->size()) {
      if ((*exec)[++i] == '%') expanded += '%';  // any other field code has nothing to put in its place
    } else {
      expanded += c;
    }
  }
  std::vector<std::string> argv;
  gchar** parsed = nullptr;
  if (g_shell_parse_argv(expanded.c_str(), nullptr, &parsed, nullptr)) {
    for (gchar** a = parsed; *a != nullptr; ++a) argv.emplace_back(*a);
    g_strfreev(parsed);
  }
  return argv;
}

}  // namespace platform::entry_reader
