// Control sets: what every bit of the control word means, the sixteen assignable rider
// actions with one key or button per control set, the control files and the bindings of
// the selected set and of the fixed commands.
#pragma once

#include "front/controlBits.h"
#include "match/frontServices.h"

#include <cstddef>
#include <cstdint>

class InputManager;

enum ControlSet : int {
    kControlSetKeyboard = 0,
    kControlSetGamepad = 1,
    kControlSetJoystick = 2,
    kControlSetMouse = 3,
};
inline constexpr int kControlSetCount = 4;
inline constexpr int kActionCount = 16;

// Rows of the action table.
enum ActionRow : int {
    kRowLeanLeft = 0,
    kRowLeanRight = 1,
    kRowPitchDown = 2,
    kRowPitchUp = 3,
    kRowTurnLeftOnFoot = 4,
    kRowTurnRightOnFoot = 5,
    kRowRunForward = 6,
    kRowFireCableLeft = 7,
    kRowFireCableRight = 8,
    kRowJoinCable = 9,
    kRowAccelerate = 10,
    kRowBrake = 11,
    kRowBail = 12,
    kRowJump = 13,
    kRowLookLeft = 14,
    kRowLookRight = 15,
};
// Rows 0 to 6 steer; in the gamepad, joystick and mouse sets the device's axes drive them.
inline constexpr int kFirstButtonRow = 7;

// Key codes beyond the virtual keys 1 to 255.
inline constexpr uint16_t kKeyLeftMouseButton = 0xff40;
inline constexpr uint16_t kKeyMiddleMouseButton = 0xff41;
inline constexpr uint16_t kKeyRightMouseButton = 0xff42;
inline constexpr uint16_t kKeyMouseUp = 0xff43;
inline constexpr uint16_t kKeyMouseDown = 0xff44;
inline constexpr uint16_t kKeyMouseLeft = 0xff45;
inline constexpr uint16_t kKeyMouseRight = 0xff46;
inline constexpr uint16_t kKeyJoyButtonA = 0xff50; // buttons 0 to 9: 0xff50 + n
inline constexpr uint16_t kKeyJoyUp = 0xfffa;
inline constexpr uint16_t kKeyJoyDown = 0xfffb;
inline constexpr uint16_t kKeyJoyLeft = 0xfffc;
inline constexpr uint16_t kKeyJoyRight = 0xfffd;

struct ControlAction {
    uint32_t bit;
    uint32_t kind; // 1 held, 2 pressed
    uint16_t key[kControlSetCount];
    uint32_t keyParam[kControlSetCount]; // only for naming the key
};

struct SpecialKeyName {
    uint16_t code;
    const char* name;
};

extern ControlAction kActionTable[kActionCount];
extern const char* const kActionNames[kActionCount];
extern const SpecialKeyName kSpecialKeyNames[21];
extern const uint8_t kUnbindableKeys[33];
extern const uint16_t kJoystickButtonCodes[10];

// The set bound in play (0 at start).
extern int gSelectedControlSet;
// The set shown by the controls screen; -1 until the first apply.
extern int gShownControlSet;
// 0x1 | 0x2 keyboard, 0x4 mouse, 0x8 a joystick, 0x10 two or more.
extern uint32_t gInputKindMask;

// A control set file: 16 records of a 16-bit key and a 32-bit key parameter.
inline constexpr int kControlRecordSize = 6;
inline constexpr int kControlFileSize = kActionCount * kControlRecordSize;

int ApplySelectedControlSet();
void BindControlSet(int set, ControlAction* table);
void BindMouseAxes(InputManager* manager, int invert, int bind);
void BindJoystickAxes(InputManager* manager, int invert, int bind);
// Set -1 reads or writes the selected set; 0 to 3 that set's column. 1 on success; 0 when
// the file cannot be opened, or (reading) is not a well-formed file, which changes nothing.
int ReadControlFile(int set, const char* baseName, ControlAction* table);
int WriteControlFile(int set, const char* baseName, const ControlAction* table);
// The display name of a row's key (buffer of at least 16 characters).
char* GetControlKeyName(char* buffer, int set, int row, const ControlAction* table);
void DetectInputKinds();
void BindAnyInput(InputManager* manager);

// A control file's contents: 1 and the column when the 96 bytes hold known key codes.
int ParseControlSet(const uint8_t* data, std::size_t size, uint16_t* keys, uint32_t* keyParams);
// The 96 bytes of a column.
void FormatControlSet(const uint16_t* keys, const uint32_t* keyParams, uint8_t* out);
// 1 for 0 (unassigned), a virtual key 1 to 255 and the named special codes.
int IsKnownKeyCode(uint16_t code);
