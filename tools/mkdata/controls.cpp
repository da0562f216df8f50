// The four default control sets "controls\ctrldef1.dat" to "ctrldef4.dat": keyboard,
// gamepad, joystick and mouse. Keyboard keys carry the key parameter that the window's key
// messages give for them, so the controls screen names every key.
#include "controls.h"
#include "writer.h"

#include "front/controlSets.h"
#include "port/win32/file.h"
#include "port/win32/keyboard.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace mkdata {
namespace {

// A row's binding: a key by its scancode name, or a special code (name null).
struct DefaultKey {
    const char* keyName;
    uint16_t code;
};

constexpr DefaultKey Named(const char* name) {
    return {name, 0};
}
constexpr DefaultKey Code(uint16_t code) {
    return {nullptr, code};
}

// Steering rows of the axis sets, not inverted ("Pitch Rocket Up" holds the "Down" code).
#define AXIS_ROWS(left, right, up, down)                                                           \
    Code(left), Code(right), Code(up), Code(down), Code(left), Code(right), Code(up)

const DefaultKey kDefaults[kControlSetCount][kActionCount] = {
    // Keyboard: arrows ride and walk, letters work the cables. No Ctrl: with it held the
    // letters would be the window's accelerators.
    {Named("Left"), Named("Right"), Named("Up"), Named("Down"), Named("Left"), Named("Right"),
     Named("Up"), Named("A"), Named("D"), Named("S"), Named("W"), Named("X"), Named("Space"),
     Named("Left Shift"), Named("Q"), Named("E")},
    // Gamepad: shoulders fire the cables, face buttons for the rest.
    {AXIS_ROWS(kKeyJoyLeft, kKeyJoyRight, kKeyJoyUp, kKeyJoyDown), Code(0xff56), Code(0xff57),
     Code(0xff54), Code(0xff50), Code(0xff51), Code(0xff53), Code(0xff52), Named("Q"), Named("E")},
    // Joystick: trigger and thumb buttons fire the cables.
    {AXIS_ROWS(kKeyJoyLeft, kKeyJoyRight, kKeyJoyUp, kKeyJoyDown), Code(0xff50), Code(0xff51),
     Code(0xff52), Code(0xff53), Code(0xff54), Code(0xff55), Code(0xff56), Named("Q"), Named("E")},
    // Mouse: the buttons fire and join the cables, letters for the rest.
    {AXIS_ROWS(kKeyMouseLeft, kKeyMouseRight, kKeyMouseUp, kKeyMouseDown),
     Code(kKeyLeftMouseButton), Code(kKeyRightMouseButton), Code(kKeyMiddleMouseButton), Named("W"),
     Named("S"), Named("Space"), Named("Left Shift"), Named("Q"), Named("E")},
};

#undef AXIS_ROWS

} // namespace

bool DefaultControlKey(int set, int row, uint16_t* key, uint32_t* param) {
    if (set < 0 || set >= kControlSetCount || row < 0 || row >= kActionCount) return false;
    const DefaultKey& k = kDefaults[set][row];
    if (!k.keyName) {
        *key = k.code;
        *param = k.code;
        return true;
    }
    port::win32::WPARAM vk = 0;
    port::win32::LPARAM lparam = 0;
    if (!port::win32::KeyDownMessageOf(k.keyName, false, &vk, &lparam) || vk == 0 || vk > 0xff)
        return false;
    *key = static_cast<uint16_t>(vk);
    *param = static_cast<uint32_t>(lparam);
    return true;
}

namespace {

bool WriteControls(const std::string& dataDir, std::string* error) {
    std::filesystem::path dir = std::filesystem::path(dataDir) / "controls";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    for (int set = 0; set < kControlSetCount; ++set) {
        uint16_t keys[kActionCount];
        uint32_t params[kActionCount];
        for (int row = 0; row < kActionCount; ++row) {
            if (!DefaultControlKey(set, row, &keys[row], &params[row])) {
                *error =
                    std::string("no key message for key \"") + kDefaults[set][row].keyName + "\"";
                return false;
            }
        }
        uint8_t data[kControlFileSize];
        FormatControlSet(keys, params, data);
        std::string path = (dir / ("ctrldef" + std::to_string(set + 1) + ".dat")).string();
        std::FILE* file = port::win32::OpenFile(path.c_str(), "wb");
        bool ok = file && std::fwrite(data, 1, sizeof data, file) == sizeof data;
        if (file) ok = std::fclose(file) == 0 && ok;
        if (!ok) {
            *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

const MkdataWriter kControlsWriter("controls", WriteControls);

} // namespace
} // namespace mkdata
