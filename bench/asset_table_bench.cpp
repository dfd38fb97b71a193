// Serving from the embedded table: what one request costs, and what the table weighs
// against the files it holds.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "manifest/app_manifest.hpp"
#include "manifest/asset_serving.hpp"
#include "manifest/embedded_assets.hpp"

namespace {

// Each iteration covers the whole path from request to response, decompression included: no loader
// is passed, so serve_asset decodes the file from the table every time.
void serve(benchmark::State& state, std::string path) {
  const auto& table = manifest::embedded_asset_table();
  const auto& policy = manifest::production_content_security_policy();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = manifest::serve_asset(table, policy, "app://localhost", path);
    // Counts decoded body bytes, so the reported throughput is that of the files as the page
    // receives them, not of the stored streams.
    bytes += response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Compares stored brotli sizes, not decoded ones; on a tie the first in table order stays. With no
// script in the table the path is empty, which serve_asset answers as index.html.
std::string largest_script() {
  const auto& table = manifest::embedded_asset_table();
  std::string path;
  std::size_t size = 0;
  for (const auto& file : table.files) {
    if (file.path.ends_with(".js") && file.brotli.size() > size) {
      size = file.brotli.size();
      path = std::string(file.path);
    }
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const auto& table = manifest::embedded_asset_table();
  std::size_t stored = 0, raw = 0;
  for (const auto& file : table.files) {
    stored += file.brotli.size();
    raw += manifest::load_asset(table, file.path)->size();
  }
  std::printf("table: %zu files, %zu bytes stored for %zu bytes of files (%.1f %%)\n", table.files.size(), stored, raw,
              100.0 * static_cast<double>(stored) / static_cast<double>(raw));
  benchmark::RegisterBenchmark("serve /", serve, std::string("/"));
  // The query is cut off first; if no file has the route's name, this measures all four lookups,
  // ending at /index.html.
  benchmark::RegisterBenchmark("serve a route", serve, std::string("/chat/42?message=7"));
  benchmark::RegisterBenchmark("serve the main script", serve, largest_script());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
}
