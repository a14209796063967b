#include "recognition/image_file.hpp"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <png.h>

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>
#include <cstring>
#include <memory>
#include <mutex>

namespace plumo::recognition {
namespace {

std::uint32_t big_endian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::optional<long> tiff_page_count(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopenReadFromMemory(bytes.data(), bytes.size()),
                                             &std::fclose);
  l_int32 pages = 0;
  if (!file || tiffGetCount(file.get(), &pages) != 0) return std::nullopt;
  return pages;
}

}  // namespace

void silence_leptonica() {
  static std::once_flag once;
  std::call_once(once, [] {
    setMsgSeverity(L_SEVERITY_NONE);
    leptSetStderrHandler([](const char*) {});  // messages written past the severity
  });
}

std::optional<long> gif_frame_count(std::span<const std::uint8_t> b) {
  if (b.size() < 13 || (std::memcmp(b.data(), "GIF87a", 6) && std::memcmp(b.data(), "GIF89a", 6)))
    return std::nullopt;
  auto table = [](std::uint8_t flags) -> std::size_t {
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
  };
  std::size_t p = 13 + table(b[10]);
  // Data sub-blocks: a length byte, that many bytes, until a zero length.
  auto skip_blocks = [&] {
    while (p < b.size()) {
      std::size_t n = b[p++];
      if (n == 0) return true;
      p += n;
    }
    return false;
  };
  long frames = 0;
  while (p < b.size()) {
    std::uint8_t introducer = b[p++];
    if (introducer == 0x3B) break;  // trailer
    if (introducer == 0x21) {       // extension: label, then sub-blocks
      ++p;
      if (!skip_blocks()) break;
    } else if (introducer == 0x2C) {  // image descriptor
      if (p + 9 > b.size()) break;
      ++frames;
      p += 9 + table(b[p + 8]) + 1;  // descriptor, local colour table, LZW code size
      if (!skip_blocks()) break;
    } else {
      return std::nullopt;
    }
  }
  return frames;
}

std::optional<long> png_frame_count(std::span<const std::uint8_t> b) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), signature, 8)) return std::nullopt;
  // An animation control chunk before the image data makes it an animated PNG.
  for (std::size_t p = 8; p + 8 <= b.size();) {
    std::uint32_t length = big_endian32(&b[p]);
    const std::uint8_t* type = &b[p + 4];
    if (!std::memcmp(type, "acTL", 4)) {
      if (length < 8 || p + 8 + 4 > b.size()) return std::nullopt;
      return static_cast<long>(big_endian32(&b[p + 8]));
    }
    if (!std::memcmp(type, "IDAT", 4) || !std::memcmp(type, "IEND", 4)) break;
    if (length > b.size() - p - 8) break;
    p += 12 + std::size_t(length);
  }
  return 1;
}

std::optional<ImageFile> read_image_file(std::span<const std::uint8_t> bytes) {
  silence_leptonica();
  ImageFile f;
  l_int32 bps = 0, spp = 0, colormap = 0;
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &f.format, &f.width, &f.height, &bps, &spp,
                       &colormap) != 0)
    return std::nullopt;
  std::optional<long> images = 1;
  if (L_FORMAT_IS_TIFF(f.format))
    images = tiff_page_count(bytes);
  else if (f.format == IFF_GIF)
    images = gif_frame_count(bytes);
  else if (f.format == IFF_PNG)
    images = png_frame_count(bytes);
  if (!images) return std::nullopt;
  f.images = *images;
  return f;
}

}  // namespace plumo::recognition

// Leptonica opens JPEG and PNG files with the codecs' default handlers, which
// print every warning and error of a damaged file on standard error. These two
// take the place of the codecs' own functions for the whole program (the
// executable's symbols come first) and differ only in saying nothing.
extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err) {
  using Fn = jpeg_error_mgr* (*)(jpeg_error_mgr*);
  static const Fn codec = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "jpeg_std_error"));
  codec(err);
  err->output_message = [](j_common_ptr) {};
  return err;
}

extern "C" png_structp png_create_read_struct(png_const_charp version, png_voidp error_ptr,
                                              png_error_ptr error_fn, png_error_ptr warn_fn) {
  // An error handler must not return: it ends in the reader's own jump.
  if (!error_fn) error_fn = [](png_structp png, png_const_charp) { png_longjmp(png, 1); };
  if (!warn_fn) warn_fn = [](png_structp, png_const_charp) {};
  return png_create_read_struct_2(version, error_ptr, error_fn, warn_fn, nullptr, nullptr, nullptr);
}
