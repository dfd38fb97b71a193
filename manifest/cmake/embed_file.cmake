# Writes a C++ source that holds one file's bytes behind an accessor in namespace manifest.
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name> -DHEADER=<include> -P embed_file.cmake
file(READ "${INPUT}" HEX HEX)
string(LENGTH "${HEX}" HEX_LENGTH)
if(HEX_LENGTH EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${HEX}")
get_filename_component(NAME "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}. Do not edit.
#include \"${HEADER}\"

namespace manifest {
namespace {
const std::uint8_t DATA[] = {
    ${BYTES}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return DATA; }

}  // namespace manifest
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
