/*
 * Checks how control-set files are read, written and turned into device bindings, and how key
 * names are looked up. The fixture rebuilds the input globals for each test on a temporary root
 * directory with fake joysticks. A test puts raw bytes below controls/, calls the file functions
 * or a binding function, and compares the outcome with kActionTable, the selection globals and the
 * bindings stored in gInputManager. ctrl0.dat holds the selected set and ctrlN.dat the keys of set
 * N - 1, with ctrldefN.dat as its default. These globals are shared by the tests, so the order of
 * set-up and tear-down matters.
 */
#include "front/controlSets.h"
#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/shell/main.h"
#include "port/iforce/iforce.h"
#include "port/win32/keys.h"
#include "port/win32/messageBox.h"
#include "port/winmm/joystick.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace port::winmm;

namespace {

class Controls : public ::testing::Test {
protected:
    // SetUp asks for the number through this virtual method; the fixture object is complete by
    // then, so a derived class's count is used.
    virtual int Joysticks() const { return 0; }

    void SetUp() override {
        dir = testsupport::MakeTempDir("controls");
        fs::create_directories(dir + "/controls");
        savedRoot = gRootDirectory;
        gRootDirectory = dir;
        gInstallationType = 0;
        ResetFakeJoysticks();
        for (int i = 0; i < Joysticks(); ++i) AttachFakeJoystick({});
        gMouseButtons = 3;
        gDesktopWidth = 640;
        gDesktopHeight = 480;
        gKeyboardUseCount = gMouseUseCount = gJoystickUseCount = 0;
        InitInputDevices();
        // The pointer is not kept here: the tests reach the manager through gInputManager, and
        // TearDown ends it with DestroyInputManager.
        new InputManager;
        // The table is a writable global in spite of its k prefix, so keys left by an earlier test
        // are wiped from every column.
        for (ControlAction& a : kActionTable) {
            std::memset(a.key, 0, sizeof a.key);
            std::memset(a.keyParam, 0, sizeof a.keyParam);
        }
        gSelectedControlSet = 0;
        gShownControlSet = -1;
        gInputKindMask = 0;
        port::win32::ResetShownBoxes();
    }

    void TearDown() override {
        // Deleting null does nothing, so tests that never turned force feedback on take the same
        // path. Clearing the pointer keeps the next test from seeing a deleted object.
        delete gForceFeedback;
        gForceFeedback = nullptr;
        DestroyInputManager();
        ShutdownInputDevices();
        ResetFakeJoysticks();
        gRootDirectory = savedRoot;
    }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // bytes are in the file before the caller reads them back.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir + "/controls/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // A set file whose rows hold the given keys (key parameter = key x 0x10000).
    static std::vector<uint8_t> SetFile(const std::vector<uint16_t>& rowKeys) {
        // Rows without a given key stay 0 and surplus keys are dropped. {'Z'} gives row 0 the key
        // 0x5A and the parameter 0x5A0000, and leaves the other rows empty.
        uint16_t keys[kActionCount] = {};
        uint32_t params[kActionCount] = {};
        for (std::size_t r = 0; r < rowKeys.size() && r < kActionCount; ++r) {
            keys[r] = rowKeys[r];
            params[r] = static_cast<uint32_t>(rowKeys[r]) << 16;
        }
        std::vector<uint8_t> bytes(kControlFileSize);
        FormatControlSet(keys, params, bytes.data());
        return bytes;
    }

    // Lays the number out as four bytes, lowest first, whatever the machine's byte order: 7
    // becomes 07 00 00 00.
    static std::vector<uint8_t> SelectedFile(int32_t set) {
        uint32_t v = static_cast<uint32_t>(set);
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    }

    // The bits bound to one input of a device (0 when none).
    static uint32_t BitsOf(const InputDevice* device, int32_t type, int32_t index) {
        InputManager& m = *gInputManager;
        // Bits of several bindings of one input are merged, so an input bound twice is seen as the
        // union, such as kCtlPitchDown | kCtlRunForward.
        uint32_t bits = 0;
        for (int s = 0; s < InputManager::kDeviceSlots; ++s) {
            if (m.devices[s] != device) continue;
            for (const InputBinding& b : m.bindings[s])
                if (b.bits && b.type == type && b.index == index) bits |= b.bits;
        }
        return bits;
    }

    std::string dir;
    std::string savedRoot;
};

class ControlsWithJoystick : public Controls {
protected:
    int Joysticks() const override { return 1; }
};

class ControlsWithTwoJoysticks : public Controls {
protected:
    int Joysticks() const override { return 2; }
};

} // namespace

TEST_F(Controls, FilesRoundTripAndAnOutOfRangeSelectionIsTheKeyboard) {
    for (int row = 0; row < kActionCount; ++row) {
        // Row 7 carries a joystick button code and the other rows letters from 'A' on, so both
        // kinds of key pass through the file.
        kActionTable[row].key[2] = static_cast<uint16_t>(row == 7 ? kKeyJoyButtonA + 3 : 'A' + row);
        kActionTable[row].keyParam[2] = 0xC0000001u + static_cast<uint32_t>(row);
    }
    ASSERT_EQ(WriteControlFile(2, "ctrl", kActionTable), 1);
    ControlAction copy[kActionCount] = {};
    ASSERT_EQ(ReadControlFile(2, "ctrl", copy), 1);
    for (int row = 0; row < kActionCount; ++row) {
        EXPECT_EQ(copy[row].key[2], kActionTable[row].key[2]);
        EXPECT_EQ(copy[row].keyParam[2], kActionTable[row].keyParam[2]);
        EXPECT_EQ(copy[row].key[1], 0) << "other columns untouched";
    }
    EXPECT_EQ(fs::file_size(dir + "/controls/ctrl3.dat"), 96u);
    // A directory that is not empty stands where ctrl2.dat would go, so the write has to fail and
    // must leave it intact.
    fs::create_directories(dir + "/controls/ctrl2.dat/in-the-way");
    EXPECT_EQ(WriteControlFile(1, "ctrl", kActionTable), 0) << "a file that cannot be replaced";
    EXPECT_TRUE(fs::is_directory(dir + "/controls/ctrl2.dat/in-the-way"));

    gSelectedControlSet = 3;
    // Set -1 stands for the selection file. The selection is changed to 1 before reading, so the 3
    // can come only from ctrl0.dat.
    ASSERT_EQ(WriteControlFile(-1, "ctrl", kActionTable), 1);
    gSelectedControlSet = 1;
    ASSERT_EQ(ReadControlFile(-1, "ctrl", kActionTable), 1);
    EXPECT_EQ(gSelectedControlSet, 3);
    Put("ctrl0.dat", SelectedFile(7));
    ASSERT_EQ(ReadControlFile(-1, "ctrl", kActionTable), 1);
    EXPECT_EQ(gSelectedControlSet, 0);
    EXPECT_EQ(ReadControlFile(1, "ctrl", kActionTable), 0) << "no such file";
    EXPECT_EQ(port::win32::ShownBoxCount(), 0) << "a missing file is no error";
}

TEST_F(Controls, MalformedFilesAreRefusedWithAMessageAndChangeNothing) {
    std::vector<uint8_t> good = SetFile({'Z'});
    std::vector<uint8_t> garbled = good;
    garbled[6 * 5] = 0x34; // row 5 key 0x1234: no such key
    garbled[6 * 5 + 1] = 0x12;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"95 bytes", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"97 bytes",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"far too long", std::vector<uint8_t>(4096, 0)},
        {"unknown key", garbled},
    };
    // A refused file is reported once per name and run, so each run of this test uses
    // names no other test (nor an earlier repeat) has had refused.
    static int run = 0;
    const std::string base = "refused" + std::to_string(run++) + "_";
    for (const Case& c : cases) {
        // Row 0 of the garbled file is a valid 'Z'; finding 'Q' afterwards shows that no row is
        // taken over before the whole file has been accepted.
        kActionTable[0].key[0] = 'Q';
        Put(base + "1.dat", c.bytes);
        EXPECT_EQ(ReadControlFile(0, base.c_str(), kActionTable), 0) << c.what;
        EXPECT_EQ(kActionTable[0].key[0], 'Q') << c.what;
    }
    ASSERT_EQ(port::win32::ShownBoxCount(), 1) << "five refusals of one file, one message";
    EXPECT_NE(port::win32::GetShownBox(0).text.find(base + "1.dat"), std::string::npos);

    // One byte too few and one too many for the four-byte selection. The first byte, 1, would be a
    // valid set, so keeping 2 proves the refusal.
    for (const auto& bytes : {std::vector<uint8_t>{1, 0, 0}, std::vector<uint8_t>{1, 0, 0, 0, 0}}) {
        gSelectedControlSet = 2;
        Put(base + "0.dat", bytes);
        EXPECT_EQ(ReadControlFile(-1, base.c_str(), kActionTable), 0);
        EXPECT_EQ(gSelectedControlSet, 2);
    }
    ASSERT_EQ(port::win32::ShownBoxCount(), 2);
    EXPECT_NE(port::win32::GetShownBox(1).text.find(base + "0.dat"), std::string::npos);
}

TEST_F(Controls, ShortUserFileFallsBackToTheDefaultsAndTheKeyboardSetIsBound) {
    // One byte short of the 96 a set needs, so ctrldef1.dat is read in its place. No ctrl0.dat
    // exists, and the selection stays at the keyboard set.
    Put("ctrl1.dat", std::vector<uint8_t>(95, 0));
    Put("ctrldef1.dat", SetFile({port::win32::VK_LEFT, port::win32::VK_RIGHT, 0, 0, 0, 0, 0, 'A'}));
    BindGameControls();
    EXPECT_EQ(gShownControlSet, 0);
    EXPECT_EQ(kActionTable[7].key[0], 'A');
    EXPECT_EQ(BitsOf(gKeyboard, kBindHeld, port::win32::VK_LEFT), kCtlLeanLeft);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 'A'), kCtlFireCableLeft);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 0x7B), kCtlSaveReplay);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 0x72), kCtlNextRider);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 0x73), kCtlReplay);
    // Sixteen rows plus the three command keys: the count includes rows whose key is 0, as just
    // three rows of this file hold one.
    EXPECT_EQ(gKeyboardUseCount, 16 + 3);
}

TEST_F(Controls, MouseSetInvertSettingDecidesWhatMouseUpPitches) {
    struct Case {
        uint16_t pitchUpRow;
        uint32_t upBits;
        uint32_t downBits;
    };
    // Upward movement is the low end of axis 1. With kKeyMouseDown in the pitch-up row it pitches
    // down, with kKeyMouseUp it pitches up; running forward stays on upward movement in both
    // cases.
    for (Case c : {Case{kKeyMouseDown, kCtlPitchDown | kCtlRunForward, kCtlPitchUp},
                   Case{kKeyMouseUp, kCtlPitchUp | kCtlRunForward, kCtlPitchDown}}) {
        std::vector<uint16_t> keys(16, 0);
        keys[kRowPitchUp] = c.pitchUpRow;
        keys[kRowFireCableLeft] = kKeyRightMouseButton;
        keys[kRowFireCableRight] = 'F';
        Put("ctrl0.dat", SelectedFile(3));
        Put("ctrl4.dat", SetFile(keys));
        ASSERT_EQ(ApplySelectedControlSet(), 1);
        EXPECT_EQ(BitsOf(gMouse, kBindAxisTowardLow, 1), c.upBits);
        EXPECT_EQ(BitsOf(gMouse, kBindAxisTowardHigh, 1), c.downBits);
        EXPECT_EQ(BitsOf(gMouse, kBindAxisTowardLow, 0), kCtlLeanLeft | kCtlTurnLeftOnFoot);
        EXPECT_EQ(BitsOf(gMouse, kBindPressed, 1), kCtlFireCableLeft) << "right button is button 1";
        EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 'F'), kCtlFireCableRight);
        EXPECT_EQ(kActionTable[kRowPitchUp].key[3], c.pitchUpRow)
            << "the invert setting reads back";
        EXPECT_EQ(kActionTable[kRowRunForward].key[3], kKeyMouseUp);
        EXPECT_EQ(gMouseCaptured, 1);
    }
}

TEST_F(ControlsWithJoystick, GamepadButtonsBindTheJoystickOtherCodesTheKeyboard) {
    std::vector<uint16_t> keys(16, 0);
    keys[kRowPitchUp] = kKeyJoyDown;
    // Button codes count up from 0xff50: 0xff52 is button 2 and 0xff59 is button 9.
    keys[kRowFireCableLeft] = 0xff52; // "Joy Btn C"
    keys[kRowFireCableRight] = 'K';
    keys[kRowAccelerate] = 0xff59;
    Put("ctrl0.dat", SelectedFile(1));
    Put("ctrldef2.dat", SetFile(keys));
    BindGameControls();
    JoystickDevice* j = gJoysticks[0];
    EXPECT_EQ(BitsOf(j, kBindPressed, 2), kCtlFireCableLeft);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 'K'), kCtlFireCableRight);
    EXPECT_EQ(BitsOf(j, kBindHeld, 9), kCtlAccelerate);
    EXPECT_EQ(BitsOf(j, kBindAxisLow, 1), kCtlPitchDown | kCtlRunForward);
    EXPECT_EQ(BitsOf(j, kBindAxisHigh, 0), kCtlLeanRight | kCtlTurnRightOnFoot);
    // Button 9 also accelerates in this file, but held and pressed bindings are separate types, so
    // each lookup finds its own bits.
    EXPECT_EQ(BitsOf(j, kBindPressed, 9), kCtlPauseMenu);
    EXPECT_EQ(BitsOf(j, kBindPressed, 8), kCtlTogglePause);
    EXPECT_EQ(gForceFeedback, nullptr) << "the gamepad set has no force feedback";
}

TEST_F(Controls, WithoutAJoystickTheJoystickSetBindsOnlyTheCommandKeys) {
    // The file asks for 'J' in each row, so a row bound by mistake without a stick would show up
    // on the keyboard.
    std::vector<uint16_t> keys(16, 'J');
    Put("ctrl0.dat", SelectedFile(2));
    Put("ctrl3.dat", SetFile(keys));
    BindGameControls();
    EXPECT_EQ(gJoystickCount, 0);
    EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, 'J'), 0u);
    EXPECT_EQ(gKeyboardUseCount, 3);
    EXPECT_EQ(gJoystickUseCount, 0);
}

TEST_F(ControlsWithJoystick, JoystickSetTurnsForceFeedbackOnAndOtherSetsOff) {
    port::iforce::UseFakeStick(1);
    ASSERT_EQ(OpenForceFeedback(), 1);
    Put("ctrl0.dat", SelectedFile(2));
    ApplySelectedControlSet();
    EXPECT_NE(gForceFeedback, nullptr);
    Put("ctrl0.dat", SelectedFile(0));
    ApplySelectedControlSet();
    EXPECT_EQ(gForceFeedback, nullptr);
    CloseForceFeedback();
    port::iforce::UseFakeStick(0);
}

TEST_F(ControlsWithTwoJoysticks, AnyInputReachesEveryKindOfDeviceTheKeyboardIncluded) {
    DetectInputKinds();
    EXPECT_EQ(gInputKindMask, 0x1Fu);
    BindAnyInput(gInputManager);
    for (int key : {0x71, 0x51, 0x0D, 0x20, 0x1B, 0x2F, 0x72, 0x73})
        EXPECT_EQ(BitsOf(gKeyboard, kBindPressed, key), 1u);
    EXPECT_EQ(BitsOf(gMouse, kBindPressed, 2), 1u);
    EXPECT_EQ(BitsOf(gJoysticks[0], kBindPressed, 9), 1u);
}

TEST_F(Controls, KeyNamesComeFromTheSpecialTableOrTheKeyParameter) {
    char name[16];
    kActionTable[3].key[1] = 0xff58;
    kActionTable[3].keyParam[1] = 0x12345678;
    EXPECT_STREQ(GetControlKeyName(name, 1, 3, kActionTable), "Joy Btn Strt");
    kActionTable[4].key[0] = port::win32::VK_LEFT;
    // 0x4B is the scan code in bits 16 to 23 and bit 24 marks an extended key; it tells the arrow
    // key from the keypad's 4.
    kActionTable[4].keyParam[0] = (0x4Bu << 16) | 0x1000000u;
    EXPECT_STREQ(GetControlKeyName(name, 0, 4, kActionTable), "Left");
    kActionTable[4].keyParam[0] = 0x4Bu << 16;
    EXPECT_STREQ(GetControlKeyName(name, 0, 4, kActionTable), "Num 4");
    EXPECT_STREQ(GetControlKeyName(name, 0, 16, kActionTable), "");
}

// The generator's default files are well formed and every key in them has a name.
TEST_F(Controls, GeneratedDefaultFilesNameEveryKey) {
    std::string tree = testsupport::MakeTempDir("mkdata-controls");
    std::string command = std::string(VESKER_BINARY_DIR) + "/mkdata " + tree + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    gRootDirectory = tree;
    for (int set = 0; set < kControlSetCount; ++set) {
        ASSERT_EQ(ReadControlFile(set, "ctrldef", kActionTable), 1) << set;
        for (int row = 0; row < kActionCount; ++row) {
            char name[16];
            EXPECT_STRNE(GetControlKeyName(name, set, row, kActionTable), "") << set << " " << row;
            EXPECT_NE(kActionTable[row].key[set], 0) << set << " " << row;
        }
        // In the mouse, gamepad and joystick sets the code in the pitch-up row tells whether pitch
        // is inverted; set 3 uses the mouse's code and the other two the stick's.
        if (set > 0) {
            EXPECT_NE(kActionTable[kRowPitchUp].key[set], set == 3 ? kKeyMouseUp : kKeyJoyUp)
                << "not inverted";
        }
    }
    char name[16];
    EXPECT_STREQ(GetControlKeyName(name, 0, kRowLeanLeft, kActionTable), "Left");
    EXPECT_STREQ(GetControlKeyName(name, 0, kRowFireCableLeft, kActionTable), "A");
    EXPECT_STREQ(GetControlKeyName(name, 0, kRowBail, kActionTable), "Space");
}
