// The system window behind an SDL window as the display server has it, which may differ
// from what SDL believes (a full-screen request that no window manager carried out).
#pragma once

struct SDL_Window;

namespace port::win32 {

struct SystemGeometry {
    int x = 0, y = 0;          // top left on the screen
    int width = 0, height = 0; // size
};

// Reads the real geometry of the window's drawable; false when the display server cannot
// be asked (no X11 display, or the build has no X11 support).
bool ReadSystemGeometry(SDL_Window* window, SystemGeometry* out);
// Whether a window manager runs on the window's screen that could carry out a full-screen
// request (it may still take a moment, or refuse).
bool SystemWindowManagerRuns(SDL_Window* window);

// What to do about a full-screen window whose drawable is `real` on a display at `display`.
enum class FullScreenFit {
    Holds,          // the drawable covers the display
    Wait,           // the window manager has not carried the request out yet
    MakeBorderless, // nobody will: a borderless window over the display takes its place
};
// How long a window manager gets to carry out a full-screen request.
constexpr int kFullScreenGraceMs = 1000;
FullScreenFit JudgeFullScreen(const SystemGeometry& display, const SystemGeometry& real,
                              bool windowManager, long long mismatchMs);

} // namespace port::win32
