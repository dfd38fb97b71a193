// Any text as the program's path, the entry's name and the link scheme of the desktop
// entries the program writes. What is written must read back, by GLib's key-file reader,
// as exactly what was meant, with no key or group of its own; what cannot be written so
// (control characters of either block, text that is not UTF-8) must be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "../platform_unit/desktop_entry_reader.hpp"
#include "manifest/utf8.hpp"
#include "platform/services/autostart.hpp"
#include "platform/services/deep_link.hpp"

namespace {

using namespace platform::entry_reader;

// C0, DEL and C1 (U+0080 to U+009F, in UTF-8 0xC2 then 0x80 to 0x9F).
bool has_control(const std::string& text, bool allow_escaped) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (allow_escaped && (c == '\n' || c == '\t' || c == '\r')) continue;
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

bool is_ascii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The keys of the entry's one group; anything else in the file is a fault.
std::set<std::string> keys(const std::string& entry) {
  auto file = load(entry);
  if (!file) std::abort();
  gsize groups = 0;
  gchar** names = g_key_file_get_groups(file.get(), &groups);
  const bool one_group = groups == 1 && std::string(names[0]) == "Desktop Entry";
  g_strfreev(names);
  if (!one_group) std::abort();
  std::set<std::string> out;
  gchar** list = g_key_file_get_keys(file.get(), "Desktop Entry", nullptr, nullptr);
  for (gchar** key = list; key != nullptr && *key != nullptr; ++key) out.insert(*key);
  g_strfreev(list);
  return out;
}

const std::set<std::string> AUTOSTART_KEYS = {"Type", "Name", "Exec", "Terminal", "NoDisplay",
                                              "X-GNOME-Autostart-enabled"};
const std::set<std::string> HANDLER_KEYS = {"Type", "Name", "Exec", "Terminal", "NoDisplay", "MimeType"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool utf8 = manifest::is_utf8(text);

  // As the program's path: the Exec line starts exactly that program.
  if (auto entry = platform::autostart_entry(text, "Brindlemoor")) {
    if (!utf8 || has_control(text, false)) std::abort();
    if (keys(*entry) != AUTOSTART_KEYS) std::abort();
    const auto argv = read_exec(*entry);
    if (argv.size() != 2 || argv[0] != text || argv[1] != "--hidden") std::abort();
  } else if (utf8 && !has_control(text, false)) {
    std::abort();
  }

  // As the name shown for the entry.
  if (auto entry = platform::autostart_entry("/usr/bin/brindlemoor", text)) {
    if (!utf8 || has_control(text, true)) std::abort();
    if (keys(*entry) != AUTOSTART_KEYS || read_value(*entry, "Name") != text) std::abort();
  } else if (utf8 && !has_control(text, true)) {
    std::abort();
  }

  // As the link scheme whose handler the entry is.
  if (auto entry = platform::scheme_handler_entry("/usr/bin/brindlemoor", text)) {
    if (!is_ascii(text) || has_control(text, true)) std::abort();
    if (keys(*entry) != HANDLER_KEYS) std::abort();
    if (read_list(*entry, "MimeType") != std::vector<std::string>{"x-scheme-handler/" + text}) std::abort();
  } else if (is_ascii(text) && !has_control(text, true)) {
    std::abort();
  }
  return 0;
}
