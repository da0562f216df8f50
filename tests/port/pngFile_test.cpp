#include "port/image/pngFile.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

using port::image::RgbImage;

TEST(PngFile, RoundTripAndRefusesDamagedFiles) {
    std::string dir = testsupport::MakeTempDir("png");
    RgbImage image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 18; ++i) image.rgb.push_back(static_cast<std::uint8_t>(i * 13));
    ASSERT_TRUE(port::image::WritePng(dir + "/a.png", image));
    RgbImage back;
    ASSERT_TRUE(port::image::ReadPng(dir + "/a.png", &back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, image.rgb);

    // Truncated copy and a non-PNG file give errors, not crashes.
    std::ifstream in(dir + "/a.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir + "/text.png") << "hello";
    std::string error;
    EXPECT_FALSE(port::image::ReadPng(dir + "/cut.png", &back, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(port::image::ReadPng(dir + "/text.png", &back, &error));
    EXPECT_FALSE(port::image::ReadPng(dir + "/missing.png", &back, &error));

    image.rgb.pop_back();
    EXPECT_FALSE(port::image::WritePng(dir + "/bad.png", image, &error));
}

// A file cut inside its pixel data fails while the rows are being read: nothing of the
// half-read picture may be left behind (the sanitizer's leak check sees it) and the
// caller's image stays as it was.
TEST(PngFile, CutInsideThePixelsIsRefusedCleanly) {
    std::string dir = testsupport::MakeTempDir("pngcut");
    RgbImage image;
    image.width = 64;
    image.height = 64;
    std::uint32_t noise = 12345;
    for (int i = 0; i < 64 * 64 * 3; ++i) {
        noise = noise * 1103515245u + 12345u;
        image.rgb.push_back(static_cast<std::uint8_t>(noise >> 24));
    }
    ASSERT_TRUE(port::image::WritePng(dir + "/noise.png", image));
    std::ifstream in(dir + "/noise.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 8000u); // noise does not compress: the cut is in the pixels
    std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);

    RgbImage kept;
    kept.width = 1;
    kept.height = 1;
    kept.rgb = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(port::image::ReadPng(dir + "/cut.png", &kept, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(kept.width, 1);
    EXPECT_EQ(kept.rgb, (std::vector<std::uint8_t>{1, 2, 3}));
}

namespace {

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
    return out;
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian(Crc32(type + data));
}

} // namespace

// A header that claims a huge picture is refused before any pixel memory is taken.
TEST(PngFile, HugePictureIsRefused) {
    std::string dir = testsupport::MakeTempDir("pnghuge");
    std::string header = BigEndian(5000) + BigEndian(5000) + std::string("\x08\x02\0\0\0", 5);
    std::string file = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                       Chunk("IDAT", "") + Chunk("IEND", "");
    std::ofstream(dir + "/huge.png", std::ios::binary) << file;
    RgbImage image;
    std::string error;
    EXPECT_FALSE(port::image::ReadPng(dir + "/huge.png", &image, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(image.rgb.empty());
}
