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
// and a backslash \\\\). A line break, another control character (C0, DEL or C1, such as
// U+0085 or U+009B) or text that is not UTF-8 cannot be written at all and is refused.
Result<std::string> quote_exec_argument(std::string_view argument);

// The value types of the format: "string" is ASCII, "localestring" any UTF-8 text.
enum class EntryText { Ascii, Utf8 };

// A value written with the format's escapes: a backslash as \\, a line break as \n, a tab
// as \t, a carriage return as \r and a leading space as \s, which readers would otherwise
// drop. Any other control character, text that is not UTF-8, and for EntryText::Ascii any
// byte past ASCII, are refused.
Result<std::string> entry_value(std::string_view value, EntryText type);

// A list value (MimeType, Categories): each item escaped as above with ";" as \;, and
// ended by ";". An empty item is refused: it would read as no item at all.
Result<std::string> entry_list(const std::vector<std::string>& items, EntryText type);

// The path of the running program (the target of /proc/self/exe).
Result<std::filesystem::path> current_executable();

// Sets `key=value` in the [Default Applications] group of a mimeapps.list text, keeping
// every other line as it was.
std::string set_default_application(std::string_view mimeapps, std::string_view mime_type,
                                    std::string_view desktop_file);

}  // namespace platform
