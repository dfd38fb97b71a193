#pragma once
// UTF-8 as the program's texts must be: no stray or cut-off bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
#include <string_view>

namespace manifest {

bool is_utf8(std::string_view text);

}  // namespace manifest
