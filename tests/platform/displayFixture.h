// A 640 x 480 paletted DirectDraw display on a stand-in desktop of a chosen depth, as gDisplay.
#pragma once

#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/palettedDisplay.h"
#include "port/ddraw/ddraw.h"
#include "port/image/pngFile.h"
#include "port/win32/messageBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

inline port::win32::LRESULT TestWindowProc(port::win32::HWND, port::win32::UINT,
                                           port::win32::WPARAM, port::win32::LPARAM) {
    return 0;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        port::ddraw::ResetDriverConfig();
        port::win32::ResetShownBoxes();
    }
    void TearDown() override {
        gDisplay = nullptr;
        display.reset();
        port::ddraw::ResetDriverConfig();
        port::ddraw::ApplyDriverConfig();
        EXPECT_EQ(port::ddraw::LiveObjectCount(), 0);
    }
    // Builds the display as start-up does: windowed, desktop depth.
    PalettedDisplay* Make(int desktopDepth, bool fullScreen = false) {
        port::ddraw::GetDriverConfig().desktopDepth = desktopDepth;
        port::ddraw::ApplyDriverConfig();
        display = std::make_unique<PalettedDisplay>(nullptr, TestWindowProc, "Tarnwick", nullptr,
                                                    640, 480, 0xFFFFFFFFu, 0, 0);
        gDisplay = display.get();
        if (fullScreen) display->SetFullScreen(1);
        return display.get();
    }
    // What the window shows after the pass of the message pump that ends this frame.
    static port::image::RgbImage Shown() {
        port::ddraw::PresentIfChanged();
        port::image::RgbImage image;
        port::ddraw::GetLastPresented(&image.rgb, &image.width, &image.height);
        return image;
    }
    std::unique_ptr<PalettedDisplay> display;
};

} // namespace testsupport
