/*
 * Loads, saves and binds the player's control sets, each of them one column of kActionTable.
 * ApplySelectedControlSet reads which set is selected, fills its column from the player's file or
 * else the default one, and has BindControlSet turn that column into input manager bindings.
 * Steering by mouse or joystick goes through BindAxes, which also writes direction codes back into
 * the column of gShownControlSet, so that global has to be set before binding. Binding a set
 * clears the manager first, so BindGameControls adds its fixed commands afterwards.
 */
#include "front/controlSets.h"

#include "platform/core/devFile.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "port/byteOrder.h"
#include "port/win32/keys.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

// The row order is also the record order of the control files, so moving a row changes the meaning
// of saved files. Rows below kFirstButtonRow are the ones BindAxes can fill with direction codes.
// Keys and key parameters start as zero until a file is read.
ControlAction kActionTable[kActionCount] = {
    {kCtlLeanLeft, kBindHeld, {}, {}},          {kCtlLeanRight, kBindHeld, {}, {}},
    {kCtlPitchDown, kBindHeld, {}, {}},         {kCtlPitchUp, kBindHeld, {}, {}},
    {kCtlTurnLeftOnFoot, kBindHeld, {}, {}},    {kCtlTurnRightOnFoot, kBindHeld, {}, {}},
    {kCtlRunForward, kBindHeld, {}, {}},        {kCtlFireCableLeft, kBindPressed, {}, {}},
    {kCtlFireCableRight, kBindPressed, {}, {}}, {kCtlJoinCable, kBindPressed, {}, {}},
    {kCtlAccelerate, kBindHeld, {}, {}},        {kCtlBrake, kBindHeld, {}, {}},
    {kCtlBail, kBindPressed, {}, {}},           {kCtlJump, kBindPressed, {}, {}},
    {kCtlLookLeft, kBindHeld, {}, {}},          {kCtlLookRight, kBindHeld, {}, {}},
};

// Indexed by the same row as kActionTable, so both must be reordered together.
const char* const kActionNames[kActionCount] = {
    "Lean Rocket Left",  "Lean Rocket Right",  "Pitch Rocket Down",  "Pitch Rocket Up",
    "Turn Left On Foot", "Turn Right On Foot", "Run Forward",        "Fire Cable Left",
    "Fire Cable Right",  "Join/Release Cable", "Accel/Start Engine", "Brake",
    "Bail/Dive",         "Jump On Foot",       "Look Left",          "Look Right",
};

// These codes lie above 0xff to stay apart from keyboard keys. IsKnownKeyCode refuses any code
// above 0xff that is missing here, so a new special code must be added for files holding it to
// load.
const SpecialKeyName kSpecialKeyNames[21] = {
    {0xff40, "Left Ms Btn"},  {0xff41, "Middle Ms Btn"}, {0xff42, "Right Ms Btn"},
    {0xff43, "Mouse Up"},     {0xff44, "Mouse Down"},    {0xff45, "Mouse Left"},
    {0xff46, "Mouse Right"},  {0xff50, "Joy Btn A"},     {0xff51, "Joy Btn B"},
    {0xff52, "Joy Btn C"},    {0xff53, "Joy Btn X"},     {0xff54, "Joy Btn Y"},
    {0xff55, "Joy Btn Z"},    {0xff56, "Joy Btn LS"},    {0xff57, "Joy Btn RS"},
    {0xff58, "Joy Btn Strt"}, {0xff59, "Joy Btn Sel"},   {0xfffa, "Joy Up"},
    {0xfffb, "Joy Down"},     {0xfffc, "Joy Left"},      {0xfffd, "Joy Right"},
};

// Among these are 0x72, 0x73 and 0x7B, which BindGameControls gives to fixed commands whatever the
// selected set.
const uint8_t kUnbindableKeys[33] = {
    0x13, 0x1B, 0x2F, 0x2A, 0x5B, 0x5C, 0x5D, 0x70, 0x71, 0x72, 0x73,
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x90, 0x91,
};

// The codes must stay consecutive and ascending: BindControlSet tests only the first and last, and
// subtracts the first to get the button index.
const uint16_t kJoystickButtonCodes[10] = {0xff50, 0xff51, 0xff52, 0xff53, 0xff54,
                                           0xff55, 0xff56, 0xff57, 0xff58, 0xff59};

int gSelectedControlSet = 0;
// The column that BindAxes writes to and IsInverted reads; -1 means none is shown, and BindAxes
// then leaves the table alone.
int gShownControlSet = -1;
uint32_t gInputKindMask = 0;

namespace {

constexpr const char* kControlsDirectory = "controls";
constexpr const char* kControlsExtension = "dat";
constexpr int kKeyNameSize = 16;

std::string ControlFileName(const char* baseName, int set) {
    char name[64];
    // File numbers are one higher than set numbers: set 0 of "ctrl" is "ctrl1", and set -1, the
    // stored selection, is "ctrl0".
    std::snprintf(name, sizeof name, "%s%d", baseName ? baseName : "", set + 1);
    return name;
}

// Says once per file and run that a control file was refused.
void ReportRefusedFile(const std::string& name, const char* why) {
    static std::set<std::string> reported;
    // Only the name is remembered, so a second refusal of the same file stays silent even for
    // another reason.
    if (!reported.insert(name).second) return;
    ReportError(0, "Warning", "Warning: control file \"%s.%s\" %s and is not used.\n", name.c_str(),
                kControlsExtension, why);
}

// The whole file, at most limit + 1 bytes (so a longer one shows); false when it does not open.
bool ReadWhole(const std::string& name, uint8_t* data, std::size_t limit, std::size_t* size) {
    std::FILE* file = OpenDataFile(kControlsDirectory, name.c_str(), kControlsExtension, "rb");
    if (!file) return false;
    *size = std::fread(data, 1, limit + 1, file);
    // Asked before fclose, after which the stream can no longer be used. Reaching the end early is
    // no error, so a short file still returns true and the caller judges its size.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

bool WriteWhole(const std::string& name, const uint8_t* data, std::size_t size) {
    // The data files' writes replace the file only once all of it is on disk.
    std::FILE* file = OpenDataFile(kControlsDirectory, name.c_str(), kControlsExtension, "wb");
    if (!file) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result counts because buffered bytes may fail to reach the disk only at this point.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Bindings skip a device that does not exist (a null device would unbind instead).
void BindOn(InputManager* manager, InputDevice* device, uint32_t kind, int index, uint32_t bits) {
    if (manager && device) manager->Bind(device, static_cast<int32_t>(kind), index, bits);
}

int ValidSet(int set) {
    return set >= 0 && set < kControlSetCount;
}

// The invert setting of a set: its "Pitch Rocket Up" row holds the "Up" code.
int IsInverted(const ControlAction* table, int set, uint16_t upCode) {
    // BindAxes gives the "Up" code to the pitch-up row only when inverted, and to the pitch-down
    // row otherwise, so this one cell is enough to recover the setting.
    int column = ValidSet(gShownControlSet) ? gShownControlSet : set;
    return ValidSet(column) && table[kRowPitchUp].key[column] == upCode ? 1 : 0;
}

// Binds a device's two axes to the steering rows and writes their direction codes into
// the shown set's column.
void BindAxes(InputManager* manager, InputDevice* device, int invert, int bind, int32_t lowType,
              int32_t highType, const uint16_t codes[4]) {
    // Inverting swaps only the two pitch bits. Running forward stays on the up direction either
    // way, and down has no command on foot.
    const uint32_t upBits = (invert ? kCtlPitchUp : kCtlPitchDown) | kCtlRunForward;
    const uint32_t downBits = invert ? kCtlPitchDown : kCtlPitchUp;
    const uint32_t leftBits = kCtlLeanLeft | kCtlTurnLeftOnFoot;
    const uint32_t rightBits = kCtlLeanRight | kCtlTurnRightOnFoot;
    // With bind at 0, or without a manager or device, only the codes in the table are updated.
    if (bind && manager && device) {
        manager->Bind(device, lowType, 1, upBits);
        manager->Bind(device, highType, 1, downBits);
        manager->Bind(device, lowType, 0, leftBits);
        manager->Bind(device, highType, 0, rightBits);
    }
    if (!ValidSet(gShownControlSet)) return;
    // The order matches codes: up, down, left, right. Without invert, codes[0] goes to the
    // pitch-down and run-forward bits; with invert, to pitch-up and run-forward. The result goes
    // to kActionTable itself, even when BindControlSet was handed another table.
    const uint32_t directionBits[4] = {upBits, downBits, leftBits, rightBits};
    for (int row = 0; row < kFirstButtonRow; ++row)
        for (int d = 0; d < 4; ++d)
            if (kActionTable[row].bit & directionBits[d])
                kActionTable[row].key[gShownControlSet] = codes[d];
}

} // namespace

int IsKnownKeyCode(uint16_t code) {
    // Any one-byte code passes, zero included.
    if (code <= 0xff) return 1;
    for (const SpecialKeyName& s : kSpecialKeyNames)
        if (s.code == code) return 1;
    return 0;
}

int ParseControlSet(const uint8_t* data, std::size_t size, uint16_t* keys, uint32_t* keyParams) {
    if (!data || size != static_cast<std::size_t>(kControlFileSize)) return 0;
    // Parsing into local arrays leaves the caller's keys and parameters untouched when a later
    // record is refused.
    uint16_t parsedKeys[kActionCount];
    uint32_t parsedParams[kActionCount];
    for (int row = 0; row < kActionCount; ++row) {
        // A record holds the key code in its first two bytes and the key parameter in the next
        // four, both little-endian.
        const uint8_t* record = data + row * kControlRecordSize;
        parsedKeys[row] = port::ReadLe16(record);
        parsedParams[row] = port::ReadLe32(record + 2);
        if (!IsKnownKeyCode(parsedKeys[row])) return 0;
    }
    std::memcpy(keys, parsedKeys, sizeof parsedKeys);
    std::memcpy(keyParams, parsedParams, sizeof parsedParams);
    return 1;
}

// The inverse of ParseControlSet, without its key check. The caller provides room for kActionCount
// records of kControlRecordSize bytes.
void FormatControlSet(const uint16_t* keys, const uint32_t* keyParams, uint8_t* out) {
    for (int row = 0; row < kActionCount; ++row) {
        uint8_t* record = out + row * kControlRecordSize;
        port::WriteLe16(record, keys[row]);
        port::WriteLe32(record + 2, keyParams[row]);
    }
}

int ReadControlFile(int set, const char* baseName, ControlAction* table) {
    // Set -1 means the stored selection rather than a column, so only then may table be null.
    if (!baseName || (set != -1 && !ValidSet(set)) || (set != -1 && !table)) return 0;
    std::string name = ControlFileName(baseName, set);
    // The spare byte is where ReadWhole puts the first byte of an overlong file, which is how the
    // size check notices it.
    uint8_t data[kControlFileSize + 1];
    std::size_t size = 0;
    if (set == -1) {
        if (!ReadWhole(name, data, 4, &size)) return 0;
        if (size != 4) {
            ReportRefusedFile(name, size < 4 ? "is too short" : "is too long");
            return 0;
        }
        int32_t value = static_cast<int32_t>(port::ReadLe32(data));
        // A number outside the sets, such as -1, selects set 0, and the read still counts as
        // successful.
        gSelectedControlSet = ValidSet(value) ? value : 0;
        return 1;
    }
    // A file that cannot be opened or read fails without a warning, unlike one that is refused for
    // its content.
    if (!ReadWhole(name, data, kControlFileSize, &size)) return 0;
    uint16_t keys[kActionCount];
    uint32_t params[kActionCount];
    if (!ParseControlSet(data, size, keys, params)) {
        // ParseControlSet gives no reason, so it is worked out from the size: if that is exact, an
        // unknown key code was the cause.
        ReportRefusedFile(name, size < static_cast<std::size_t>(kControlFileSize) ? "is too short"
                                : size > static_cast<std::size_t>(kControlFileSize)
                                    ? "is too long"
                                    : "holds unknown keys");
        return 0;
    }
    // The column is changed only once the whole file has been accepted.
    for (int row = 0; row < kActionCount; ++row) {
        table[row].key[set] = keys[row];
        table[row].keyParam[set] = params[row];
    }
    return 1;
}

int WriteControlFile(int set, const char* baseName, const ControlAction* table) {
    if (!baseName || (set != -1 && (!ValidSet(set) || !table))) return 0;
    std::string name = ControlFileName(baseName, set);
    if (set == -1) {
        // The selection is stored as four little-endian bytes, the exact size ReadControlFile
        // demands for set -1.
        uint8_t data[4];
        port::WriteLe32(data, static_cast<uint32_t>(gSelectedControlSet));
        return WriteWhole(name, data, sizeof data) ? 1 : 0;
    }
    uint16_t keys[kActionCount];
    uint32_t params[kActionCount];
    for (int row = 0; row < kActionCount; ++row) {
        keys[row] = table[row].key[set];
        params[row] = table[row].keyParam[set];
    }
    uint8_t data[kControlFileSize];
    FormatControlSet(keys, params, data);
    return WriteWhole(name, data, sizeof data) ? 1 : 0;
}

int ApplySelectedControlSet() {
    // If this read fails, the selection already in gSelectedControlSet stands, hence the range
    // check after it.
    ReadControlFile(-1, "ctrl", kActionTable);
    if (!ValidSet(gSelectedControlSet)) gSelectedControlSet = 0;
    // Must come before BindControlSet, which takes the invert setting from this column and writes
    // the axis codes into it.
    gShownControlSet = gSelectedControlSet;
    // For set 1 this tries "ctrl2", then "ctrldef2". If both fail, the keys already in the table
    // are bound.
    if (!ReadControlFile(gSelectedControlSet, "ctrl", kActionTable))
        ReadControlFile(gSelectedControlSet, "ctrldef", kActionTable);
    BindControlSet(gSelectedControlSet, kActionTable);
    // The force feedback object exists only while the joystick set is selected; reapplying that
    // set keeps the present one.
    if (gSelectedControlSet == kControlSetJoystick) {
        if (!gForceFeedback) gForceFeedback = ForceFeedback::Create();
    } else if (gForceFeedback) {
        delete gForceFeedback;
        gForceFeedback = nullptr;
    }
    return 1;
}

void BindControlSet(int set, ControlAction* table) {
    InputManager* m = gInputManager;
    if (!m || !table) return;
    // Clearing comes before the range check, so an invalid set leaves nothing bound.
    m->ClearBindings();
    if (!ValidSet(set)) return;
    if (set == kControlSetKeyboard) {
        for (int row = 0; row < kActionCount; ++row)
            BindOn(m, gKeyboard, table[row].kind, table[row].key[set], table[row].bit);
        return;
    }
    if (set == kControlSetGamepad || set == kControlSetJoystick) {
        // Rescans only when no joystick is known. If there is still none, the function returns
        // with no bindings, keyboard ones included.
        if (gJoystickCount == 0) RescanJoysticks();
        if (gJoystickCount == 0) return;
        BindJoystickAxes(m, IsInverted(table, set, kKeyJoyUp), 1);
        for (int row = kFirstButtonRow; row < kActionCount; ++row) {
            uint16_t code = table[row].key[set];
            // Code 0xff53 becomes button 3. Codes outside the button range are bound as keyboard
            // keys, so a joystick set can mix both.
            if (code >= kJoystickButtonCodes[0] && code <= kJoystickButtonCodes[9])
                BindOn(m, gJoysticks[0], table[row].kind, code - kJoystickButtonCodes[0],
                       table[row].bit);
            else
                BindOn(m, gKeyboard, table[row].kind, code, table[row].bit);
        }
        return;
    }
    // Any remaining valid set is a mouse set, and without a mouse none of its rows are bound.
    if (!gMouse) return;
    BindMouseAxes(m, IsInverted(table, set, kKeyMouseUp), 1);
    for (int row = kFirstButtonRow; row < kActionCount; ++row) {
        uint16_t code = table[row].key[set];
        // The device numbers its buttons left 0, right 1, middle 2, which differs from the order
        // of the key codes.
        if (code == kKeyLeftMouseButton)
            BindOn(m, gMouse, table[row].kind, 0, table[row].bit);
        else if (code == kKeyMiddleMouseButton)
            BindOn(m, gMouse, table[row].kind, 2, table[row].bit);
        else if (code == kKeyRightMouseButton)
            BindOn(m, gMouse, table[row].kind, 1, table[row].bit);
        else
            BindOn(m, gKeyboard, table[row].kind, code, table[row].bit);
    }
}

void BindMouseAxes(InputManager* manager, int invert, int bind) {
    static const uint16_t kCodes[4] = {kKeyMouseUp, kKeyMouseDown, kKeyMouseLeft, kKeyMouseRight};
    BindAxes(manager, gMouse, invert, bind, kBindAxisTowardLow, kBindAxisTowardHigh, kCodes);
    // A call that only rewrites the direction codes does not capture the mouse.
    if (bind) SetMouseCapture(1);
}

void BindJoystickAxes(InputManager* manager, int invert, int bind) {
    static const uint16_t kCodes[4] = {kKeyJoyUp, kKeyJoyDown, kKeyJoyLeft, kKeyJoyRight};
    // Without a joystick, BindAxes skips the bindings but still writes the direction codes into
    // the shown column.
    InputDevice* stick = gJoystickCount > 0 ? gJoysticks[0] : nullptr;
    BindAxes(manager, stick, invert, bind, kBindAxisLow, kBindAxisHigh, kCodes);
}

void BindGameControls() {
    // Has to come first, because it clears the manager's bindings and would drop the ones added
    // below.
    ApplySelectedControlSet();
    InputManager* m = gInputManager;
    BindOn(m, gKeyboard, kBindPressed, 0x7B, kCtlSaveReplay);
    BindOn(m, gKeyboard, kBindPressed, 0x72, kCtlNextRider);
    BindOn(m, gKeyboard, kBindPressed, 0x73, kCtlReplay);
    // Depends only on a joystick being present, so these two buttons work with the keyboard and
    // mouse sets too.
    if (gJoystickCount > 0) {
        BindOn(m, gJoysticks[0], kBindPressed, 9, kCtlPauseMenu);
        BindOn(m, gJoysticks[0], kBindPressed, 8, kCtlTogglePause);
    }
}

char* GetControlKeyName(char* buffer, int set, int row, const ControlAction* table) {
    if (!buffer) return buffer;
    // Callers get an empty string, not old contents, for a bad set, row or table. The buffer needs
    // room for kKeyNameSize bytes.
    buffer[0] = '\0';
    if (!table || !ValidSet(set) || row < 0 || row >= kActionCount) return buffer;
    uint16_t code = table[row].key[set];
    for (const SpecialKeyName& s : kSpecialKeyNames) {
        if (s.code == code) {
            std::snprintf(buffer, kKeyNameSize, "%s", s.name);
            return buffer;
        }
    }
    // Keyboard keys are named from the saved key parameter, not the key code, since GetKeyNameText
    // expects the lParam of a key message.
    port::win32::GetKeyNameText(static_cast<port::win32::LONG>(table[row].keyParam[set]), buffer,
                                kKeyNameSize);
    return buffer;
}

void DetectInputKinds() {
    // Bits are only added here, so a device that has gone keeps its bit. A keyboard and two
    // joysticks give 0x3 | 0x8 | 0x10 = 0x1B.
    if (gKeyboard) gInputKindMask |= 0x3;
    if (gMouse) gInputKindMask |= 0x4;
    if (gJoystickCount >= 1) gInputKindMask |= 0x8;
    if (gJoystickCount >= 2) gInputKindMask |= 0x10;
}

void BindAnyInput(InputManager* manager) {
    if (!manager) return;
    // Everything bound below reports the same bit, 0x1, so the reader learns that something was
    // pressed but not what. That bit is also kCtlFireCableLeft, so the game's bindings must not
    // remain beside these.
    manager->ClearBindings();
    // The keyboard first: with a mouse and two joysticks the manager's three device slots
    // would otherwise leave the keyboard out.
    static const int kKeys[] = {0x71, 0x51, 0x0D, 0x20, 0x1B, 0x2F, 0x72, 0x73};
    if (gInputKindMask & 0x3)
        for (int key : kKeys) BindOn(manager, gKeyboard, kBindPressed, key, 0x1);
    if ((gInputKindMask & 0x4) && gMouse)
        for (int b = 0; b < gMouse->buttonCount; ++b) BindOn(manager, gMouse, kBindPressed, b, 0x1);
    // Bit 0x8 is enough for all joysticks, because the loop runs to gJoystickCount.
    if (gInputKindMask & 0x8)
        for (int j = 0; j < gJoystickCount; ++j)
            for (int b = 0; b < gJoysticks[j]->buttonCount; ++b)
                BindOn(manager, gJoysticks[j], kBindPressed, b, 0x1);
}
