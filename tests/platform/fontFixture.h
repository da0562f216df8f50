// A data tree with a raster font: "data\fonts\blocks.rsf" over the glyph sheet "blocks.bmp"
// (12 rows; 'A' columns 1-5, 'B' 6-11, 'C' 12-17, and the character 0xC8 columns 18-20).
#pragma once

#include "platform/core/devFile.h"
#include "platform/display/bmpHeader.h"
#include "support/golden.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline constexpr int kSheetWidth = 21;
inline constexpr int kSheetHeight = 12;

inline void WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Makes the tree below a fresh root directory and points gRootDirectory at it.
inline std::string MakeFontTree() {
    // The game hands paths that MakePath built back to MakePath, which keeps them as they are.
    const std::string root = MakeTempDir("fonts");
    std::filesystem::create_directories(root + "/data/fonts");
    gRootDirectory = root;
    gInstallationType = 0;
    // Colour 0 is the sheet's background (its top-left pixel), 1 to 4 the glyph inks.
    std::vector<uint8_t> pixels(kSheetWidth * kSheetHeight, 0);
    auto box = [&](int x0, int x1, int y0, int y1, uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) pixels[y * kSheetWidth + x] = c;
    };
    box(1, 4, 2, 11, 1);   // A: a bar with a gap at column 5
    box(6, 10, 0, 3, 2);   // B: top block
    box(6, 7, 4, 11, 2);   //    and a stem
    box(12, 16, 8, 11, 3); // C: bottom block
    box(18, 20, 5, 6, 4);  // 0xC8: a dash
    const uint8_t colors[5 * 3] = {0, 0, 0, 255, 64, 64, 64, 255, 64, 64, 64, 255, 255, 255, 255};
    WriteBmp8((root + "/data/fonts/blocks.bmp").c_str(), kSheetWidth, kSheetHeight, pixels.data(),
              colors, 5);
    WriteText(root + "/data/fonts/blocks.rsf", "blocks.bmp\r\n\n\xC8\n1\n18\nC\n3\n12\n6\n1\n");
    return root;
}

} // namespace testsupport
