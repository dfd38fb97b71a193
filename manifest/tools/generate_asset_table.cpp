// Writes the embedded file table of the built web UI as C++ source.
//
//   generate_asset_table <web UI folder> <output .cpp> [quality]
//
// The output is rewritten only when its text changes, so an unchanged web UI rebuilds
// nothing after it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "manifest/tools/asset_table_generator.hpp"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "generate_asset_table: %s\n", message.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) fail("usage: generate_asset_table <web UI folder> <output.cpp> [quality]");
  int quality = manifest::generator::DEFAULT_QUALITY;
  if (argc == 4) {
    char* end = nullptr;
    const long value = std::strtol(argv[3], &end, 10);
    if (*end != '\0' || value < 0 || value > 11) fail("the quality is a number from 0 to 11");
    quality = static_cast<int>(value);
  }
  std::string error;
  const auto table = manifest::generator::generate_table(argv[1], quality, error);
  if (!table) fail(error);
  if (table->files.empty()) fail(std::string(argv[1]) + " holds no files; build the web UI first");

  const std::string text = manifest::generator::emit_source(*table);
  const std::string output = argv[2];
  std::ifstream existing(output, std::ios::binary);
  const bool same = existing && std::string(std::istreambuf_iterator<char>(existing), {}) == text;
  existing.close();
  if (!same) {
    const std::string temporary = output + ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << text;
      if (!file.flush()) fail("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) fail("cannot replace " + output);
  }

  std::size_t files = 0, stored = 0;
  for (const auto& file : table->files) {
    files += file.size;
    stored += file.brotli.size();
  }
  std::printf("embedded %zu files: %zu bytes stored for %zu bytes of files\n", table->files.size(), stored, files);
  return 0;
}
