// The interface's production build, embedded at build time (generated source).
#pragma once

#include "desktop/assets.hpp"

namespace plumo::app {
const desktop::AssetTable& embedded_assets();
}
