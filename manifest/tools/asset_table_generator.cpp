#include "manifest/tools/asset_table_generator.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "manifest/asset_table.hpp"

namespace fs = std::filesystem;

namespace manifest::generator {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t find_ci(std::string_view text, std::size_t from, std::string_view needle) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (starts_with_ci(text, i, needle)) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of a tag from just after its name up to its ">". Returns the
// position after the ">", or npos for a tag that never closes.
std::size_t read_attributes(std::string_view html, std::size_t i, bool& has_src) {
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') return i + 1;
    const std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string name(html.substr(name_start, i - name_start));
    std::transform(name.begin(), name.end(), name.begin(), lower);
    if (name == "src") has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        i = close + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return std::string_view::npos;
}

std::optional<std::vector<std::uint8_t>> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      (out += '\\') += ch;
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += ch;
    } else {
      // Octal escapes end after three digits, so no following character is swallowed.
      const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                             static_cast<char>('0' + (c & 7))};
      out.append(digits, sizeof digits);
    }
  }
  return out + "\"";
}

// Numbers rather than one long string literal: some compilers cap a literal's length.
void emit_bytes(std::ostringstream& out, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t PER_LINE = 24;
  for (std::size_t i = 0; i < bytes.size(); i += PER_LINE) {
    out << "   ";
    for (std::size_t j = i; j < std::min(bytes.size(), i + PER_LINE); ++j) out << ' ' << unsigned{bytes[j]} << ',';
    out << '\n';
  }
}

}  // namespace

std::string script_hash(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < html.size()) {
    if (html.compare(pos, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    const std::size_t after_name = pos + 7;
    if (!starts_with_ci(html, pos, "<script") || after_name >= html.size() ||
        !(is_space(html[after_name]) || html[after_name] == '>' || html[after_name] == '/')) {
      ++pos;
      continue;
    }
    bool has_src = false;
    const std::size_t body = read_attributes(html, after_name, has_src);
    if (body == std::string_view::npos) break;
    // A script that never closes runs to the end of the page.
    const std::size_t end = std::min(find_ci(html, body, "</script"), html.size());
    if (!has_src && end > body) out.emplace_back(html.substr(body, end - body));
    pos = end;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> compress_verified(std::span<const std::uint8_t> bytes, int quality) {
  // The encoder writes an empty input with the smallest window; this is the same empty
  // stream with the table's 22-bit window in its header.
  if (bytes.empty()) return std::vector<std::uint8_t>{0x3b};
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) return std::nullopt;
  std::vector<std::uint8_t> stream(size);
  if (!BrotliEncoderCompress(quality, BROTLI_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                             stream.data())) {
    return std::nullopt;
  }
  stream.resize(size);
  const auto back = brotli_decompress(stream, bytes.size());
  if (!back || !std::equal(back->begin(), back->end(), bytes.begin(), bytes.end())) return std::nullopt;
  return stream;
}

std::optional<GeneratedTable> generate_table(const fs::path& folder, int quality, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium did not start";
    return std::nullopt;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder; build the web UI first";
    return std::nullopt;
  }
  std::vector<fs::path> paths;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) paths.push_back(it->path());
  }
  if (ec) {
    error = "cannot list " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }

  GeneratedTable table;
  for (const auto& path : paths) {
    const auto bytes = read_file(path);
    if (!bytes) {
      error = "cannot read " + path.string();
      return std::nullopt;
    }
    GeneratedFile file;
    file.key = "/" + path.lexically_relative(folder).generic_string();
    file.size = bytes->size();
    auto stream = compress_verified(*bytes, quality);
    if (!stream) {
      error = file.key + " does not come back whole from its brotli stream";
      return std::nullopt;
    }
    file.brotli = std::move(*stream);
    const std::string extension = path.extension().string();
    if (extension == ".js" || extension == ".mjs") table.script_hashes.push_back(script_hash(*bytes));
    if (extension == ".html") {
      std::vector<std::string> hashes;
      const std::string_view html(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      for (const auto& script : inline_scripts(html)) {
        hashes.push_back(script_hash({reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}));
      }
      table.page_hashes.emplace_back(file.key, std::move(hashes));
    }
    table.files.push_back(std::move(file));
  }
  std::sort(table.files.begin(), table.files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  std::sort(table.script_hashes.begin(), table.script_hashes.end());
  std::sort(table.page_hashes.begin(), table.page_hashes.end());
  return table;
}

std::string emit_source(const GeneratedTable& table) {
  std::ostringstream out;
  out << "// Generated from the built web UI. Do not edit.\n"
         "#include \"manifest/embedded_assets.hpp\"\n\n"
         "namespace manifest {\nnamespace {\n\n";
  for (std::size_t i = 0; i < table.files.size(); ++i) {
    const auto& file = table.files[i];
    out << "// " << cpp_string(file.key) << ": " << file.size << " bytes, " << file.brotli.size() << " stored\n"
        << "const std::uint8_t FILE_" << i << "[] = {\n";
    emit_bytes(out, file.brotli);
    out << "};\n\n";
  }
  out << "const EmbeddedAsset FILES[] = {\n";
  for (std::size_t i = 0; i < table.files.size(); ++i) {
    out << "    {" << cpp_string(table.files[i].key) << ", FILE_" << i << "},\n";
  }
  if (table.files.empty()) out << "    {},\n";
  out << "};\n\nconst std::string_view SCRIPT_HASHES[] = {\n";
  for (const auto& hash : table.script_hashes) out << "    " << cpp_string(hash) << ",\n";
  if (table.script_hashes.empty()) out << "    {},\n";
  out << "};\n\n";
  for (std::size_t i = 0; i < table.page_hashes.size(); ++i) {
    out << "const std::string_view PAGE_" << i << "[] = {";
    for (const auto& hash : table.page_hashes[i].second) out << cpp_string(hash) << ", ";
    out << "{}};\n";
  }
  out << "\nconst PageHashes PAGES[] = {\n";
  for (std::size_t i = 0; i < table.page_hashes.size(); ++i) {
    out << "    {" << cpp_string(table.page_hashes[i].first) << ", {PAGE_" << i << ", "
        << table.page_hashes[i].second.size() << "}},\n";
  }
  if (table.page_hashes.empty()) out << "    {},\n";
  // The arrays hold one placeholder when empty (C++ has no empty arrays); the counts
  // below leave it out.
  out << "};\n\n}  // namespace\n\n"
         "const AssetTable& embedded_asset_table() {\n"
         "  static const AssetTable table{{FILES, "
      << table.files.size() << "}, {SCRIPT_HASHES, " << table.script_hashes.size() << "}, {PAGES, "
      << table.page_hashes.size()
      << "}};\n"
         "  return table;\n"
         "}\n\n"
         "}  // namespace manifest\n";
  return out.str();
}

}  // namespace manifest::generator
