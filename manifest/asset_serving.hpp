#pragma once
// Answers the web view's requests to the page's own origin from the embedded files.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manifest/asset_table.hpp"

namespace manifest {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  // "Content-Type" is among them too: the page reads a response's type from its headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// The path a request asks for: everything from the first "?" or "#" dropped, then one
// trailing "/", escapes decoded ("%" without two hex digits stays as written), the
// leading "/" dropped; an empty path becomes "index.html".
std::string request_path(std::string_view request);

// A path as a table key: "/" and its components joined by "/" (empty components
// dropped, "." and ".." kept as written, so they match nothing), no "/" at the end.
std::string path_to_key(std::string_view path);

std::string request_path_to_key(std::string_view request);

// A file of the table by its key, decoded whole, or nothing.
using AssetLoader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view key)>;

// The answer to one request: the file, else the path + ".html", + "/index.html", else
// the page; 500 only when even the page is missing. `request` is the address's path
// with any query and fragment, escapes intact. Files come from `load`, by default
// decoded from `table` there and then.
AssetResponse serve_asset(const AssetTable& table, std::string_view configured_csp, std::string_view page_origin,
                          std::string_view request, const AssetLoader& load = {});

// The type a file is served with: from its content's signature, else from the extension
// of its key.
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> bytes);

}  // namespace manifest
