/*
 * Decodes the embedded tray picture and checks its pixels, then feeds decode_png() inputs it must
 * refuse. tray_claiming() makes PNGs whose header lies about the size, using put_be32() for the
 * fields and crc32() to keep the header chunk valid.
 */
#include "manifest/rgba_image.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "manifest/embedded_icons.hpp"

namespace manifest {
namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // Highest byte first, as PNG stores numbers: 60000 becomes 00 00 ea 60.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The tray picture with another size written into its header (and the header's CRC
// mended), its pixel data unchanged.
std::vector<std::uint8_t> tray_claiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bytes(tray_icon_png().begin(), tray_icon_png().end());
  put_be32(bytes, 16, width);
  put_be32(bytes, 20, height);
  // With a stale CRC a decoder could refuse the file for that alone, and the size checks would go
  // untested.
  put_be32(bytes, 29, crc32(bytes.data() + 12, 17));  // over "IHDR" and its 13 bytes
  return bytes;
}

TEST(DecodePng, TheTrayPictureIsABlackMonogramWithSoftEdges) {
  const auto png = tray_icon_png();
  // 33 bytes are the 8-byte signature and the 25-byte header chunk, so the reads at 24 and 25 stay
  // in range.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png[24], 8) << "8 bits per channel";
  EXPECT_EQ(png[25], 6) << "colour type 6, RGBA";
  const auto image = decode_png(png, 44, 44);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 44u);
  EXPECT_EQ(image->height, 44u);
  ASSERT_EQ(image->rgba.size(), 44u * 44u * 4u);
  std::size_t opaque = 0, soft = 0;
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    const auto alpha = image->rgba[i + 3];
    // The colour of a fully transparent pixel is not seen, so it may be anything.
    if (alpha == 0) continue;
    EXPECT_EQ(image->rgba[i] | image->rgba[i + 1] | image->rgba[i + 2], 0) << "pixel " << i / 4 << " is not black";
    (alpha == 255 ? opaque : soft)++;
  }
  EXPECT_GT(opaque, 100u);
  EXPECT_GT(soft, 20u);
  EXPECT_EQ(image->rgba[3], 0) << "the corner is transparent";
}

TEST(DecodePng, RefusesWhatIsLargerThanTheLimitsOrNoPicture) {
  const auto png = tray_icon_png();
  // The picture is 44 x 44 and the limits are inclusive; each side is tried one too small.
  EXPECT_FALSE(decode_png(png, 43, 44));
  EXPECT_FALSE(decode_png(png, 44, 43));
  EXPECT_TRUE(decode_png(png, 1024, 1024));
  // A header claiming 60000 x 60000 (14 GB of pixels) is refused from the header alone.
  EXPECT_FALSE(decode_png(tray_claiming(60000, 60000), 1024, 1024));
  EXPECT_FALSE(decode_png(tray_claiming(45, 44), 1024, 1024)) << "pixel data that does not fit the header";

  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_FALSE(decode_png(truncated, 44, 44));
  const std::vector<std::uint8_t> garbage(500, 0x42);
  EXPECT_FALSE(decode_png(garbage, 44, 44));
  EXPECT_FALSE(decode_png({}, 44, 44));
}

}  // namespace
}  // namespace manifest
