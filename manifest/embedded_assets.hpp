#pragma once
// The table of the built web UI, generated from dist/ at build time.
#include "manifest/asset_table.hpp"

namespace manifest {

const AssetTable& embedded_asset_table();

}  // namespace manifest
