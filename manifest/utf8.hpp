#pragma once
// UTF-8 as the program's texts must be: no stray or cut-off bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace manifest {

bool is_utf8(std::string_view text);

// `text` when it has at most `max_characters` characters (code points); otherwise its first
// `max_characters` - 1 characters and "…" (U+2026), `max_characters` in all. The cut falls
// only before a byte that starts a character, so a valid text stays valid; `max_characters`
// 0 gives the empty text.
std::string shortened(std::string_view text, std::size_t max_characters);

}  // namespace manifest
