/*
 * Runs the screen where the player picks a control set and binds keys and buttons to actions. Init
 * loads the pictures, hot spots and control files; OnIdle then turns key and joystick presses into
 * bindings, and ActivateHotSpot handles the clicks. Edits go straight into the shared
 * kActionTable, while Save writes the files and hands the table to BindControlSet.
 * gShownControlSet is the table column on view and gSelectedActionRow the row that the next input
 * fills, so both must be in range when the table is indexed.
 */
#include "front/screens/controlsScreen.h"

#include "front/controlSets.h"
#include "front/screens/fontRef.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "platform/core/clock.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "world/frameLoop.h"

#include <algorithm>
#include <cstring>
#include <string>

// The row that takes the next key or button; it moves on after each binding.
int32_t gSelectedActionRow = 0;
// The button returned by the last poll, kept so that the same one coming again does not fill the
// next row too. -1 matches no button.
int32_t gLastJoystickButton = -1;

namespace {

// The list's place on the screen. Its hot spot, its background copy and the step from a click to a
// row all rely on these values.
constexpr int kListX = 135;
constexpr int kListY = 34;
constexpr int kListWidth = 380;
constexpr int kListHeight = 400;
constexpr int kRowHeight = 25;

const HotSpotDescriptor kMouseButtons[3] = {
    {"mblsel", "mbl", "mbllit", 565, 47, 10, 1, 0},
    {"mbmsel", "mbm", "mbmlit", 581, 54, 11, 1, 0},
    {"mbrsel", "mbr", "mbrlit", 600, 68, 12, 1, 0},
};

const NavigationRow kControlRows[7] = {
    {6, 1, 0, 7, 5}, {7, 1, 0, 5, 6}, {5, 1, 0, 6, 7}, {1, 6, 6, 3, 0},
    {3, 6, 6, 2, 1}, {2, 6, 6, 0, 3}, {0, 6, 6, 1, 2},
};

struct Place {
    int id;
    int x;
    int y;
};
// The ids of these buttons are the control-set numbers themselves, listed from top to bottom of
// the screen, which is why they are not in numeric order.
const Place kSetButtons[4] = {{0, 31, 19}, {2, 31, 129}, {3, 31, 255}, {1, 31, 366}};
const Place kKnobs[3] = {{5, 556, 262}, {7, 556, 330}, {6, 556, 400}};

const char* const kMouseButtonNames[3] = {"Left Ms Btn", "Middle Ms Btn", "Right Ms Btn"};

bool IsUnbindable(int key) {
    for (uint8_t k : kUnbindableKeys)
        if (k == key) return true;
    return false;
}

// Ids that are not set buttons, such as the knob 5, give -1.
int SetOfButton(int id) {
    return id >= 0 && id <= 3 ? id : -1;
}

// The invert setting of a set: its "Pitch Rocket Up" row holds the "Up" code of the device.
int InvertOf(int set) {
    if (set == kControlSetMouse) return kActionTable[kRowPitchUp].key[set] == kKeyMouseUp;
    if (set == kControlSetGamepad || set == kControlSetJoystick)
        return kActionTable[kRowPitchUp].key[set] == kKeyJoyUp;
    return 0;
}

// The caller owns the result. Its font can be null when loading fails, which DrawActionList allows
// for.
FontRef* LoadBlackFont(const char* name) {
    auto* ref = new FontRef();
    ref->Load(name, 0, 0);
    if (ref->font) ref->font->SetColor(0, 0, 0);
    return ref;
}

} // namespace

// Wraps from the last row to the first that can be bound: row 0 in set 0, but kFirstButtonRow in
// sets 1 to 3, whose steering rows are changed through the invert setting instead.
int NextActionRow(int set, int row) {
    row = (row + 1) % kActionCount;
    if (set >= 1 && set <= 3 && row < kFirstButtonRow) row = kFirstButtonRow;
    return row;
}

void ControlsScreen::BindControls() {
    if (!gInputManager) return;
    // Clearing first leaves just the menu bindings made below.
    gInputManager->ClearBindings();
    if (gMouse) gInputManager->Bind(gMouse, kBindPressed, 0, kMenuClick);
    if (gJoystickCount > 0 && gJoysticks[0]) {
        gInputManager->Bind(gJoysticks[0], kBindPressed, 8, kMenuActivate);
        gInputManager->Bind(gJoysticks[0], kBindPressed, 9, kMenuPause);
    }
}

// The keyboard set has no axes, so nothing is bound for it.
void ControlsScreen::RefreshSteering(int set, int invert) {
    if (set == kControlSetMouse)
        BindMouseAxes(gInputManager, invert, 0);
    else if (set == kControlSetGamepad || set == kControlSetJoystick)
        BindJoystickAxes(gInputManager, invert, 0);
}

void ControlsScreen::Init() {
    SetNavigationRows(kControlRows, 7);
    if (gDisplay && gDisplay->currentPalette != gControlsPalette) {
        if (Pixmap* front = gDisplay->GetFrontRaster()) front->FillRect(0, 0, 0, 0, 0);
        keptPalette = gControlsPalette;
        gDisplay->SetPalette(gControlsPalette);
    }
    palette = keptPalette;
    config = LoadFrontEndPicture(5, "config", 0, 0, 0);
    background = config;
    const char* setNames[3] = {"buttn", "buttndwn", "buttnlit"};
    const char* knobNames[3] = {"knob", "knobturn", "knoblit"};
    for (int i = 0; i < 3; ++i) {
        setButton[i] = LoadSelfKeyedPicture(4, setNames[i]);
        knob[i] = LoadSelfKeyedPicture(4, knobNames[i]);
    }
    colorKey = 0;
    BuildHotSpots(kMouseButtons, 3, 4, 0, 0);
    // While the list is empty an invalid spot is deleted, and the first valid one becomes both the
    // head of the list and the highlighted spot. Later spots are handed to Append.
    auto add = [this](HotSpot* h) {
        if (!hotSpots) {
            if (!h->valid) {
                delete h;
                return;
            }
            hotSpots = highlighted = h;
            h->highlighted = 1;
            return;
        }
        hotSpots->Append(h);
    };
    for (const Place& p : kSetButtons)
        add(new HotSpot(p.x, p.y, p.id, setButton[0], setButton[1], setButton[2], nullptr, 0, 0,
                        0));
    for (const Place& p : kKnobs)
        add(new HotSpot(p.x, p.y, p.id, knob[0], knob[1], knob[2], nullptr, 0, 0, 0));
    // A spot without pictures that covers the list, so that a click on a row reaches
    // ActivateHotSpot as id 13 with its y.
    add(new HotSpot(kListX, kListY, 13, nullptr, nullptr, nullptr, nullptr, 0, kListWidth,
                    kListHeight));

    if (gDisplay) {
        listRaster = gDisplay->CreatePixmap(kListWidth, kListHeight, 0, nullptr, 0, nullptr);
        listBackground = gDisplay->CreatePixmap(kListWidth, kListHeight, 0, nullptr, 0, nullptr);
    }
    if (!listRaster)
        ReportError(0, "Internal error", "Assertion failed: file %s, line %u", "gameApp",
                    static_cast<unsigned>(__LINE__));
    // Keeps the part of the picture behind the list, from which DrawActionList wipes the old bar
    // and key names.
    if (config && listBackground)
        config->CopyTo(listBackground, 0, 0, kListX, kListY, kListWidth, kListHeight);

    ReadControlFile(-1, "ctrl", kActionTable);
    // A set whose own file cannot be read takes its bindings from the default file.
    for (int set = 0; set < kControlSetCount; ++set)
        if (!ReadControlFile(set, "ctrl", kActionTable))
            ReadControlFile(set, "ctrldef", kActionTable);
    // The set is used as a column of the table, so a value out of range is replaced by 0.
    if (gSelectedControlSet < 0 || gSelectedControlSet >= kControlSetCount) gSelectedControlSet = 0;
    gShownControlSet = gSelectedControlSet;
    gSelectedActionRow = gShownControlSet == kControlSetKeyboard ? 0 : kFirstButtonRow;
    RefreshSteering(gShownControlSet, InvertOf(gShownControlSet));

    if (hotSpots)
        if (HotSpot* shown = hotSpots->FindById(gShownControlSet)) shown->on = 1;
    nameFont = LoadBlackFont("grn0u01s");
    steeringFont = LoadBlackFont("grn1u01s");
    keyFont = LoadBlackFont("whtu01s");
    // Moves the highlight from the first spot to id 7, the knob that leaves without saving. The
    // flag and the pointer have to change together.
    if (hotSpots)
        if (HotSpot* back = hotSpots->FindById(7)) {
            if (highlighted) highlighted->highlighted = 0;
            highlighted = back;
            back->highlighted = 1;
        }
    gLastJoystickButton = -1;
    // Makes the next OnIdle start its interval afresh.
    idleTimerStarted = 0;
    initialised = 1;
}

// Draws the rows from firstRow up to but not including endRow, limited to the table. A row's place
// depends on its own number, not on firstRow: row 3 of a list at y 0 lies at 75. A barRow outside
// the range draws no bar.
void ControlsScreen::DrawActionList(Pixmap* target, int firstRow, int endRow, int barRow, int x,
                                    int y) {
    if (!target || !gDisplay) return;
    if (listBackground) listBackground->CopyTo(target, x, y, 0, 0, 0, 0);
    const int set =
        gShownControlSet >= 0 && gShownControlSet < kControlSetCount ? gShownControlSet : 0;
    for (int row = std::max(0, firstRow); row < std::min(endRow, kActionCount); ++row) {
        const int rowY = y + kRowHeight * row;
        if (row == barRow)
            target->FillRect(gDisplay->MakeColor(231, 198, 115), x, rowY, kListWidth, kRowHeight);
        // In the sets other than 0 the steering rows use one font for both columns, which marks
        // them off from the rows that can be bound singly.
        const bool steering = set >= 1 && row < kFirstButtonRow;
        Font* names = steering ? (steeringFont ? steeringFont->font : nullptr)
                               : (nameFont ? nameFont->font : nullptr);
        Font* keys = steering ? names : (keyFont ? keyFont->font : nullptr);
        if (names) names->DrawText(target, x, rowY, kActionNames[row]);
        char keyName[64] = "";
        GetControlKeyName(keyName, set, row, kActionTable);
        if (keys) keys->DrawText(target, x + 230, rowY, keyName);
    }
}

// The list is composed in listRaster and then copied to the screen in one step, so the rows do not
// appear one by one.
void ControlsScreen::RedrawList() {
    if (!listRaster || !gDisplay) return;
    DrawActionList(listRaster, 0, kActionCount, gSelectedActionRow, 0, 0);
    listRaster->CopyTo(gDisplay->GetFrontRaster(), kListX, kListY, 0, 0, 0, 0);
}

void ControlsScreen::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    MenuScreen::Draw(window, rect);
    // Drawn last, so that the list lies over what MenuScreen::Draw paints.
    RedrawList();
}

int ControlsScreen::OnTick(int*) {
    // In network play the due ticks still have to run while this screen is up.
    if (gNetworkPlay) RunDueTicks();
    return 0;
}

// Looks for input at intervals of more than 100 ms; the first call just starts the timer. After a
// pass at 1000 the next one comes at 1101 or later.
int ControlsScreen::OnIdle(int*) {
    const uint32_t now = ElapsedMilliseconds();
    if (!idleTimerStarted) {
        idleTimerStarted = 1;
        idleTimer = now;
        return 0;
    }
    if (now - idleTimer <= 100) return 0;
    idleTimer = now;
    const int set = gShownControlSet;
    if (set < 0 || set >= kControlSetCount) return 0;
    // -1 means that no key is waiting. A key that cannot be bound leaves the table and the row as
    // they are, but it is still cleared, so that it is not examined again.
    if (gPendingKey != -1) {
        const int key = gPendingKey;
        if (key > 0 && key < 256 && !IsUnbindable(key)) {
            kActionTable[gSelectedActionRow].key[set] = static_cast<uint16_t>(key);
            kActionTable[gSelectedActionRow].keyParam[set] = static_cast<uint32_t>(gLastKeyParam);
            gSelectedActionRow = NextActionRow(set, gSelectedActionRow);
            RedrawList();
        }
        gPendingKey = -1;
    }
    if ((set == kControlSetGamepad || set == kControlSetJoystick) && gJoystickCount > 0 &&
        gJoysticks[0]) {
        gJoysticks[0]->Poll();
        const int button = gJoysticks[0]->TakePressedButton();
        // Button 2 is stored as kKeyJoyButtonA + 2. Numbers from 8 up are not bound here;
        // BindControls uses 8 and 9 for menu actions.
        if (button >= 0 && button != gLastJoystickButton && button < 8) {
            const uint16_t code = static_cast<uint16_t>(kKeyJoyButtonA + button);
            kActionTable[gSelectedActionRow].key[set] = code;
            kActionTable[gSelectedActionRow].keyParam[set] = code;
            gSelectedActionRow = NextActionRow(set, gSelectedActionRow);
            RedrawList();
        }
        // Updated even when nothing was bound, so that a button can be bound again after a poll
        // that returned another value.
        gLastJoystickButton = button;
    }
    return 0;
}

// Exactly the set buttons are switched, so one of them is on at a time and the other spots keep
// their state. The row is reset because the old one may be a steering row in the new set.
// gSelectedControlSet does not change until Save.
void ControlsScreen::ShowSet(int set) {
    for (HotSpot* h = hotSpots; h; h = h->next)
        if (SetOfButton(h->id) >= 0) h->on = h->id == set ? 1 : 0;
    if (hotSpots && gDisplay) hotSpots->DrawList(gDisplay->GetFrontRaster(), 0, 0);
    gShownControlSet = set;
    gSelectedActionRow = set == kControlSetKeyboard ? 0 : kFirstButtonRow;
    RefreshSteering(set, InvertOf(set));
    RedrawList();
}

// Makes the shown set the selected one, then writes the files and binds the controls from one copy
// of the table.
void ControlsScreen::Save() {
    gSelectedControlSet = gShownControlSet;
    ControlAction copy[kActionCount];
    std::memcpy(copy, kActionTable, sizeof copy);
    // Every file is tried; those that cannot be written are named together in one warning.
    std::string unwritten;
    int unwrittenCount = 0;
    for (int set = -1; set < kControlSetCount; ++set) {
        if (WriteControlFile(set, "ctrl", copy)) continue;
        // The count is tested before it is raised, so the comma goes before each name but the
        // first. Set -1 is named ctrl0.dat and set 2 ctrl3.dat.
        if (unwrittenCount++) unwritten += ", ";
        unwritten += "\"ctrl" + std::to_string(set + 1) + ".dat\"";
    }
    if (unwrittenCount == 1)
        ReportError(0, "Warning", "Warning: cannot write the control file %s.\n",
                    unwritten.c_str());
    else if (unwrittenCount > 1)
        ReportError(0, "Warning", "Warning: cannot write the control files %s.\n",
                    unwritten.c_str());
    BindControlSet(gSelectedControlSet, copy);
    // The force feedback object is kept just while the joystick set is selected. An existing one
    // is reused, and the pointer is cleared after the delete so that a later Save can create a new
    // one.
    if (gSelectedControlSet == kControlSetJoystick) {
        if (!gForceFeedback) gForceFeedback = ForceFeedback::Create();
    } else if (gForceFeedback) {
        delete gForceFeedback;
        gForceFeedback = nullptr;
    }
}

// Returns 1 with the next screen in result when this screen is to be left. On a return of 0 result
// is not written.
int ControlsScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int y) {
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    const int id = hotSpot->id;
    if (SetOfButton(id) >= 0) {
        if ((id == kControlSetGamepad || id == kControlSetJoystick) && gJoystickCount == 0) {
            if (gDisplay)
                gDisplay->ShowMessage(id == kControlSetGamepad
                                          ? "Please Make Sure Your Gamepad Is Plugged In"
                                          : "Please Make Sure Your Joystick Is Plugged In");
            // Scanning again after the message lets a device plugged in meanwhile be chosen with
            // the same click. Without one the shown set stays.
            RescanJoysticks();
            if (gJoystickCount == 0) return 0;
        }
        if (id == kControlSetMouse && !gMousePresent) return 0;
        RestartScreenVoice(&voice, 112);
        ShowSet(id);
        return 0;
    }
    switch (id) {
    case 5:
        RestartScreenVoice(&voice, 118);
        hotSpot->Blink(front, 1);
        // The defaults go into the table for the shown set alone; the player's own file is not
        // written until Save.
        ReadControlFile(gShownControlSet, "ctrldef", kActionTable);
        RedrawList();
        return 0;
    case 6:
        RestartScreenVoice(&voice, 118);
        hotSpot->Blink(front, 1);
        Save();
        *result = kScreenPauseMenu;
        return 1;
    // Leaves without Save, so the files and the selected set stay as they were, and the next Init
    // reads the files over the edited table.
    case 7:
        RestartScreenVoice(&voice, 118);
        hotSpot->Blink(front, 1);
        *result = kScreenPauseMenu;
        return 1;
    case 10:
    case 11:
    case 12: {
        if (gShownControlSet != kControlSetMouse) return 0;
        hotSpot->Blink(front, 1);
        static const uint16_t kCodes[3] = {kKeyLeftMouseButton, kKeyMiddleMouseButton,
                                           kKeyRightMouseButton};
        (void)kMouseButtonNames;
        // Ids 10 to 12 become the indexes 0 to 2, so id 11 stores the middle button's code.
        kActionTable[gSelectedActionRow].key[kControlSetMouse] = kCodes[id - 10];
        gSelectedActionRow = NextActionRow(kControlSetMouse, gSelectedActionRow);
        RedrawList();
        return 0;
    }
    case 13: {
        // A click at y 90 gives (90 - 34) / 25 = row 2. Rows past the end of the table are
        // ignored.
        const int row = (y - kListY) / kRowHeight;
        if (row < 0 || row >= kActionCount) return 0;
        const int set = gShownControlSet;
        if (set >= 1 && set <= 3 && row < kFirstButtonRow) {
            // A click on a steering row flips the inversion of the whole set and leaves the
            // selected row alone.
            RefreshSteering(set, InvertOf(set) ? 0 : 1);
        } else {
            gSelectedActionRow = row;
        }
        RedrawList();
        return 0;
    }
    default:
        return 0;
    }
}

// The hot spots were built with pointers to the button and knob pictures, so the base class runs
// before those are deleted. Each pointer is cleared after its delete, which keeps a second call
// from deleting it again.
void ControlsScreen::FreeResources() {
    MenuScreen::FreeResources();
    for (Pixmap** p : {&listRaster, &listBackground, &config, &setButton[0], &setButton[1],
                       &setButton[2], &knob[0], &knob[1], &knob[2]}) {
        delete *p;
        *p = nullptr;
    }
    // This is the same picture as config, which the loop has already deleted, so the pointer is
    // just cleared.
    background = nullptr;
    for (FontRef** f : {&nameFont, &steeringFont, &keyFont}) {
        if (*f) {
            (*f)->Release();
            delete *f;
        }
        *f = nullptr;
    }
}
