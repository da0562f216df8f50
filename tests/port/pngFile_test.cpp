#include "port/image/pngFile.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <fstream>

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
