// One cache of DejaVu faces serves the window text and the generated pictures.
#include "port/image/dejavuFaces.h"
#include "port/image/textImage.h"

#include <gtest/gtest.h>

namespace img = port::image;

TEST(DejaVuFaces, OneFacePerStyleAndSizeSharedByBothUsers) {
    TTF_Font* sans = img::OpenDejaVuFace(img::DejaVuFace::kSans, 20);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(img::OpenDejaVuFace(img::DejaVuFace::kSans, 20), sans);
    EXPECT_NE(img::OpenDejaVuFace(img::DejaVuFace::kSansBold, 20), sans);
    EXPECT_NE(img::OpenDejaVuFace(img::DejaVuFace::kMono, 20), sans);
    EXPECT_EQ(img::OpenDejaVuFace(img::DejaVuFace::kSans, 0), nullptr);
    // The picture text uses the cached face and leaves it open for the next user.
    img::TextMask first, second;
    ASSERT_TRUE(img::RenderTextMask("VESKER", 20, false, &first));
    ASSERT_TRUE(img::RenderTextMask("VESKER", 20, false, &second));
    EXPECT_EQ(first.coverage, second.coverage);
    EXPECT_GT(first.width, first.height);
}
