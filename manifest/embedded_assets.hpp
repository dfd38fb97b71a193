#pragma once
// The table of the built web UI, generated from it at build time (target
// bm_embedded_assets).
#include "manifest/asset_table.hpp"

namespace manifest {

const AssetTable& embedded_asset_table();

}  // namespace manifest
