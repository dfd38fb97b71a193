#pragma once
// The program's version, from config/version.json. The values are defined in one
// generated file, so that a build of another version compiles that file alone.
#include <string_view>

namespace manifest {

extern const std::string_view VERSION;
extern const unsigned VERSION_MAJOR;
extern const unsigned VERSION_MINOR;
extern const unsigned VERSION_PATCH;

}  // namespace manifest
