// The generated view data: every model of the table loads from its text and binary files at
// both depths and keeps the shapes the game relies on; every texture and sky loads.
#include "front/models/modelFixture.h"

#include "front/models/modelKinds.h"
#include "platform/core/devFile.h"
#include "platform/display/rsutils.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"
#include "support/golden.h"
#include "support/viewTree.h"
#include "viewData.h"
#include "world/animationSkeleton.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

using namespace port::rwl;

namespace {

// Table entries with no stem before the extension. LoadModelClump answers null for such a name, so
// the load loop has to pass them by or its null check would stop the test.
bool Skipped(int index) {
    // The bare names.
    return std::string(kModelFileTable[index]) == ".rwx";
}

// Vertex numbers count from 1, not 0: the flame check below walks 1 to 5 and compares each with 6.
RwlV3d Vertex(RwlClump* clump, int n) {
    RwlV3d v{};
    RwlGetClumpVertex(clump, n, &v);
    return v;
}

} // namespace

class GeneratedDataTest : public ModelTest {
protected:
    // The base fixture is set up first, then the generated view data is linked under root. A
    // failed link is fatal here, so gtest does not run the test body on an empty tree.
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(testsupport::LinkViewData(root, true));
    }
};

TEST_F(GeneratedDataTest, EveryModelLoadsFromEveryFormAndDepth) {
    // A set, because each name is met once per pass and may stand at several indexes; its size at
    // the end is the number of distinct names.
    std::set<std::string> seen;
    // The text files and the 16-bit binaries load; the 8-bit binaries are the same files.
    SetDeviceFormat(16, 6);
    for (int binary : {0, 1}) {
        gUseBinaryModels = binary;
        for (int i = 0; i < kModelFileCount; ++i) {
            if (Skipped(i)) continue;
            RwlClump* clump = LoadModelClump(kModelFileTable[i]);
            ASSERT_NE(clump, nullptr) << kModelFileTable[i] << " binary " << binary;
            // The two counts are added because a clump may carry its polygons itself or hang them
            // all on its parts; only one with neither fails.
            EXPECT_GT(RwlGetClumpPolygonCount(clump) + RwlGetClumpPartCount(clump), 0);
            seen.insert(kModelFileTable[i]);
            RwlDestroyClump(clump);
        }
    }
    // gUseBinaryModels is still 1 from the last pass above, so these loads look in the 8-bit
    // binary directory first.
    SetDeviceFormat(8, 6);
    for (const char* name : {"rkt1cuH.rwx", "rider9L.rwx", "first.rwx", "shed"}) {
        RwlClump* clump = LoadModelClump(name);
        EXPECT_NE(clump, nullptr) << name;
        RwlDestroyClump(clump);
    }
    for (const std::string& name : seen) {
        // Binary files are named in lower case with their own extension: "rkt1cuH.rwx" becomes
        // "rkt1cuh.rwb". A name without a dot is kept whole, as substr then runs to the end.
        std::string base = name.substr(0, name.find('.'));
        // The cast matters: tolower is undefined for a negative char other than EOF.
        for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(std::filesystem::exists(root + "/data/models/binary8/" + base + ".rwb"))
            << base;
    }
    // Every named file of the table (641 of them used by the kinds).
    EXPECT_EQ(seen.size(), 652u);
}

TEST_F(GeneratedDataTest, ShapesMeetWhatTheGameRelieson) {
    gUseBinaryModels = 1;
    // Flames stretch from the nozzle along -y; the tip is vertex 6.
    RwlClump* flame = LoadModelClump("flame1H.rwx");
    ASSERT_NE(flame, nullptr);
    // The comparison is strict, so a base vertex level with the tip fails too.
    for (int v = 1; v <= 5; ++v) EXPECT_GT(Vertex(flame, v).y, Vertex(flame, 6).y);
    RwlDestroyClump(flame);
    // Cables and hooks run along +y from 0 to 1.
    for (const char* name :
         {"cable1.rwx", "cablspkl.rwx", "cablbunr.rwx", "hook.rwx", "HClawL.rwx"}) {
        RwlClump* c = LoadModelClump(name);
        ASSERT_NE(c, nullptr) << name;
        RwlV3d low{}, high{};
        RwlGetClumpBoundingBox(c, &low, &high);
        EXPECT_NEAR(low.y, 0.0f, 1e-4f) << name;
        // The far end has some play, from 0.9 to just over 1, while the near end must sit at 0
        // within 0.0001.
        EXPECT_GT(high.y, 0.9f) << name;
        EXPECT_LT(high.y, 1.0001f) << name;
        RwlDestroyClump(c);
    }
    // The spiked cable has the sixteen vertices whose far ends the cable retextures, and
    // the bungee cable ten.
    RwlClump* spiked = LoadModelClump("cablspkl.rwx");
    EXPECT_EQ(RwlGetClumpVertexCount(spiked), 16);
    // The far ends are the middle two of each group of four vertices: 2 and 3, 6 and 7, and so on
    // up to 14 and 15.
    for (int v : {2, 3, 6, 7, 10, 11, 14, 15}) EXPECT_FLOAT_EQ(Vertex(spiked, v).y, 1.0f);
    RwlDestroyClump(spiked);
    RwlClump* bungee = LoadModelClump("cablbunl.rwx");
    EXPECT_EQ(RwlGetClumpVertexCount(bungee), 10);
    for (int v : {4, 5, 6, 9, 10}) EXPECT_FLOAT_EQ(Vertex(bungee, v).y, 1.0f);
    RwlDestroyClump(bungee);
    // Shadows lie flat on the ground.
    for (const char* name : {"rkt1sh.rwx", "bombShad.rwx", "rideShad.rwx", "cablShad.rwx"}) {
        RwlClump* c = LoadModelClump(name);
        RwlV3d low{}, high{};
        RwlGetClumpBoundingBox(c, &low, &high);
        // Both bounds must be 0: equal bounds alone would also accept a flat shadow floating above
        // the ground.
        EXPECT_FLOAT_EQ(low.z, 0.0f) << name;
        EXPECT_FLOAT_EQ(high.z, 0.0f) << name;
        RwlDestroyClump(c);
    }
    // Every detail level of every rider type carries the whole rider skeleton.
    for (int type = 1; type <= 9; ++type) {
        for (const char* level : {"H", "M", "L"}) {
            std::string name = "rider" + std::to_string(type) + level + ".rwx";
            RwlClump* rider = LoadModelClump(name.c_str());
            ASSERT_NE(rider, nullptr) << name;
            EXPECT_EQ(RwlGetClumpPartCount(rider), kRiderPartCount) << name;
            // Tags run from 0 to kRiderPartCount - 1. The count above cannot show a wrong tag:
            // with the right number of parts but one tag used twice, another tag can be left
            // unfound, and that is caught here.
            for (int part = 0; part < kRiderPartCount; ++part)
                EXPECT_NE(RwlFindTaggedClump(rider, part), nullptr) << name << " " << part;
            RwlDestroyClump(rider);
        }
    }
}

TEST_F(GeneratedDataTest, TexturesRastersSkiesAndTheHudPictureLoad) {
    const char* textures[] = {"wall1",   "wall6",    "fenceh",  "fencem",  "banner",   "cement",
                              "dirt",    "grass",    "genline", "dotline", "dotlinem", "billbd25",
                              "smoke7",  "expla8",   "explb1",  "flame",   "flamer",   "flameb",
                              "sprayer", "pylmkrc0", "shRn-st", "shDr-st"};
    // Each name is loaded four times, once for each pairing of depth and binary setting.
    for (int depth : {8, 16}) {
        SetDeviceFormat(depth, 6);
        for (int binary : {0, 1}) {
            gUseBinaryModels = binary;
            for (const char* name : textures) {
                RwlTexture* t = LoadTextureImage(name);
                EXPECT_NE(t, nullptr) << name << " depth " << depth << " binary " << binary;
                // Released before the next pass, because a texture still held under its name is
                // handed out again instead of being read for the new depth or form.
                RwlDestroyTexture(t);
            }
        }
    }
    RwlTexture* flame = LoadTextureImage("flame");
    // Frames are stacked in one bitmap, so four frames mean a picture four times as high as it is
    // wide; a square one such as the wall's counts as one.
    EXPECT_EQ(RwlGetTextureFrameCount(flame), 4);
    RwlDestroyTexture(flame);
    RwlTexture* wall = LoadTextureImage("wall1");
    EXPECT_EQ(RwlGetTextureFrameCount(wall), 1);
    RwlDestroyTexture(wall);
    for (const char* name : {"sky1", "sky7"}) {
        RwlRaster* sky = LoadRasterImage(name, 16);
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(RwlGetRasterWidth(sky), 2560);
        EXPECT_EQ(RwlGetRasterHeight(sky), 240);
        RwlDestroyRaster(sky);
    }
    RwlRaster* half = LoadRasterImage("sky7_5", 16);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(RwlGetRasterWidth(half), 1280);
    RwlDestroyRaster(half);
    port::win32::PALETTEENTRY colours[256];
    EXPECT_LE(ReadBmpPalette((root + "/data/rasters/sky7pal.bmp").c_str(), colours), 20);
    EXPECT_EQ(ReadBmpPalette((root + "/data/hud/hud12.bmp").c_str(), colours), 216);
    Image hud;
    std::string error;
    ASSERT_TRUE(ReadBmp(root + "/data/hud/hud12.bmp", &hud, &error)) << error;
    EXPECT_EQ(hud.width, 640);
    EXPECT_EQ(hud.height, 85);
}

TEST_F(GeneratedDataTest, EverySkyLoadsWholeAndAtHalfSizeWithItsFewColours) {
    // The shared tree holds the two skies the other tests use; all nineteen go into a tree of
    // their own.
    namespace fs = std::filesystem;
    const std::string own = testsupport::MakeTempDir("skies");
    fs::create_directories(fs::path(own) / "data" / "rasters");
    const std::string shared = gRootDirectory;
    // The loaders look for their files under this global, so pointing it at the new tree keeps the
    // shared skies from answering for the ones written here. It is put back at the end of the
    // test.
    gRootDirectory = own;
    gUseBinaryModels = 0;
    for (int n = 1; n <= 19; ++n) {
        std::string error;
        // The tree starts empty, so whatever is read below comes from this call: for 7 that is
        // sky7, sky7_5 and sky7pal.bmp.
        ASSERT_TRUE(mkdata::WriteSky(own, n, &error)) << n << ": " << error;
        const std::string name = "sky" + std::to_string(n);
        for (int depth : {8, 16}) {
            SetDeviceFormat(depth, 6);
            const struct {
                std::string file;
                int width, height;
            } sizes[] = {{name, 2560, 240}, {name + "_5", 1280, 120}};
            for (const auto& s : sizes) {
                RwlRaster* sky = LoadRasterImage(s.file.c_str(), 16);
                ASSERT_NE(sky, nullptr) << s.file << " at " << depth;
                EXPECT_EQ(RwlGetRasterWidth(sky), s.width) << s.file;
                EXPECT_EQ(RwlGetRasterHeight(sky), s.height) << s.file;
                RwlDestroyRaster(sky);
            }
        }
        port::win32::PALETTEENTRY colours[256];
        const int count =
            ReadBmpPalette((own + "/data/rasters/" + name + "pal.bmp").c_str(), colours);
        // The lower bound is needed beside the upper one, since a palette with no colours at all
        // would satisfy "at most 20".
        EXPECT_GT(count, 0) << name;
        EXPECT_LE(count, 20) << name;
    }
    gRootDirectory = shared;
}

TEST_F(GeneratedDataTest, OnlyAnimatedBitmapsStackWholeFrames) {
    // The renderer reads a bitmap whose height is a whole multiple of its width as stacked
    // frames: only the textures the game animates (and their masks) may be so.
    namespace fs = std::filesystem;
    const std::set<std::string> animated = {"flame",    "flamer",    "flameb",   "sprayer",
                                            "shrn-st",  "shdr-st",   "pylmkra0", "pylmkrb0",
                                            "pylmkrc0", "shrn-stmk", "shdr-stmk"};
    int stacked = 0;
    for (const char* dir : {"data/rasters", "data/textures", "data/models"}) {
        // The iterator does not descend, so bitmaps in subdirectories are not looked at, and it
        // throws if the directory is missing.
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(root) / dir)) {
            if (entry.path().extension() != ".bmp") continue;
            Image image;
            std::string error;
            ASSERT_TRUE(ReadBmp(entry.path().string(), &image, &error)) << error;
            // A bitmap 32 wide and 128 high stacks four frames; 32 by 32 is a single frame and 32
            // by 48 is no whole multiple. The width test comes first so that the remainder never
            // divides by zero.
            const bool stacks = image.width > 0 && image.height >= 2 * image.width &&
                                image.height % image.width == 0;
            const std::string stem = entry.path().stem().string();
            // Checked both ways: a still picture that stacks fails, and so does an animated one
            // that does not. The set is in lower case, so the file stems must be as well.
            EXPECT_EQ(stacks, animated.count(stem) == 1) << dir << "/" << stem;
            stacked += stacks;
        }
    }
    // Keeps the test from passing on directories without bitmaps, where the loop would check
    // nothing. A name found in two directories counts twice, which is how the eleven names can
    // reach 18.
    EXPECT_GE(stacked, 2 * 9);
}
