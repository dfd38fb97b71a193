/*
 * Puts text into the desktop entry format and edits the list of default applications. One escaper
 * serves single values and lists, while Exec arguments go through a quoting pass and then an
 * escaping pass. Nothing here writes a file: the results go back to the caller.
 */
#include "platform/desktop_entry.hpp"

#include <system_error>

#include "manifest/utf8.hpp"

namespace platform {
namespace {

// A control character of either block: C0 and DEL are single bytes; C1 (U+0080 to U+009F)
// is, in valid UTF-8, 0xC2 followed by 0x80 to 0x9F.
bool is_c1_control(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool is_c0_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

Result<std::string> escape(std::string_view value, EntryText type, bool in_list) {
  // The C1 test relies on this: in valid UTF-8 the byte 0xC2 is only ever a lead byte, so the pair
  // cannot match across two characters.
  if (!manifest::is_utf8(value)) return failure("text that is not UTF-8 cannot go into a desktop entry");
  std::string out;
  out.reserve(value.size() + 4);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = value[i];
    if (type == EntryText::Ascii && c >= 0x80) return failure("this desktop entry value takes ASCII text only");
    if (is_c1_control(value, i)) return failure("a control character cannot go into a desktop entry");
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only a space in first place is escaped: " a b" becomes "\sa b".
      case ' ': out += i == 0 ? "\\s" : " "; break;
      case ';': out += in_list ? "\\;" : ";"; break;
      default:
        if (is_c0_control(c)) return failure("a control character cannot go into a desktop entry");
        out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

Result<std::string> quote_exec_argument(std::string_view argument) {
  if (!manifest::is_utf8(argument)) return failure("a path that is not UTF-8 text cannot go into a desktop entry");
  // The quoting rule of an Exec argument first.
  std::string quoted = "\"";
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const unsigned char c = argument[i];
    if (c == '\n' || c == '\r') return failure("a path with a line break cannot go into a desktop entry");
    if (is_c0_control(c) || is_c1_control(argument, i)) {
      return failure("a path with a control character cannot go into a desktop entry");
    }
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // "50%" becomes "50%%"; a single % would start a field code in an Exec line.
    if (c == '%') quoted += '%';
    quoted += static_cast<char>(c);
  }
  quoted += '"';
  // Then the string escape of the file's values, which readers undo before unquoting:
  // every backslash of the quoted argument is written twice.
  std::string escaped;
  escaped.reserve(quoted.size() + 8);
  // The order matters: quoting turns a$b into "a\$b", and this pass makes it "a\\$b". Escaping
  // first would leave the quoting backslash single.
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Result<std::string> entry_value(std::string_view value, EntryText type) { return escape(value, type, false); }

Result<std::string> entry_list(const std::vector<std::string>& items, EntryText type) {
  std::string out;
  for (const auto& item : items) {
    if (item.empty()) return failure("an empty item cannot go into a desktop entry's list");
    auto escaped = escape(item, type, true);
    if (!escaped) return escaped.error();
    // The items "a;b" and "c" give "a\;b;c;", and an empty list gives an empty string.
    out += *escaped + ";";
  }
  return out;
}

Result<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return failure("cannot find the program's path: " + ec.message());
  return path;
}

// Copies the text line by line and places the entry once: instead of the first matching line in
// the group, at the group's end when none matches, or in a new group after all other text. A last
// line without a line break gains one.
std::string set_default_application(std::string_view mimeapps, std::string_view mime_type,
                                    std::string_view desktop_file) {
  const std::string entry = std::string(mime_type) + "=" + std::string(desktop_file);
  std::string out;
  bool in_defaults = false, written = false, saw_defaults = false;
  std::size_t pos = 0;
  while (pos < mimeapps.size()) {
    std::size_t end = mimeapps.find('\n', pos);
    std::string_view line = mimeapps.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? mimeapps.size() : end + 1;
    if (!line.empty() && line.front() == '[') {
      // Another header begins while the entry is still missing, so it goes in before that header;
      // any later it would fall into the wrong group.
      if (in_defaults && !written) {
        out += entry + "\n";
        written = true;
      }
      in_defaults = line == "[Default Applications]";
      saw_defaults = saw_defaults || in_defaults;
    } else if (in_defaults) {
      std::string_view key = line.substr(0, line.find('='));
      while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
      if (key == mime_type) {
        if (!written) out += entry + "\n";
        // Further lines for the same type are dropped, so only one remains.
        written = true;
        continue;
      }
    }
    out += line;
    out += '\n';
  }
  // Reached when the group runs to the end of the text or does not exist; only the second case
  // needs the header.
  if (!written) {
    if (!saw_defaults) out += "[Default Applications]\n";
    out += entry + "\n";
  }
  return out;
}

}  // namespace platform
