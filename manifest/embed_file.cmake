# Writes a C++ source that holds one file's bytes behind an accessor.
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name> -P embed_file.cmake
file(READ "${INPUT}" HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${HEX}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}. Do not edit.\n#include <cstdint>\n#include <span>\n\nnamespace manifest {\nnamespace {\nconst std::uint8_t DATA[] = {${BYTES}};\n}\nstd::span<const std::uint8_t> ${FUNCTION}() { return DATA; }\n}  // namespace manifest\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
