#pragma once
// Desktop entry files (.desktop) for the link-scheme handler and start at login.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// One argument of an Exec line, quoted as the desktop entry format asks: always in double
// quotes, with ", `, $ and \ escaped by a backslash and % doubled, then every backslash of
// that result doubled again for the file's string escapes (so a literal $ is written \\$
// and a backslash \\\\). A line break, another control character or text that is not
// UTF-8 cannot be written at all and is refused.
Result<std::string> quote_exec_argument(std::string_view argument);

// The path of the running program (the target of /proc/self/exe).
Result<std::filesystem::path> current_executable();

// Sets `key=value` in the [Default Applications] group of a mimeapps.list text, keeping
// every other line as it was.
std::string set_default_application(std::string_view mimeapps, std::string_view mime_type,
                                    std::string_view desktop_file);

}  // namespace platform
