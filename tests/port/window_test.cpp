/*
 * Feeds injected keys, text, mouse, window, display and script events into the port's window layer
 * and checks the messages that come out. Tests on the GameWindow fixture get a fresh window whose
 * procedure appends what it receives to one global list; Pump carries queued messages through
 * translation and dispatch into that list, and Seen picks them out by message number. Where the
 * queue itself is the subject, a test peeks it directly. The queue, the window classes, the driver
 * configuration and the script outlive a single test, so tests clear what they changed.
 */
#include "port/ddraw/ddraw.h"
#include "port/win32/accelerators.h"
#include "port/win32/eventInjection.h"
#include "port/win32/inputScript.h"
#include "port/win32/keys.h"
#include "port/win32/messages.h"
#include "port/win32/systemWindow.h"
#include "port/win32/window.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace port::win32;

namespace {

// Filled by RecordingProc in order of arrival. It is global because a window procedure is a plain
// function with no access to the fixture.
std::vector<MSG> gSeen;

// Returns 0 without calling the default handling, so a WM_CLOSE is recorded but doesn't destroy
// the window; TearDown does that.
LRESULT RecordingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    gSeen.push_back(m);
    // Answers the paint request in the usual way, so the window doesn't stay marked as needing
    // paint.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
    }
    return 0;
}

// Gives each test its own window, an empty queue and a list that begins with the messages of that
// window's creation.
class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A class outlives its windows and a second registration under the same name fails, so it
        // is done once for the whole process.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEX wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = "Test Window Class";
            ASSERT_NE(RegisterClassEx(&wc), 0);
            registered = true;
        }
        // Both are emptied before the window is made: clearing the list afterwards would lose the
        // WM_CREATE that one test counts.
        ResetMessageQueue();
        gSeen.clear();
        // The class is named here in lower case though it was registered with capitals, so
        // creation works only if class names are matched without regard to case.
        window_ =
            CreateWindowEx(0, "test window class", "Tarnwick", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        // The queue is reset after the window is gone, so messages left by its destruction don't
        // reach the next test.
        DestroyWindow(window_);
        ResetMessageQueue();
    }

    // Pumps every pending message through translation and dispatch.
    void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Translation comes before dispatch, because it is what makes WM_CHAR out of a
            // key-down.
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Returns copies in order of arrival, which stay valid when the list is cleared or grows.
    std::vector<MSG> Seen(UINT message) const {
        std::vector<MSG> out;
        for (const MSG& m : gSeen)
            if (m.message == message) out.push_back(m);
        return out;
    }

    HWND window_ = nullptr;
};

} // namespace

TEST_F(GameWindow, ClientAreaIsExactlyTheRequestedSizeAfterTheFrameCorrection) {
    ASSERT_EQ(Seen(WM_CREATE).size(), 1u);
    // A client rectangle starts at 0,0, so right and bottom are its size. If the frame took 8 of
    // the 640, client.right is 632 and the corrected outer width is 1280 - 632 = 648, just 8 more.
    RECT client;
    GetClientRect(window_, &client);
    // As the windowed display does it: grow the outer size by what the frame took.
    SetWindowPos(window_, nullptr, 0, 0, 2 * 640 - client.right, 2 * 480 - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // The adjustment grows the rectangle outwards and can make left and top negative, so sizes are
    // compared as differences, not as corners.
    RECT outer{0, 0, 640, 480};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, 0, 0);
    RECT actual;
    GetWindowRect(window_, &actual);
    EXPECT_EQ(actual.right - actual.left, outer.right - outer.left);
    EXPECT_EQ(actual.bottom - actual.top, outer.bottom - outer.top);
}

TEST_F(GameWindow, PopupStyleIsDesktopFullScreenAndCaptionStyleReturns) {
    EXPECT_FALSE(IsWindowFullScreen(window_));
    DWORD style = static_cast<DWORD>(GetWindowLong(window_, GWL_STYLE));
    // The bits are cleared first and the wanted ones added after. WS_CAPTION contains WS_BORDER,
    // so clearing the caption takes the border with it and it has to be put back.
    DWORD full =
        (style & ~(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) |
        WS_POPUP | WS_BORDER | WS_SYSMENU;
    SetWindowLong(window_, GWL_STYLE, static_cast<LONG>(full));
    EXPECT_TRUE(IsWindowFullScreen(window_));
    // The same order on the way back: WS_BORDER is cleared with the popup bits, then returns as
    // part of WS_CAPTION.
    DWORD windowed =
        (full & ~(WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX)) |
        WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    SetWindowLong(window_, GWL_STYLE, static_cast<LONG>(windowed));
    EXPECT_FALSE(IsWindowFullScreen(window_));
}

TEST(FullScreenFit, ANotCarriedOutRequestBecomesABorderlessWindowOverTheDisplay) {
    const SystemGeometry display{0, 0, 1280, 1024};
    // Lies to the right of the first display, so its x begins where the other's 1280 columns end.
    const SystemGeometry second{1280, 0, 1920, 1080};
    struct Case {
        SystemGeometry displayAt, real;
        bool windowManager;
        long long mismatchMs;
        FullScreenFit want;
    };
    // Each row gives the display, where the window really is, whether there is a window manager,
    // how long the two have differed, and the verdict. 320,272 is a 640x480 window centred on the
    // display: (1280 - 640) / 2 and (1024 - 480) / 2. The grace time is used up at exactly
    // kFullScreenGraceMs, not one millisecond later.
    const Case cases[] = {
        // Carried out: the drawable is the display, with or without a manager.
        {display, {0, 0, 1280, 1024}, true, 0, FullScreenFit::Holds},
        {display, {0, 0, 1280, 1024}, false, 5000, FullScreenFit::Holds},
        {second, {1280, 0, 1920, 1080}, true, 0, FullScreenFit::Holds},
        // No window manager: the window stays as it was made, at once replaced.
        {display, {320, 272, 640, 480}, false, 0, FullScreenFit::MakeBorderless},
        // The right size in the wrong place, or the other display's place.
        {display, {8, 20, 1280, 1024}, false, 0, FullScreenFit::MakeBorderless},
        {second, {0, 0, 1920, 1080}, false, 0, FullScreenFit::MakeBorderless},
        // A window manager gets its moment, and no more.
        {display, {320, 272, 640, 480}, true, 0, FullScreenFit::Wait},
        {display, {320, 272, 640, 480}, true, kFullScreenGraceMs - 1, FullScreenFit::Wait},
        {display, {320, 272, 640, 480}, true, kFullScreenGraceMs, FullScreenFit::MakeBorderless},
        {display, {0, 0, 1280, 1000}, true, 60000, FullScreenFit::MakeBorderless},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgeFullScreen(c.displayAt, c.real, c.windowManager, c.mismatchMs), c.want)
            << c.real.x << "," << c.real.y << " " << c.real.width << "x" << c.real.height
            << " manager " << c.windowManager << " after " << c.mismatchMs << " ms";
    }
}

TEST_F(GameWindow, KeyParametersCarryScanCodeExtendedPreviousAndTransitionBits) {
    // One scan code can stand for two keys: 0x4B is both the keypad 4 and the arrow, and only the
    // extended bit tells them apart. NumLock changes the virtual key but not the scan code.
    struct Case {
        const char* key;
        unsigned mods;
        WPARAM vk;
        DWORD scan;
        bool extended;
        const char* name;
    } cases[] = {
        {"Keypad 4", 0, VK_LEFT, 0x4B, false, "Num 4"}, // NumLock off: arrow code, no ext
        {"Left", 0, VK_LEFT, 0x4B, true, "Left"},       // the separate arrow key
        {"Keypad 4", kInjectNumLock, VK_NUMPAD0 + 4, 0x4B, false, "Num 4"},
        {"Keypad Enter", 0, VK_RETURN, 0x1C, true, "Num Enter"},
        {"A", 0, 'A', 0x1E, false, "A"},
        {"Right Ctrl", 0, VK_CONTROL, 0x1D, true, "Right Ctrl"},
        {"F5", 0, VK_F5, 0x3F, false, "F5"},
    };
    for (const Case& c : cases) {
        // The list is emptied for each key, so the counts below belong to this key alone.
        gSeen.clear();
        // A press, its automatic repeat and the release; they should give two key-downs and one
        // key-up.
        ASSERT_TRUE(InjectKey(c.key, true, false, c.mods));
        ASSERT_TRUE(InjectKey(c.key, true, true, c.mods));
        ASSERT_TRUE(InjectKey(c.key, false, false, c.mods));
        Pump();
        std::vector<MSG> downs = Seen(WM_KEYDOWN), ups = Seen(WM_KEYUP);
        ASSERT_EQ(downs.size(), 2u) << c.key;
        ASSERT_EQ(ups.size(), 1u) << c.key;
        // The parameter holds the repeat count in bits 0 to 15, the scan code in bits 16 to 23,
        // the extended bit at 24, the previous state at 30 and the transition at 31. The Left
        // arrow's first press is 0x014B0001.
        DWORD first = static_cast<DWORD>(downs[0].lParam),
              repeat = static_cast<DWORD>(downs[1].lParam), up = static_cast<DWORD>(ups[0].lParam);
        EXPECT_EQ(downs[0].wParam, c.vk) << c.key;
        // For 0x014B0001 the shift leaves 0x014B, and the mask removes the extended bit to give
        // 0x4B.
        EXPECT_EQ((first >> 16) & 0xFF, c.scan) << c.key;
        EXPECT_EQ((first & kKeyExtendedBit) != 0, c.extended) << c.key;
        EXPECT_EQ(first & 0xFFFF, 1u);
        EXPECT_EQ(first & (kKeyPreviousStateBit | kKeyTransitionBit), 0u) << c.key;
        // A repeat finds the key already down but is still a press, so only the previous-state bit
        // is set.
        EXPECT_EQ(repeat & (kKeyPreviousStateBit | kKeyTransitionBit), kKeyPreviousStateBit)
            << c.key;
        // A release finds the key down and lets it go, so both bits are set.
        EXPECT_EQ(up & (kKeyPreviousStateBit | kKeyTransitionBit),
                  kKeyPreviousStateBit | kKeyTransitionBit);
        char name[16];
        GetKeyNameText(static_cast<LONG>(first), name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
    char name[16];
    // Bit 25 asks for a name that doesn't tell left from right: the extended Ctrl, named "Right
    // Ctrl" in the table, becomes plain "Ctrl".
    GetKeyNameText(static_cast<LONG>(0x1Du << 16 | kKeyExtendedBit | 1u << 25), name, sizeof name);
    EXPECT_STREQ(name, "Ctrl");
    GetKeyNameText(static_cast<LONG>(0x36u << 16 | 1u << 25), name, sizeof name);
    EXPECT_STREQ(name, "Shift");
    // A scan code without a name gives 0 and an empty string; the buffer still held "Shift", so it
    // must have been overwritten.
    EXPECT_EQ(GetKeyNameText(static_cast<LONG>(0x7Fu << 16), name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    // "Left" and its terminator need five characters. Three letters fit beside the terminator, and
    // the returned length leaves the terminator out.
    char tiny[4];
    EXPECT_EQ(GetKeyNameText(static_cast<LONG>(0x4Bu << 16 | kKeyExtendedBit), tiny, sizeof tiny),
              3);
    EXPECT_STREQ(tiny, "Lef");
}

// The letter comes from the injected text, while Backspace yields character 8 without any. The two
// UTF-8 bytes C3 A9 join into one character: 3 * 64 + 0x29 = 0xE9.
TEST_F(GameWindow, TextOfAKeyComesOutAsCharactersWhenTranslated) {
    InjectKey("A", true);
    InjectText("a");
    InjectKey("A", false);
    InjectKey("Backspace", true);
    InjectText("\xc3\xa9"); // e acute without a key: a character of its own
    Pump();
    std::vector<MSG> chars = Seen(WM_CHAR);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(chars[1].wParam, 8u);
    EXPECT_EQ(chars[2].wParam, 0xE9u);
}

TEST_F(GameWindow, CharactersKeepTheirPlaceAmongKeysTypedInOneBatch) {
    // Text entry takes edit keys from the key-downs and letters from the characters: a
    // letter typed before an arrow must arrive before it.
    InjectKey("A", true);
    InjectText("a");
    InjectKey("A", false);
    InjectKey("Left", true);
    InjectKey("Left", false);
    InjectKey("B", true);
    InjectText("b");
    Pump();
    // Only characters and key-downs are listed. The numbers after "down" are virtual keys, so the
    // key that typed "a" shows as 65, and 37 is the left arrow.
    std::vector<std::string> order;
    for (const MSG& m : gSeen) {
        if (m.message == WM_CHAR)
            order.push_back(std::string("char ") + static_cast<char>(m.wParam));
        else if (m.message == WM_KEYDOWN)
            order.push_back("down " + std::to_string(m.wParam));
    }
    const std::vector<std::string> expected = {"down 65", "char a", "down 37", "down 66", "char b"};
    EXPECT_EQ(order, expected);
}

TEST_F(GameWindow, AcceleratorsSendCommandsForTheirModifierState) {
    // With FVIRTKEY the key field is a virtual key, so 'X' means the X key whichever letter it
    // would type.
    const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'X', 307}, {FVIRTKEY, VK_F5, 305}};
    HACCEL accel = CreateAcceleratorTable(table, 2);
    ASSERT_NE(accel, nullptr);
    InjectKey("Left Ctrl", true, false, kInjectCtrl);
    InjectKey("X", true, false, kInjectCtrl);
    InjectKey("X", false, false, kInjectCtrl);
    InjectKey("Left Ctrl", false);
    InjectKey("X", true); // no Ctrl: not the accelerator
    InjectKey("F5", true);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A message that became a command must not be dispatched as well, or the window would act
        // on the same key twice.
        if (!TranslateAccelerator(window_, accel, &m)) DispatchMessage(&m);
    }
    DestroyAcceleratorTable(accel);
    std::vector<MSG> commands = Seen(WM_COMMAND);
    // Two commands from three candidate presses: Ctrl+X and F5 match, the plain X doesn't.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 307);
    // The high word is 1 for a command from an accelerator, where a menu choice gives 0.
    EXPECT_EQ(HIWORD(commands[0].wParam), 1);
    EXPECT_EQ(LOWORD(commands[1].wParam), 305);
}

TEST_F(GameWindow, QueueOrderPaintOnceQuitLastAndWindowEvents) {
    InvalidateRect(window_, nullptr, 0);
    PostMessage(window_, WM_USER + 1, 7, 0);
    // Asked for before the injected events, yet it has to come out after them: the quit message
    // waits until the queue has nothing else.
    PostQuitMessage(3);
    InjectWindowEvent(InjectedWindowEvent::kFocusLost);
    InjectMouseButton(1, true, 10, 20);
    InjectWindowEvent(InjectedWindowEvent::kClose);
    std::vector<UINT> order;
    MSG m;
    // The messages are only taken, not dispatched, so RecordingProc never gets to validate the
    // paint request.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_LBUTTONDOWN) {
            // The position is packed into lParam, x in the low word and y in the high word.
            EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(m.lParam)), 10);
            EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(m.lParam)), 20);
            EXPECT_EQ(m.wParam & MK_LBUTTON, MK_LBUTTON);
        }
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 3u);
        }
    }
    // Events enter the queue when it is peeked, after what was posted before.
    std::vector<UINT> expected = {WM_USER + 1,    WM_ACTIVATE, WM_ACTIVATEAPP,
                                  WM_LBUTTONDOWN, WM_CLOSE,    WM_QUIT};
    // The place of the paint message isn't under test, so it is taken out before the order is
    // compared.
    order.erase(std::remove(order.begin(), order.end(), WM_PAINT), order.end());
    EXPECT_EQ(order, expected);
    // The paint request was handed out exactly once even though nobody validated it.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(GameWindow, CursorShowCountAndPosition) {
    // The show count may have been changed earlier in the process, so the checks are relative to
    // it. ShowCursor returns the new count.
    int start = GetCursorShowCount();
    EXPECT_EQ(ShowCursor(0), start - 1);
    EXPECT_EQ(ShowCursor(1), start);
    SetCursorPos(100, 50);
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
    // Injected motion is in client coordinates but GetCursorPos answers in screen coordinates, so
    // the client origin is added below. The pump is needed because events are taken in when the
    // queue is peeked.
    InjectMouseMotion(5, 6);
    Pump();
    GetCursorPos(&p);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    EXPECT_EQ(p.x, origin.x + 5);
    EXPECT_EQ(p.y, origin.y + 6);
}

// A change of the desktop's depth or size reaches the window as WM_DISPLAYCHANGE, once; the
// system's display events make the screen's size be read again.
TEST_F(GameWindow, DesktopChangesBecomeDisplayChangeMessages) {
    using namespace port::ddraw;
    // Drains the queue and keeps only the display changes. Nothing is dispatched, so an empty
    // second result shows that the message came once.
    auto displayChanges = [&] {
        std::vector<MSG> found;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_DISPLAYCHANGE) found.push_back(m);
        return found;
    };
    EXPECT_TRUE(displayChanges().empty());
    GetDriverConfig().desktopDepth = 8;
    ApplyDriverConfig();
    std::vector<MSG> seen = displayChanges();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, window_);
    // wParam carries the colour depth in bits, lParam the width in its low word and the height in
    // its high word.
    EXPECT_EQ(seen[0].wParam, 8u);
    EXPECT_EQ(LOWORD(seen[0].lParam), GetDriverConfig().desktopWidth);
    EXPECT_EQ(HIWORD(seen[0].lParam), GetDriverConfig().desktopHeight);
    EXPECT_TRUE(displayChanges().empty());
    // The screen grew; the display event tells.
    SetSystemMetric(SM_CXSCREEN, 1280);
    SetSystemMetric(SM_CYSCREEN, 1024);
    InjectDisplayEvent();
    seen = displayChanges();
    // Put back before the assertion, so a failure there doesn't leave the larger screen behind for
    // later tests.
    SetSystemMetric(SM_CXSCREEN, -1);
    SetSystemMetric(SM_CYSCREEN, -1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, 8u);
    EXPECT_EQ(LOWORD(seen[0].lParam), 1280);
    EXPECT_EQ(HIWORD(seen[0].lParam), 1024);
    // Still 1280 although the metric has been changed since: the mode keeps what was read at the
    // display event.
    EXPECT_EQ(CurrentDisplayMode().width, 1280);
    ResetDriverConfig();
}

// The default handling of the menu keys: Alt alone and F10 give SC_KEYMENU, Alt+Space gives it
// with ' ' and opens the system menu (WM_INITMENU), Alt+F4 closes.
TEST(SystemMenu, MenuKeysBecomeSystemCommandsAndAltSpaceOpensTheMenu) {
    // Static because a member function of a local class can't use the ordinary variables of the
    // enclosing function.
    static std::vector<MSG> seen;
    struct Proc {
        // Records before passing the message on, so messages that the default handling causes in
        // turn come after their cause in the list.
        static LRESULT Call(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
            MSG m{};
            m.message = message;
            m.wParam = wParam;
            m.lParam = lParam;
            seen.push_back(m);
            return DefWindowProc(w, message, wParam, lParam);
        }
    };
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc::Call;
    wc.lpszClassName = "System Menu Test";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    ResetMessageQueue();
    HWND w = CreateWindowEx(0, "System Menu Test", "", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // Injects the keys, dispatches what they produce and returns only the system commands, menu
    // openings and closes, in order.
    auto run = [&](std::initializer_list<std::pair<const char*, bool>> keys, unsigned mods) {
        seen.clear();
        for (const auto& [key, down] : keys) {
            // The Alt key's own events carry no modifier; the keys pressed while it is held do.
            // The conversion to std::string compares the text instead of the pointers.
            const unsigned m = std::string(key) == "Left Alt" ? 0 : mods;
            EXPECT_TRUE(InjectKey(key, down, false, m)) << key;
        }
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        std::vector<std::pair<UINT, WPARAM>> got;
        // Windows keeps the low four bits of a system command's wParam for itself, so they are
        // masked off and bit 0 is used here to note that lParam was a space. SC_KEYMENU, 0xF100,
        // thus becomes 0xF101 for Alt+Space and stays 0xF100 for Alt alone.
        for (const MSG& s : seen)
            if (s.message == WM_SYSCOMMAND || s.message == WM_INITMENU || s.message == WM_CLOSE)
                got.push_back({s.message, s.message == WM_SYSCOMMAND
                                              ? (s.wParam & 0xFFF0) | WPARAM(s.lParam == ' ')
                                              : s.wParam});
        return got;
    };
    // WM_INITMENU passes the opened menu in wParam, so the handle is fetched beforehand for
    // comparison.
    const WPARAM menu = reinterpret_cast<WPARAM>(GetSystemMenu(w, 0));
    ASSERT_NE(menu, 0u);
    using Seen = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(run({{"Left Alt", true}, {"Left Alt", false}}, 0),
              (Seen{{WM_SYSCOMMAND, SC_KEYMENU}}));
    EXPECT_EQ(run({{"F10", true}, {"F10", false}}, 0), (Seen{{WM_SYSCOMMAND, SC_KEYMENU}}));
    // Alt held over another key is no menu key.
    EXPECT_EQ(run({{"Left Alt", true}, {"X", true}, {"X", false}, {"Left Alt", false}}, kInjectAlt),
              Seen{});
    EXPECT_EQ(run({{"Left Alt", true}, {"Space", true}, {"Space", false}, {"Left Alt", false}},
                  kInjectAlt),
              (Seen{{WM_SYSCOMMAND, SC_KEYMENU | 1}, {WM_INITMENU, menu}}));
    seen.clear();
    // Comes last because the close command leads to WM_CLOSE, whose default handling destroys the
    // window. That is also why no DestroyWindow follows.
    EXPECT_EQ(run({{"Left Alt", true}, {"F4", true}}, kInjectAlt),
              (Seen{{WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}}));
    EXPECT_FALSE(IsWindow(w));
    ResetMessageQueue();
}

TEST(WindowIcons, PixelsOfASaneSizeMakeAnIconThatAClassCanCarry) {
    // Enough pixels for 32x32 only. A width of 300 would need 9600 of them, so that call has to be
    // refused by its size before the pixels are read.
    std::vector<DWORD> pixels(32 * 32, 0xFF00FF00u);
    EXPECT_EQ(CreateIconFromPixels(0, 32, pixels.data()), nullptr);
    EXPECT_EQ(CreateIconFromPixels(300, 32, pixels.data()), nullptr);
    EXPECT_EQ(CreateIconFromPixels(32, 32, nullptr), nullptr);
    HICON icon = CreateIconFromPixels(32, 32, pixels.data());
    ASSERT_NE(icon, nullptr);
    WNDCLASSEX wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Icon Class";
    wc.hIcon = icon;
    ASSERT_NE(RegisterClassEx(&wc), 0);
    EXPECT_EQ(RegisterClassEx(&wc), 0); // registered once
    HWND w = CreateWindowEx(0, "Icon Class", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(UnregisterClass("Icon Class", nullptr), 0); // a window still uses it
    // The window has to go first, since the class can't be removed while one of its windows
    // exists.
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(UnregisterClass("Icon Class", nullptr), 1);
    // Ties the icon to a number that LoadIcon can find; a number without an icon gives null.
    RegisterIconResource(4001, icon);
    EXPECT_EQ(LoadIcon(nullptr, 4001), icon);
    EXPECT_EQ(LoadIcon(nullptr, 4002), nullptr);
    EXPECT_EQ(DestroyIcon(icon), 1);
    EXPECT_EQ(LoadIcon(nullptr, 4001), nullptr); // a destroyed icon is no resource any more
    EXPECT_EQ(
        CreateWindowEx(0, "Icon Class", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

TEST_F(GameWindow, AnInputScriptFeedsItsEventsWhenTheyAreDue) {
    std::string path = testsupport::MakeTempDir("script") + "/input.txt";
    // The stream is a temporary, so the file is written and closed before it is loaded. The lines
    // aren't in order of time: the mouse move at 20 stands after the events at 40.
    std::ofstream(path) << "# opening\n"
                           "0 key down Left\n"
                           "40 key up Left\n"
                           "40 text hi\n"
                           "20 mouse move 30 40\n"
                           "25 joystick 0 button 3 down\n"
                           "twenty key down A\n"
                           "60 mouse down 9 1 1\n"
                           "100 mouse down 1 5 6\n"
                           "200 close\n";
    ASSERT_TRUE(LoadInputScript(path));
    EXPECT_EQ(PendingScriptedEvents(), 6); // the joystick line and two bad lines are not ours
    FeedInputScript(5000);                 // the start: the events at 0
    Pump();
    EXPECT_EQ(Seen(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(Seen(WM_MOUSEMOVE).size(), 0u);
    // 40 ms after the first call, so the move at 20 and both events at 40 are due; "hi" gives two
    // characters.
    FeedInputScript(5040);
    Pump();
    ASSERT_EQ(Seen(WM_MOUSEMOVE).size(), 1u);
    EXPECT_EQ(Seen(WM_MOUSEMOVE)[0].lParam, static_cast<LPARAM>(MAKELONG(30, 40)));
    EXPECT_EQ(Seen(WM_KEYUP).size(), 1u);
    EXPECT_EQ(Seen(WM_CHAR).size(), 2u);
    // At 300 ms the press at 100 and the close at 200 are both overdue and come in one call. The
    // recorded list isn't cleared between steps, so the counts are totals.
    FeedInputScript(5300);
    Pump();
    EXPECT_EQ(Seen(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    EXPECT_EQ(PendingScriptedEvents(), 0);
    EXPECT_FALSE(LoadInputScript(path + ".missing"));
    // The script is shared by the process, so it is cleared for the tests that follow.
    ClearInputScript();
}
