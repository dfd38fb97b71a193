#pragma once
// The service "fs": writes files, but only those the member picked in the save dialog
// during this run (the capability gives the file commands no path scope of their own).
//   write_file  bytes, with {path}: the whole file, atomically
//   open        {path, options: {write: true, ...}}: a file to write in pieces; answers its id
//   write       bytes, with {rid}: appends; answers the number of bytes written
// A file opened for writing takes its place when closed ("plugin:resources|close"); one
// left open is dropped, and the old file kept, when the program ends.
#include <memory>

#include "platform/builder.hpp"

namespace platform {

std::unique_ptr<Service> make_fs_service();

}  // namespace platform
