// The game view's layout and frame: crop presets and render resolution applied to the
// active view, and which raster each display kind presents on, seen on a recording display.
#include "front/view/gameView.h"

#include "front/view/viewCamera.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/scene3D.h"
#include "platform/shell/main.h"
#include "port/rwl/rwl.h"
#include "port/win32/atomicFile.h"
#include "support/golden.h"
#include "support/savedGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The log shared by both recording classes. Its entries, such as "copy draw>front", keep the order
// of the calls, so a whole frame can be compared with one list of strings.
std::vector<std::string> gCalls;

// Logs fills, copies, stretches and device context requests under its own name and moves no
// pixels. A test therefore checks which surfaces a frame touches and in what order, not what it
// looks like.
class RecordingPixmap : public Pixmap {
public:
    explicit RecordingPixmap(std::string name, int w = 640, int h = 480) : name_(std::move(name)) {
        width = w;
        height = h;
        valid = 1;
    }
    void FillRect(uint32_t, int, int, int, int) override { gCalls.push_back("fill " + name_); }
    // The cast is unchecked, so every target handed to a copy or stretch must itself be a
    // RecordingPixmap.
    void CopyTo(Pixmap* target, int, int, int, int, int, int) override {
        gCalls.push_back("copy " + name_ + ">" + static_cast<RecordingPixmap*>(target)->name_);
    }
    void StretchTo(Pixmap* target, int, int, int, int, int, int, int, int) override {
        gCalls.push_back("stretch " + name_ + ">" + static_cast<RecordingPixmap*>(target)->name_);
    }
    port::win32::HDC GetDC() override {
        gCalls.push_back("dc " + name_);
        return nullptr;
    }
    uint8_t* Lock() override { return memory.data(); }
    // One byte per pixel for 640 x 480 whatever size the constructor was given: the 640 x 66 band
    // uses only the start of it. An off-screen view's raster is laid directly over this memory, so
    // it must not be resized while that raster exists.
    std::vector<uint8_t> memory = std::vector<uint8_t>(640 * 480);

private:
    std::string name_;
};

class RecordingDisplay : public DisplayDevice {
public:
    RecordingDisplay(int bits, int displayKind) {
        width = 640;
        height = 480;
        depth = bits;
        kind = displayKind;
    }
    // The display's own address serves as its window handle, giving a distinct non-null value that
    // a test can rebuild with the same cast.
    port::win32::HWND GetWindow() override { return reinterpret_cast<port::win32::HWND>(this); }
    Pixmap* GetDrawRaster() override { return &draw; }
    Pixmap* GetFrontRaster() override { return &front; }
    int Flip() override {
        gCalls.push_back("flip");
        return 1;
    }
    uint32_t MakeColor(int, int, int) override { return 7; }
    int SetFullScreen(int on) override {
        full = on;
        return 1;
    }
    int IsFullScreen() override { return full; }
    RecordingPixmap draw{"draw"}, front{"front"};
    int full = 0;
};

class GameViewTest : public ::testing::Test {
protected:
    // The device format is set and the library opened before the scene is made; TearDown closes
    // the library last, after the view and scene are gone.
    void SetUp() override {
        port::rwl::SetDeviceFormat(16, 6);
        port::rwl::RwlOpenLibrary("MSWindows", 0);
        scene = new Scene3D;
        gViewCropPreset = 0;
        gRenderResolution = 0;
        gClientWidth = 640;
        gClientHeight = 395;
        gHudHeight = 85;
        // Deliberately different from the preset of 0, so a test can tell whether the stored
        // setting was written or only the preset changed.
        gCropping = 3;
        gAppActive = 1;
    }
    void TearDown() override {
        gActiveView = nullptr;
        delete view;
        delete scene;
        gDisplay = nullptr;
        gViewCropPreset = 0;
        gRenderResolution = 0;
        port::rwl::RwlCloseLibrary();
    }
    // May be called again within a test: it replaces the display and the view, and leaves the new
    // view active. With offScreen the view draws into an 8-bit raster over the "view" pixmap's
    // memory, with a stride of 640; otherwise it gets neither raster nor pixmap.
    void Use(int bits, int displayKind, bool offScreen) {
        display = std::make_unique<RecordingDisplay>(bits, displayKind);
        gDisplay = display.get();
        delete view;
        if (offScreen) {
            auto* pixmap = new RecordingPixmap("view");
            port::rwl::RwlRaster* raster =
                port::rwl::RwlCreateRasterOnMemory(640, 480, 640, pixmap->memory.data());
            view = new ViewCamera(scene, 640, 480, raster, pixmap);
        } else {
            view = new ViewCamera(scene, 640, 480, nullptr, nullptr);
        }
        gActiveView = view;
    }
    Scene3D* scene = nullptr;
    ViewCamera* view = nullptr;
    std::unique_ptr<RecordingDisplay> display;
};

} // namespace

TEST_F(GameViewTest, CropPresetsCentreTheViewAndKeepTheSetting) {
    Use(16, kDisplayDirectDraw, false);
    SetViewCrop(2);
    EXPECT_EQ(gViewScreenRect.width, 447); // 640 x 0.7 in single precision
    // The half width is cut to an integer before it is taken from the centre: 447 / 2 gives 223,
    // so x is 97.
    EXPECT_EQ(gViewScreenRect.x, 320 - 223);
    EXPECT_EQ(gViewWidth, 447);
    EXPECT_EQ(gCropping, 3); // SetViewCrop never stores the setting
    // Presets run from 0 to 6. A number outside that range is ignored, not clamped, so preset 2
    // stays.
    SetViewCrop(7);
    SetViewCrop(-1);
    EXPECT_EQ(gViewCropPreset, 2);
    SetHalfRenderResolution();
    // Half resolution halves the rendered width, 447 to 223, while the output width keeps the
    // cropped size.
    EXPECT_EQ(gViewWidth, 223);
    EXPECT_EQ(view->outputWidth, 447);
    RaiseRenderResolution();
    EXPECT_EQ(gRenderResolution, 0);
    RaiseRenderResolution();
    EXPECT_EQ(gRenderResolution, 0);
    SetViewCrop(6);
    ShrinkView(); // at the smallest: nothing changes, the setting neither
    EXPECT_EQ(gViewCropPreset, 6);
    EXPECT_EQ(gCropping, 3);
    // Unlike SetViewCrop, a step that really changes the preset also stores it: 6 becomes 5 in
    // both variables.
    GrowView();
    EXPECT_EQ(gViewCropPreset, 5);
    EXPECT_EQ(gCropping, 5);
    SetViewCrop(0);
    GrowView(); // at the whole view: nothing changes
    EXPECT_EQ(gViewCropPreset, 0);
    EXPECT_EQ(gCropping, 5);
    // The accelerated display always shows the whole view at full resolution.
    Use(16, kDisplayAccelerated, false);
    SetViewCrop(4);
    LowerRenderResolution();
    EXPECT_EQ(gViewCropPreset, 0);
    EXPECT_EQ(gRenderResolution, 0);
    EXPECT_EQ(gViewScreenRect.width, 640);
}

TEST_F(GameViewTest, EachDisplayPresentsOnItsRaster) {
    // Each row gives the display, the view and the surface calls expected from one frame. At 8
    // bits the off-screen view is copied at full resolution and stretched at half; only the
    // uncropped half-resolution frame also passes through the band.
    const struct {
        int bits, kind;
        bool offScreen;
        int preset, resolution;
        std::vector<std::string> calls;
    } cases[] = {
        {16, kDisplayDirectDraw, false, 0, 0, {"dc draw", "copy draw>front"}},
        {16, kDisplayDirectDraw, false, 2, 0, {"dc draw", "copy draw>front"}},
        {8, kDisplayDirectDraw, true, 0, 0, {"copy view>front"}},
        {8,
         kDisplayDirectDraw,
         true,
         0,
         1,
         {"stretch view>band", "copy band>front", "stretch view>front"}},
        {8, kDisplayDirectDraw, true, 2, 0, {"copy view>front"}},
        {8, kDisplayDirectDraw, true, 2, 1, {"stretch view>front"}},
        {16, kDisplayAccelerated, false, 0, 0, {"flip"}},
    };
    for (const auto& c : cases) {
        Use(c.bits, c.kind, c.offScreen);
        RecordingPixmap band("band", 640, 66);
        gViewBandRaster = &band;
        gViewBandHeight = 66;
        // The globals are set directly, so ApplyViewSize has to bring the view made by Use into
        // line with them before the frame is drawn.
        gViewCropPreset = c.preset;
        gRenderResolution = c.resolution;
        ApplyViewSize();
        // Drops whatever sizing the view logged, leaving only the frame's own calls.
        gCalls.clear();
        RenderGameFrame(reinterpret_cast<port::win32::HWND>(display.get()), nullptr);
        std::vector<std::string> shown;
        for (const std::string& call : gCalls)
            if (call.rfind("fill", 0) != 0) shown.push_back(call); // the border fills aside
        EXPECT_EQ(shown, c.calls) << c.bits << " bits, preset " << c.preset << ", resolution "
                                  << c.resolution;
        // The band is local to this pass of the loop, so the global must not outlive it.
        gViewBandRaster = nullptr;
    }
}

namespace {
// The path and the counter are globals because the write hook below is a lambda without captures.
std::string gRegistryPath;
int gRegistryWrites = 0;
} // namespace

// A settings save that fails when the display switches is tried once more: the first write
// loses its temporary file before the rename, the second goes through.
TEST_F(GameViewTest, AFailedSettingsSaveIsTriedOnceMore) {
    namespace fs = std::filesystem;
    Use(16, 0, false);
    // Copied into a string at once, since the pointer from getenv may not survive the setenv
    // below.
    const std::string saved = std::getenv("VESKER_REGISTRY") ? std::getenv("VESKER_REGISTRY") : "";
    gRegistryPath = testsupport::MakeTempDir("fullscreen") + "/registry.reg";
    setenv("VESKER_REGISTRY", gRegistryPath.c_str(), 1);
    const bool wasLoaded = MarkSettingsLoaded(true);
    testsupport::SavedGlobals globals(gFullScreen);
    gRegistryWrites = 0;
    // Only the kWritten step is counted, because the test short-circuits before the increment. The
    // first such step deletes everything in the directory except the registry file, which takes
    // away the temporary file; the second raises the count to 2 and returns early.
    port::win32::SetAtomicWriteHook([](port::win32::AtomicWriteStep step) {
        if (step != port::win32::AtomicWriteStep::kWritten || ++gRegistryWrites != 1) return;
        for (const auto& entry : fs::directory_iterator(fs::path(gRegistryPath).parent_path()))
            if (entry.path() != fs::path(gRegistryPath)) fs::remove(entry.path());
    });
    // Starting from windowed makes the call below a real change, which is what triggers a save.
    gFullScreen = 0;
    EXPECT_EQ(SetFullScreen(1, 1), 1);
    port::win32::SetAtomicWriteHook(nullptr);
    EXPECT_EQ(gRegistryWrites, 2);
    // Starts at 0 so that the 1 expected below can only come from the stored value.
    uint32_t stored = 0;
    EXPECT_TRUE(ReadRegistryDword(kGameSettingsKey, "Full screen", &stored));
    EXPECT_EQ(stored, 1u);
    // Switching to the state it is in saves nothing.
    EXPECT_EQ(SetFullScreen(1, 1), 0);
    EXPECT_EQ(gRegistryWrites, 2);
    MarkSettingsLoaded(wasLoaded);
    setenv("VESKER_REGISTRY", saved.c_str(), 1);
}
