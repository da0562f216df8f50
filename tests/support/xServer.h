// A real X server for desktop tests: Xvfb on a display of its own (with a window manager when
// asked), real pointer and key events sent to it with xdotool, and pictures of its screen.
// A test that needs one skips when no X server can start on the machine.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer(); // stops the window manager and the server

    // Starts Xvfb with one screen of width x height at 24 bits, and openbox on it when
    // windowManager is set. False, with the reason in *why, when either cannot start.
    bool Start(int width, int height, bool windowManager, std::string* why);

    // ":N", the display the server answers on.
    const std::string& Display() const { return display_; }

    // Runs xdotool on this display with the arguments; true when it exited with 0. What it
    // printed goes to *output when one is given.
    bool Tool(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    // Waits until a window whose name holds name is mapped; its id, or empty at the time-out.
    std::string WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) const;

    // Where a window's inside lies on the screen and its size; false when xdotool could not
    // tell.
    bool WindowGeometry(const std::string& window, int* x, int* y, int* width, int* height) const;

    // The pointer's position on the screen; false when xdotool could not tell.
    bool PointerPosition(int* x, int* y) const;

    // Saves the whole screen as a PNG; false when it could not.
    bool Screenshot(const std::string& pngPath) const;

    // The environment for a program on this desktop: this process's environment without its
    // VESKER_ settings, the headless switch and the dummy video driver, with DISPLAY set,
    // then the given "NAME=value" settings.
    std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& settings) const;

private:
    bool Run(const std::string& program, const std::vector<std::string>& arguments,
             std::string* output) const;

    std::string display_;
    int serverPid_ = -1;
    int windowManagerPid_ = -1;
};

} // namespace testsupport
