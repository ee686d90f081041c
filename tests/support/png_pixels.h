// The pixels of a PNG file, for tests that look at a rendered picture: 8-bit grey, grey + alpha, RGB
// or RGBA, not interlaced (what rsvg-convert writes), composited over white into RGB.
//
//   read_png(bytes of a 900 x 720 RGBA file)  -> width 900, height 720, rgb of 900 * 720 * 3 bytes
//   read_png("not a png")                     -> error "no PNG signature"
//   pixel(x, y)                               -> {r, g, b}; a transparent pixel reads as white
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Holds what read_png makes by walking the chunks, joining and inflating the image data, undoing
// the row filters and flattening the result to three bytes a pixel. Callers test `error` first: a
// failure after the header leaves width and height set while rgb stays empty, so pixel() must not
// be called then.
struct PngImage {
  std::string error;  // empty when the file was read
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;

  // x must be 0 to width - 1 and y 0 to height - 1. With width 900, pixel(2, 1) starts at byte
  // (900 + 2) * 3 = 2706.
  std::array<int, 3> pixel(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

inline PngImage read_png(std::string_view bytes) {
  PngImage img;
  auto u32 = [&](std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
  };
  if (bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    img.error = "no PNG signature";
    return img;
  }
  int depth = 0, colour = -1, interlace = 0;
  std::string idat;
  for (std::size_t at = 8;;) {
    // A chunk has 12 bytes besides its data: length, type and CRC, four each. Once they are known
    // to be there, the next test can subtract without wrapping round, whatever length the file
    // claims.
    if (at + 12 > bytes.size()) {
      img.error = "truncated chunk";
      return img;
    }
    const std::uint32_t len = u32(at);
    if (len > bytes.size() - at - 12) {
      img.error = "truncated chunk";
      return img;
    }
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, len);
    const auto crc =
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + at + 4), len + 4);
    if (crc != u32(at + 8 + len)) {
      img.error = "bad CRC in chunk " + std::string(type);
      return img;
    }
    if (type == "IHDR" && len == 13) {
      img.width = static_cast<int>(u32(at + 8));
      img.height = static_cast<int>(u32(at + 12));
      depth = static_cast<unsigned char>(data[8]);
      colour = static_cast<unsigned char>(data[9]);
      interlace = static_cast<unsigned char>(data[12]);
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so it is inflated after they
      // are joined.
      idat += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + len;
  }
  const int channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : colour == 6 ? 4 : 0;
  // A file without a 13-byte IHDR also ends here, as depth is still 0. The limits on width and
  // height bound the buffers below.
  if (depth != 8 || channels == 0 || interlace != 0 || img.width <= 0 || img.height <= 0 ||
      img.width > 20000 || img.height > 20000) {
    img.error = "unsupported PNG (bit depth " + std::to_string(depth) + ", colour type " +
                std::to_string(colour) + ", interlace " + std::to_string(interlace) + ")";
    return img;
  }
  const std::size_t stride = static_cast<std::size_t>(img.width) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * img.height);
  uLongf raw_len = raw.size();
  // A stream that is too long fails for lack of room, one that is too short is caught by raw_len.
  // For 900 x 720 RGBA, 3601 * 720 bytes are due: a filter byte and 3600 of pixels a row.
  if (uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      raw_len != raw.size()) {
    img.error = "the image data does not inflate to its size";
    return img;
  }
  // Undo the filter of each row (none, sub, up, average, Paeth), in place.
  std::vector<std::uint8_t> px(stride * img.height);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &px[y * stride];
    const std::uint8_t* up = y > 0 ? &px[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the decoded bytes one pixel to the left, above, and above left; outside the
      // picture they count as 0.
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = (up && i >= static_cast<std::size_t>(channels)) ? up[i - channels] : 0;
      int pred = 0;
      switch (filter) {
        case 0:
          pred = 0;
          break;
        case 1:
          pred = a;
          break;
        case 2:
          pred = b;
          break;
        case 3:
          pred = (a + b) / 2;
          break;
        case 4: {
          // Paeth takes the neighbour nearest to a + b - c, ties going to a, then b. With a = 10,
          // b = 20, c = 12, p is 18, the distances are 8, 2 and 6, and b is taken.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
          break;
        }
        default:
          img.error = "bad filter type " + std::to_string(filter);
          return img;
      }
      // The sum is kept modulo 256: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(in[i] + pred);
    }
  }
  img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  for (std::size_t p = 0; p < static_cast<std::size_t>(img.width) * img.height; ++p) {
    const std::uint8_t* s = &px[p * channels];
    const int alpha = (channels == 2 || channels == 4) ? s[channels - 1] : 255;
    for (int k = 0; k < 3; ++k) {
      const int v = channels <= 2 ? s[0] : s[k];
      // + 127 rounds to the nearest: black at alpha 128 gives (255 * 127 + 127) / 255 = 127.
      img.rgb[p * 3 + k] = static_cast<std::uint8_t>((v * alpha + 255 * (255 - alpha) + 127) / 255);
    }
  }
  return img;
}

}  // namespace testing_support
