#include "screenHarness.h"

#include "front/controlSets.h"
#include "front/screens/appState.h"
#include "front/screens/controlsScreen.h"
#include "front/screens/fontRef.h"
#include "front/screens/frontEndClock.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/menuScreen.h"
#include "front/sounder.h"
#include "platform/core/devFile.h"
#include "platform/core/settings.h"
#include "platform/display/palettedDisplay.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "port/ddraw/ddraw.h"
#include "port/win32/accelerators.h"
#include "port/win32/gdi.h"
#include "port/win32/inputScript.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"
#include "port/win32/window.h"
#include "port/winmm/joystick.h"
#include "port/winmm/joystickScript.h"
#include "port/winmm/time.h"
#include "support/golden.h"
#include "world/gameCommands.h"
#include "world/matchServices.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace harness {

namespace fs = std::filesystem;

namespace {

// The window stand-in feeds scripted keys and mouse events only to a program that was started
// with an input script; this one is named (empty) before main, so that each case can load its
// own script later.
const bool kScriptNamed = [] {
    // The last argument 0 leaves a script name that is already in the environment as it is.
    setenv("VESKER_INPUT_SCRIPT", "/dev/null", 0);
    return true;
}();

// The game's window procedure, but the window's close (the harness's last scripted event)
// ends the running screen instead of the program.
port::win32::LRESULT HarnessWindowProc(port::win32::HWND window, port::win32::UINT message,
                                       port::win32::WPARAM wParam, port::win32::LPARAM lParam) {
    // WM_CLOSE is answered here and does not reach MainWindowProc; the posted command is what lets
    // a screen's Run come to an end.
    if (message == port::win32::WM_CLOSE) {
        PostScreenCommand(kStoppedByHarness);
        return 0;
    }
    return MainWindowProc(window, message, wParam, lParam);
}

// The two accelerators of the game's table that the front end answers: Esc and F1.
const port::win32::ACCEL kFrontEndAccelerators[] = {
    {port::win32::FVIRTKEY, 0x1B, kCommandEscape},
    {port::win32::FVIRTKEY, 0x70, kCommandHelp},
};

// Trees of one build's generator share this prefix.
std::string TreePrefix(const std::string& program) {
    // The closing dash matters to RemoveEarlierTrees: without it a hash of 12 would also match
    // trees whose hash starts with 123.
    return "vesker-harness-tree-" + std::to_string(std::hash<std::string>{}(program)) + "-";
}

// The generator's size and time: a rebuilt generator writes a new tree.
std::string ProgramStamp(const std::string& program) {
    // Gives for example "5000-77" for 5000 bytes and a time of 77 ticks. An empty result means the
    // file could not be examined; FrontEndTree then neither reuses a tree nor removes earlier
    // ones.
    std::error_code ec;
    const auto size = fs::file_size(program, ec);
    const auto time = fs::last_write_time(program, ec).time_since_epoch().count();
    if (ec) return {};
    return std::to_string(size) + "-" + std::to_string(time);
}

// Trees of earlier builds of the same generator go when a new one is published.
void RemoveEarlierTrees(const fs::path& final, const std::string& prefix) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(final.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // Work directories are passed over because another test process may still be filling one.
        if (name.rfind(prefix, 0) == 0 && name.find(".work-") == std::string::npos &&
            entry.path() != final)
            fs::remove_all(entry.path(), ec);
    }
}

bool RunGenerator(const std::string& writer, const std::string& dir) {
    // The quotes keep writer names with a space, such as "front pictures", in one argument. Normal
    // output is dropped, while errors still reach the test's log.
    const std::string command = "'" + std::string(VESKER_MKDATA_PATH) + "' --only '" + writer +
                                "' '" + dir + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// Pictures and fonts are shared with the tree; what the screens write is copied.
void MakeCaseRoot(const std::string& tree, const std::string& root) {
    std::error_code ec;
    fs::create_directories(fs::path(root) / "data", ec);
    // These two are links into the shared tree, so a write below them would change the data of all
    // other cases.
    for (const char* name : {"select", "fonts"})
        fs::create_directory_symlink(fs::path(tree) / "data" / name, fs::path(root) / "data" / name,
                                     ec);
    // Real copies, which a screen may overwrite without touching the tree.
    for (const char* name : {"controls", "levels/info"}) {
        fs::create_directories(fs::path(root) / name, ec);
        fs::copy(fs::path(tree) / name, fs::path(root) / name, fs::copy_options::recursive, ec);
    }
}

// The game time an input takes: its slot, room for a blink, a slide or a transition after it.
int Length(const Input& in) {
    // Both passes in Run add this up, so it decides when the next input begins. A wait of 250
    // takes 250 ms, a key held for 500 takes 1100, a stick held for 400 takes 1000, and a plain
    // key, click or stick tap takes 600. A negative hold counts as 0.
    constexpr int kSlotMs = 600;
    if (in.kind == Input::kWait) return in.value;
    if (in.kind == Input::kKeyHeld || (in.kind == Input::kStick && in.x > 0))
        return std::max(in.kind == Input::kStick ? in.x : in.value, 0) + kSlotMs;
    return kSlotMs;
}

// Joystick axis positions of the stand-in.
constexpr int kAxisLow = 0;
constexpr int kAxisHigh = 65535;
// Half of the full travel, rounded down; Run sends the axis back here to end a push.
constexpr int kAxisCentre = 32767;

} // namespace

Input Key(const char* name) {
    return Input{Input::kKey, name};
}
Input KeyHeld(const char* name, int ms) {
    return Input{Input::kKeyHeld, name, ms};
}
// Just the id is kept; Run looks up the position once the screen has been entered.
Input Click(int hotSpotId) {
    return Input{Input::kClick, {}, hotSpotId};
}
Input RightClick(int hotSpotId) {
    Input in = Click(hotSpotId);
    in.right = true;
    return in;
}
Input RightClickAt(int x, int y) {
    Input in = ClickAt(x, y);
    in.right = true;
    return in;
}
Input ClickAt(int x, int y) {
    return Input{Input::kClickAt, {}, 0, x, y};
}
// For this kind x and y are offsets from the hot spot's top left corner, not positions on the
// screen.
Input ClickIn(int hotSpotId, int dx, int dy) {
    return Input{Input::kClickIn, {}, hotSpotId, dx, dy};
}
Input MoveOnto(int hotSpotId) {
    return Input{Input::kMoveOnto, {}, hotSpotId};
}
Input MoveTo(int x, int y) {
    return Input{Input::kMoveTo, {}, 0, x, y};
}
// Stick inputs use the fields in their own way: value is the axis (0 for left and right, 1 for up
// and down), x is the hold time in ms with 0 for a short tap, and the sign of y is the direction.
Input StickLeft() {
    return Input{Input::kStick, {}, 0, 0, -1};
}
Input StickRight() {
    return Input{Input::kStick, {}, 0, 0, 1};
}
Input StickUp() {
    return Input{Input::kStick, {}, 1, 0, -1};
}
Input StickDown() {
    return Input{Input::kStick, {}, 1, 0, 1};
}
Input StickLeftHeld(int ms) {
    return Input{Input::kStick, {}, 0, ms, -1};
}
Input Button(int button) {
    return Input{Input::kButton, {}, button};
}
Input Wait(int ms) {
    return Input{Input::kWait, {}, ms};
}

// Built at most once per process and shared between processes through the temp directory. The data
// is written to a private work directory and then renamed, so that other tests do not see a
// half-written tree under the final name.
const std::string& FrontEndTree() {
    static const std::string tree = [] {
        const std::string stamp = ProgramStamp(VESKER_MKDATA_PATH);
        const std::string prefix = TreePrefix(VESKER_MKDATA_PATH);
        const fs::path final = fs::temp_directory_path() / (prefix + stamp);
        std::error_code ec;
        // The marker file is written after the generators have run; a tree without it is not
        // reused.
        if (!stamp.empty() && fs::exists(final / "complete", ec)) return final.string();
        // The random suffix keeps test processes that build at the same time out of each other's
        // directory.
        const std::string work = final.string() + ".work-" + std::to_string(std::random_device{}());
        fs::remove_all(work, ec);
        fs::create_directories(work, ec);
        for (const char* writer : {"fonts", "front pictures", "front movies", "controls", "levels"})
            EXPECT_TRUE(RunGenerator(writer, work)) << "the data generator's " << writer;
        std::ofstream(fs::path(work) / "complete") << "1\n";
        if (!stamp.empty()) RemoveEarlierTrees(final, prefix);
        fs::rename(work, final, ec);
        if (ec) fs::remove_all(work, ec); // another test published it first
        return final.string();
    }();
    return tree;
}

// Finds the pixel nearest the target's centre at which the list itself answers with the target,
// since another hot spot may win at the centre. Returns false, leaving x and y alone, when either
// pointer is null or no pixel qualifies. The edges are included in the search.
bool PointOnHotSpot(HotSpot* list, HotSpot* target, int* x, int* y) {
    if (!list || !target) return false;
    const int cx = (target->left + target->right) / 2, cy = (target->top + target->bottom) / 2;
    long best = LONG_MAX;
    for (int py = target->top; py <= target->bottom; ++py) {
        for (int px = target->left; px <= target->right; ++px) {
            HotSpot* found = nullptr;
            if (!list->FindAt(px, py, &found) || found != target) continue;
            // Squared distance is enough for comparing. On a tie the first pixel in scan order
            // stays: if the centre (15, 5) is covered, (15, 4) is met before (14, 5) and is kept,
            // both being at distance 1.
            const long d = long(px - cx) * (px - cx) + long(py - cy) * (py - cy);
            if (d < best) {
                best = d;
                *x = px;
                *y = py;
            }
        }
    }
    return best != LONG_MAX;
}

// Order matters here: the data root and the driver's desktop depth are set before the display is
// created, and the display before the globals that are read from it.
ScreenHarness::ScreenHarness(int desktopDepth) {
    root = testsupport::MakeTempDir("harness");
    MakeCaseRoot(FrontEndTree(), root);
    gRootDirectory = root;
    gInstallationType = 0;
    port::win32::ResetShownBoxes();
    // The first look at the queue reads the empty script named above; later loads replace it.
    port::win32::MSG message{};
    port::win32::PeekMessage(&message, nullptr, 0, 0, port::win32::PM_NOREMOVE);
    port::win32::ResetMessageQueue();
    port::winmm::ResetFakeJoysticks();
    port::winmm::ClearJoystickScript();
    port::win32::ClearInputScript();

    port::ddraw::ResetDriverConfig();
    // Set between the reset and the apply, as the reset would otherwise undo it.
    port::ddraw::GetDriverConfig().desktopDepth = desktopDepth;
    port::ddraw::ApplyDriverConfig();
    display = std::make_unique<PalettedDisplay>(nullptr, HarnessWindowProc, kProgramTitle, nullptr,
                                                640, 480, 0xFFFFFFFFu, 0, 0);
    // The harness keeps ownership through display; the global merely points at it and is cleared
    // in the destructor before the object goes.
    gDisplay = display.get();
    gMainWindow = display->GetWindow();
    gAccelerators = port::win32::CreateAcceleratorTable(
        kFrontEndAccelerators, static_cast<int>(std::size(kFrontEndAccelerators)));
    port::win32::HDC screen = port::win32::GetDC(nullptr);
    gDesktopWidth = port::win32::GetDeviceCaps(screen, port::win32::HORZRES);
    gDesktopHeight = port::win32::GetDeviceCaps(screen, port::win32::VERTRES);
    port::win32::ReleaseDC(nullptr, screen);
    gMouseButtons = port::win32::GetSystemMetrics(port::win32::SM_CMOUSEBUTTONS);

    // From here on time is the test clock's, so the timings in a script do not depend on the
    // machine's speed.
    port::winmm::SetTestClock(100000);
    port::winmm::UseTestClock(true);
    gFrontEndStepMs = 16;
    gAppActive = gWindowActive = 1;
    gColourDepthPause = 0;
    gScreenId = 0;
    gReturnScreenId = 0;
    gPostedCommand = 0;
    gPendingKey = -1;
    gInMatch = 0;
    gNetworkPlay = 0;
    gGameMode = 0;
    gRiderType = 0;
    gCycleType = 0;
    gPlayAgain = 0;
    gHelpShowing = 0;
    // The tree holds only the default control sets, so the selected set is the keyboard's.
    gSelectedControlSet = gShownControlSet = 0;
    gSelectedActionRow = 0;
    gLastJoystickButton = -1;
    gPicturesEnabled = 1;
    // Headless dialogs (the network set-up) give up at once instead of after a minute.
    if (const char* old = std::getenv("VESKER_DIALOG_TIMEOUT_MS")) dialogTimeout = old;
    // The earlier value was kept in dialogTimeout, from which the destructor restores it; an empty
    // dialogTimeout makes it remove the variable.
    setenv("VESKER_DIALOG_TIMEOUT_MS", "20", 1);
}

// Runs once per harness, from the first Run and after any stick script has been loaded, so that
// DetectInputKinds can find the stick. Later calls return at once.
void ScreenHarness::StartDevices() {
    if (devicesStarted) return;
    devicesStarted = true;
    gLastControlWord = 0;
    ResetButtonEvents();
    InitInputDevices();
    gInputManager = new InputManager();
    gInputKindMask = 0;
    DetectInputKinds();
    CreateSoundCatalogue();
    const struct {
        DisplayPalette** palette;
        int kind;
        const char* name;
    } palettes[] = {
        {&gLevelSelectPalette, 0, "levelsel"}, {&gControlsPalette, 5, "config"},
        {&gCycleSelectPalette, 0, "Cyclesel"}, {&gRiderSelectPalette, 0, "rdrsel"},
        {&gModeSelectPalette, 0, "consel2"},   {&gTitlePalette, 0, "title4bk"},
        {&gVictoryPalette, 0, "vbackgnd"},
    };
    // Needs both gDisplay and the data root from the constructor. The destructor frees the same
    // seven palettes.
    for (const auto& p : palettes)
        *p.palette = gDisplay->LoadPalette(GetFrontEndFilePath(p.kind, p.name));
    gFrontEndSession = new FrontEndSession();
    // Taken last, so boxes shown during start-up are not held against the case.
    boxesBefore = port::win32::ShownBoxCount();
}

// Whatever was made through the display, such as palettes, snapshots and fonts, is released before
// the display itself is destroyed.
ScreenHarness::~ScreenHarness() {
    for (int i = boxesBefore; i < port::win32::ShownBoxCount(); ++i) {
        const port::win32::ShownBox box = port::win32::GetShownBox(i);
        // One allowed text can be set, and a box passes if its text contains it. With none set,
        // each box shown since the devices started is a failure.
        if (allowedBox.empty() || box.text.find(allowedBox) == std::string::npos)
            ADD_FAILURE() << "a box was shown: " << box.caption << ": " << box.text;
    }
    delete gFrontEndSession;
    gFrontEndSession = nullptr;
    for (DisplayPalette** p :
         {&gLevelSelectPalette, &gControlsPalette, &gCycleSelectPalette, &gRiderSelectPalette,
          &gModeSelectPalette, &gTitlePalette, &gVictoryPalette}) {
        if (*p) gDisplay->FreePalette(*p);
        *p = nullptr;
    }
    ReleaseScreenSnapshot();
    FreePicturePaletteCache();
    gPicturesEnabled = 1;
    if (devicesStarted) {
        DestroySoundCatalogue();
        DestroyInputManager();
        ShutdownInputDevices();
    }
    FlushFontCache();
    port::win32::ClearInputScript();
    port::winmm::ClearJoystickScript();
    port::winmm::ResetFakeJoysticks();
    port::win32::ResetMessageQueue();
    port::win32::DestroyAcceleratorTable(gAccelerators);
    gAccelerators = nullptr;
    gMainWindow = nullptr;
    gDisplay = nullptr;
    display.reset();
    port::ddraw::ResetDriverConfig();
    port::ddraw::ApplyDriverConfig();
    // Counted after the display is gone, so any object still alive was left by a screen or by the
    // caches released above.
    EXPECT_EQ(port::ddraw::LiveObjectCount(), 0) << "pictures left behind";
    port::winmm::UseTestClock(false);
    gFrontEndStepMs = -1;
    gScreenId = 0;
    gReturnScreenId = 0;
    gPostedCommand = 0;
    gPendingKey = -1;
    if (dialogTimeout.empty())
        unsetenv("VESKER_DIALOG_TIMEOUT_MS");
    else
        setenv("VESKER_DIALOG_TIMEOUT_MS", dialogTimeout.c_str(), 1);
}

// Counts boxes since the devices started whose text contains the given text; case matters, and the
// caption is not looked at.
int ScreenHarness::BoxesShown(const std::string& text) const {
    int count = 0;
    for (int i = boxesBefore; i < port::win32::ShownBoxCount(); ++i)
        count += port::win32::GetShownBox(i).text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Goes through the inputs twice on the same timeline, first for the joystick's script and then for
// the window's, because the two are loaded at different moments. Returns what the screen's own Run
// returns and leaves the elapsed test-clock time in ranMs.
int ScreenHarness::Run(int id, const std::vector<Input>& inputs, bool joystick) {
    constexpr int kFirstInputMs = 300; // after the first pass has drained what was held
    constexpr int kCloseAfterMs = 1500;

    // Joystick events go to the stick's own script, which starts when the stick is plugged in.
    std::ostringstream stick;
    stick << "0 joystick attach 2 10\n";
    int t = kFirstInputMs;
    bool stickInputs = false;
    for (const Input& in : inputs) {
        stickInputs = stickInputs || in.kind == Input::kStick || in.kind == Input::kButton;
        if (in.kind == Input::kStick) {
            stick << t << " joystick axis 0 " << in.value << " "
                  << (in.y < 0 ? kAxisLow : kAxisHigh) << "\n";
            // A tap, with x at 0, returns to the centre after 150 ms; a held push returns after x
            // ms. Both fall inside the slot that Length allows.
            stick << t + (in.x > 0 ? in.x : 150) << " joystick axis 0 " << in.value << " "
                  << kAxisCentre << "\n";
        } else if (in.kind == Input::kButton) {
            stick << t << " joystick button 0 " << in.value << " down\n";
            // Held past the controls screen's 100-ms capture checks, as a player's press is.
            stick << t + 200 << " joystick button 0 " << in.value << " up\n";
        }
        t += Length(in);
    }
    // The stick's script starts when the stick is plugged in, before the devices are counted;
    // later runs of the same harness keep that stick and script.
    EXPECT_FALSE(devicesStarted && stickInputs)
        << "joystick inputs belong to a harness's first run";
    EXPECT_FALSE(stickInputs && !joystick && !devicesStarted) << "joystick inputs need the stick";
    uint32_t stickStart = port::winmm::timeGetTime();
    if (!devicesStarted && joystick) {
        const std::string path = root + "/stick.txt";
        std::ofstream(path) << stick.str();
        EXPECT_TRUE(port::winmm::LoadJoystickScript(path));
        port::winmm::JOYINFOEX info{};
        // joyGetPosEx requires the structure's size to be filled in before the call.
        info.dwSize = sizeof info;
        // Read right before the first query of the stick, so that the offset computed below counts
        // from the start of its script.
        stickStart = port::winmm::timeGetTime();
        port::winmm::joyGetPosEx(0, &info);
    }
    StartDevices();

    gScreenId = id;
    gPostedCommand = 0;
    // Created after StartDevices, so the palettes, session and input devices exist when the screen
    // is entered.
    AppState* state = CreateScreen(id);
    gCurrentScreen = state;
    state->Enter();
    InvalidateMainWindow();

    // Keys and mouse events go to the window's script, which starts at the first pass of Run.
    auto* menu = dynamic_cast<MenuScreen*>(state);
    std::ostringstream script;
    // Parks the pointer in the top right corner of the 640 by 480 picture before any input.
    script << "0 mouse move 639 0\n";
    // It starts at the first pass of Run: its times are moved so that both scripts agree.
    const int late = static_cast<int>(port::winmm::timeGetTime() - stickStart);
    // If 120 ms have passed since the stick's start, the first input is written at 180 here, which
    // is the same moment as 300 in the stick's script. A delay beyond 300 ms gives 0 instead of a
    // negative time.
    t = kFirstInputMs > late ? kFirstInputMs - late : 0;
    for (const Input& in : inputs) {
        int x = in.x, y = in.y;
        bool placed = in.kind == Input::kClickAt || in.kind == Input::kMoveTo;
        if (in.kind == Input::kClick || in.kind == Input::kMoveOnto) {
            // Hot spots are looked up before the screen runs, so a click goes to where the spot
            // was on entry, even if the layout changes later.
            HotSpot* target = menu && menu->hotSpots ? menu->hotSpots->FindById(in.value) : nullptr;
            placed = PointOnHotSpot(menu ? menu->hotSpots : nullptr, target, &x, &y);
            EXPECT_TRUE(placed) << "screen " << id << " shows no hot spot " << in.value;
        } else if (in.kind == Input::kClickIn) {
            HotSpot* target = menu && menu->hotSpots ? menu->hotSpots->FindById(in.value) : nullptr;
            placed = target != nullptr;
            EXPECT_TRUE(placed) << "screen " << id << " shows no hot spot " << in.value;
            if (target) {
                x = target->left + in.x;
                y = target->top + in.y;
            }
        }
        if (in.kind == Input::kKey) {
            script << t << " key down " << in.key << "\n" << t + 50 << " key up " << in.key << "\n";
        } else if (in.kind == Input::kKeyHeld) {
            script << t << " key down " << in.key << "\n";
            // Imitates keyboard repeat, 250 ms after the press and then every 33 ms, ending before
            // the release: a key held for 300 ms repeats at 250 and 283.
            for (int r = 250; r < in.value; r += 33)
                script << t + r << " key repeat " << in.key << "\n";
            script << t + in.value << " key up " << in.key << "\n";
        } else if (placed) {
            // Scripted positions are the picture's pixels, as the window hands them over.
            const std::string at = std::to_string(x) + " " + std::to_string(y);
            script << t << " mouse move " << at << "\n";
            // The pointer arrives 40 ms ahead of the press, and the button is held for 50 ms.
            // Plain moves stop at the arrival.
            if (in.kind != Input::kMoveOnto && in.kind != Input::kMoveTo) {
                const char* button = in.right ? " 3 " : " 1 ";
                script << t + 40 << " mouse down" << button << at << "\n";
                script << t + 90 << " mouse up" << button << at << "\n";
            }
        }
        // Stick, button and wait inputs write nothing above but still take up their time, which
        // keeps both scripts in step.
        t += Length(in);
    }
    // Ends a screen that has not finished by itself. With a single key press and no delay, t is
    // 300 + 600 = 900 and the close comes at 2400.
    script << t + kCloseAfterMs << " close\n";
    const std::string path = root + "/script.txt";
    std::ofstream(path) << script.str();
    EXPECT_TRUE(port::win32::LoadInputScript(path));

    const uint32_t runStart = port::winmm::timeGetTime();
    const int result = state->Run();
    ranMs = port::winmm::timeGetTime() - runStart;
    // Leave is called again until it returns 0, and the screen is deleted only after that.
    while (state->Leave(0) != 0) {
    }
    delete state;
    gCurrentScreen = nullptr;
    // Drops events the screen did not get to, so they cannot reach a later run.
    port::win32::ClearInputScript();
    return result;
}

} // namespace harness
