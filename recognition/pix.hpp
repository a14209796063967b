#pragma once

// Ownership of Leptonica images: one unique pointer that frees with pixDestroy.

#include <leptonica/allheaders.h>

#include <memory>

namespace plumo::recognition {

struct PixFree {
  void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

}  // namespace plumo::recognition
