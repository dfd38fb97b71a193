// Turns every file of the built web UI into the program's embedded table: one brotli
// stream per file (checked by decompressing it again), the sorted hashes of the script
// files and of each page's inline scripts, written as deterministic C++ source.
//
//   generate_asset_table <dist folder> <output .cpp> [<stats .json>]
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "manifest/asset_table.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int BROTLI_WINDOW_BITS = 22;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "generate_asset_table: %s\n", message.c_str());
  std::exit(1);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string script_hash(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The text of each non-empty inline script element of a page (those without src).
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  const std::string lowered = lower(html);
  std::size_t pos = 0;
  while ((pos = lowered.find("<script", pos)) != std::string::npos) {
    const std::size_t tag_end = lowered.find('>', pos);
    if (tag_end == std::string::npos) break;
    const std::string tag = lowered.substr(pos, tag_end - pos);
    const std::size_t close = lowered.find("</script", tag_end);
    if (close == std::string::npos) break;
    const bool has_src = tag.find(" src=") != std::string::npos || tag.find(" src ") != std::string::npos;
    const std::string body = html.substr(tag_end + 1, close - tag_end - 1);
    if (!has_src && !body.empty()) out.push_back(body);
    pos = close;
  }
  return out;
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    fail("brotli failed");
  }
  out.resize(size);
  return out;
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// Bytes as string-literal pieces: much faster to compile than a list of numbers.
void emit_bytes(std::ostream& out, const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); i += 64) {
    out << "    \"";
    for (std::size_t j = i; j < std::min(bytes.size(), i + 64); ++j) {
      const auto c = static_cast<unsigned char>(bytes[j]);
      out << "\\x" << hex[c >> 4] << hex[c & 15];
    }
    out << "\"\n";
  }
}

struct Entry {
  std::string key;
  std::string raw;
  std::string stream;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: generate_asset_table <dist folder> <output.cpp> [<stats.json>]");
  if (sodium_init() < 0) fail("libsodium did not start");
  const fs::path dist = argv[1];
  if (!fs::is_directory(dist)) fail(dist.string() + " is not a folder; build the web UI first");

  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    Entry e;
    e.key = "/" + fs::relative(item.path(), dist).generic_string();
    e.raw = read_bytes(item.path());
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  if (entries.empty()) fail(dist.string() + " is empty");

  std::vector<std::string> script_hashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  std::size_t raw_total = 0, stream_total = 0;
  for (auto& e : entries) {
    e.stream = compress(e.raw);
    const auto back = manifest::brotli_decompress(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(e.stream.data()), e.stream.size()));
    if (!back || std::string(back->begin(), back->end()) != e.raw) fail(e.key + " does not decode back to itself");
    raw_total += e.raw.size();
    stream_total += e.stream.size();
    const std::string ext = lower(fs::path(e.key).extension().string());
    if (ext == ".js" || ext == ".mjs") script_hashes.push_back(script_hash(e.raw));
    if (ext == ".html") {
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(e.raw)) hashes.push_back(script_hash(script));
      pages.emplace_back(e.key, std::move(hashes));
    }
  }
  std::sort(script_hashes.begin(), script_hashes.end());

  std::ostringstream out;
  out << "// Generated from the built web UI by generate_asset_table. Do not edit.\n"
      << "#include \"manifest/embedded_assets.hpp\"\n\n"
      << "namespace manifest {\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "// " << entries[i].key << ": " << entries[i].raw.size() << " bytes, " << entries[i].stream.size()
        << " stored\n";
    out << "alignas(16) const unsigned char file" << i << "[] =\n";
    emit_bytes(out, entries[i].stream);
    out << "    ;\n\n";
  }
  out << "const EmbeddedAsset FILES[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {" << cpp_string(entries[i].key) << ", {file" << i << ", sizeof file" << i << " - 1}},\n";
  }
  out << "};\n\n";
  out << "const std::string_view SCRIPT_HASHES[] = {\n";
  for (const auto& h : script_hashes) out << "    " << cpp_string(h) << ",\n";
  if (script_hashes.empty()) out << "    \"\",\n";
  out << "};\n\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out << "const std::string_view PAGE" << i << "[] = {";
    for (const auto& h : pages[i].second) out << cpp_string(h) << ", ";
    out << "\"\"};\n";
  }
  out << "\nconst PageHashes PAGES[] = {\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out << "    {" << cpp_string(pages[i].first) << ", {PAGE" << i << ", " << pages[i].second.size() << "}},\n";
  }
  if (pages.empty()) out << "    {\"\", {}},\n";
  out << "};\n\n}  // namespace\n\n"
      << "const AssetTable& embedded_asset_table() {\n"
      << "  static const AssetTable table{FILES, {SCRIPT_HASHES, " << script_hashes.size() << "}, {PAGES, "
      << pages.size() << "}};\n"
      << "  return table;\n}\n\n}  // namespace manifest\n";

  // Write only when the text changed, so an unchanged web UI rebuilds nothing.
  const fs::path output = argv[2];
  const std::string text = out.str();
  std::error_code ec;
  if (!fs::exists(output, ec) || read_bytes(output) != text) {
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) fail("cannot write " + output.string());
  }
  if (argc > 3) {
    std::ofstream stats(argv[3], std::ios::binary | std::ios::trunc);
    stats << "{\"files\": " << entries.size() << ", \"file_bytes\": " << raw_total
          << ", \"table_bytes\": " << stream_total << ", \"scripts\": " << script_hashes.size() << "}\n";
  }
  return 0;
}
