#include "platform/desktop_entry.hpp"

#include <glib.h>

#include <system_error>

namespace platform {

Result<std::string> quote_exec_argument(std::string_view argument) {
  if (!g_utf8_validate(argument.data(), static_cast<gssize>(argument.size()), nullptr)) {
    return failure("a path that is not UTF-8 text cannot go into a desktop entry");
  }
  // The quoting rule of an Exec argument first.
  std::string quoted = "\"";
  for (unsigned char c : argument) {
    if (c == '\n' || c == '\r') return failure("a path with a line break cannot go into a desktop entry");
    if (c < 0x20 || c == 0x7f) return failure("a path with a control character cannot go into a desktop entry");
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += static_cast<char>(c);
  }
  quoted += '"';
  // Then the string escape of the file's values, which readers undo before unquoting:
  // every backslash of the quoted argument is written twice.
  std::string escaped;
  escaped.reserve(quoted.size() + 8);
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

Result<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return failure("cannot find the program's path: " + ec.message());
  return path;
}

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
        written = true;
        continue;
      }
    }
    out += line;
    out += '\n';
  }
  if (!written) {
    if (!saw_defaults) out += "[Default Applications]\n";
    out += entry + "\n";
  }
  return out;
}

}  // namespace platform
