/*
 * Lets the player choose a circuit and level of the current game mode and keeps the record of won
 * levels on disk. Init loads that record, adds a win from the level just played, reads the level
 * list, works out which circuits are open and builds the buttons; the inherited menu loop then
 * passes activations to ActivateHotSpot. The globals gSelectedCircuit and gStartedLevelBit outlive
 * the screen and carry the started level to the next Init, where gLevelWon decides whether it
 * counts. List index 0 is the training circuit and has no mask; circuit k uses mask k - 1.
 */
#include "front/screens/levelSelectScreen.h"

#include "front/screens/fontRef.h"
#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "match/playState.h"
#include "match/referee.h"
#include "platform/core/devFile.h"
#include "platform/core/filePtr.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/shell/main.h"
#include "platform/sound/song.h"
#include "port/byteOrder.h"
#include "world/level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t gOpenCircuits = 0;
std::vector<uint32_t> gCircuitMasks;
int32_t gSelectedCircuit = 0;
uint32_t gStartedLevelBit = 0;

namespace {

constexpr const char* kInfoDirectory = "levels\\info";

// The start button must stay last: BuildLevelButtons drops everything behind it in the list when
// the page changes.
const HotSpotDescriptor kLevelButtons[4] = {
    {"Upaerodn", "Upaeroup", "Uparoupl", 587, 287, kLevelPreviousCircuitId, 0, 0},
    {"Dnaerodn", "Dnaeroup", "Dnaroupl", 587, 346, kLevelNextCircuitId, 0, 0},
    {"backdn", "backup", "backupl", 12, 405, kLevelBackId, 0, 0},
    {"startdn", "startup", "startupl", 571, 404, kLevelStartId, 0, 0},
};

// Rows are asked from the top, so the catch-all row comes last and serves the level buttons, which
// have no row of their own. For the same reason kNavFirstFree leads to the first level button. Up
// and down among level buttons follow the list order.
const NavigationRow kLevelRows[5] = {
    {kLevelBackId, kNavStay, kLevelStartId, kNavFirstFree, kNavStay},
    {kLevelStartId, kLevelBackId, kNavStay, kLevelNextCircuitId, kNavStay},
    {kLevelPreviousCircuitId, kNavFirstFree, kNavStay, kNavFirstFree, kLevelNextCircuitId},
    {kLevelNextCircuitId, kNavFirstFree, kNavStay, kLevelPreviousCircuitId, kLevelStartId},
    {kNavAnyHighlighted, kLevelBackId, kLevelStartId, kNavNoRuleUp, kNavNoRuleDown},
};

// Indexed by game mode; a null entry ends a tip that has fewer than four lines.
const char* const kTips[3][4] = {
    {"TIP: Cable the ball and drag", "it towards the goal. Before", "hitting the goal, turn to one",
     "side and let go of the ball."},
    {"TIP: Fly to each flashing gate.", "If a gate has two pylons, fly",
     "between them. If a gate only", "has one, grab it with a cable."},
    {"TIP: Cable the rider, and with", "the other cable, grab a pylon.",
     "JOIN the cables together.", nullptr},
};

std::string FileName(const char* suffix) {
    return std::string(LevelModeName()) + suffix;
}

// The next line that does not start with a line end; false at the end or on a line longer
// than the list allows.
bool NextLine(std::FILE* file, std::string* line, bool* tooLong) {
    char buffer[kLevelListLineLength + 2];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::size_t n = std::strlen(buffer);
        // The buffer takes 99 characters and the terminator, so 98 characters plus a line end just
        // fit. A full buffer without a line end means the line was cut, and going on would read
        // its rest as another line.
        if (n == sizeof buffer - 1 && buffer[n - 1] != '\n') {
            *tooLong = true;
            return false;
        }
        if (buffer[0] == '\n') continue;
        // Only a line end is dropped; a last line without one keeps all its characters.
        if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
        line->assign(buffer, n);
        return true;
    }
    return false;
}

// Text after the digits is ignored, so "3 levels" gives 3; a line that does not start with a
// number fails.
bool ParseCount(const std::string& text, long low, long high, long* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < low || v > high) return false;
    *value = v;
    return true;
}

// Set once the player has been told that the progress is not saved; a save that succeeds
// clears it.
bool gProgressNotSavedTold = false;

// Writes the progress file. The screen reads it again on every entry, so a record that does
// not reach the disk loses the levels won since the last one that did: the player is told,
// once until a save succeeds again rather than on every entry.
void SaveProgressOrTell() {
    if (SaveCircuitProgress()) {
        gProgressNotSavedTold = false;
        return;
    }
    if (gProgressNotSavedTold) return;
    gProgressNotSavedTold = true;
    ReportError(0, "Warning",
                "Warning: cannot write the progress file \"%s\"; the levels won are not kept.\n",
                FileName("hist.rsb").c_str());
}

} // namespace

const char* LevelModeName() {
    switch (gGameMode) {
    case 1:
        return "Race";
    case 2:
        return "War";
    default:
        return "Ball";
    }
}

void EnsureCircuitMasks(int count) {
    // Masks are only added here, with no level won; a longer vector keeps its size.
    count = std::clamp(count, 0, kMaxCircuits);
    if (static_cast<int>(gCircuitMasks.size()) < count) gCircuitMasks.resize(count, 0);
}

uint32_t CircuitMask(int circuit) {
    if (circuit < 1 || circuit > static_cast<int>(gCircuitMasks.size())) return 0;
    return gCircuitMasks[circuit - 1];
}

void LoadCircuitProgress() {
    gOpenCircuits = 0;
    gCircuitMasks.clear();
    FilePtr file(OpenDataFile(kInfoDirectory, FileName("hist.rsb").c_str(), nullptr, "rb"));
    if (!file) return;
    uint8_t word[4];
    if (std::fread(word, 1, 4, file.get()) != 4) return;
    const int32_t k = static_cast<int32_t>(port::ReadLe32(word));
    // More open circuits than a list can hold is a damaged file: none is open.
    if (k < 0 || k > kMaxCircuits - 2) return;
    // The file holds K followed by K + 1 masks. They are read into a local vector first, so a
    // truncated file leaves no circuit open instead of a half-filled record.
    std::vector<uint32_t> masks(k + 1);
    for (uint32_t& mask : masks) {
        if (std::fread(word, 1, 4, file.get()) != 4) return;
        mask = port::ReadLe32(word);
    }
    gCircuitMasks = std::move(masks);
    gOpenCircuits = k + 1;
}

int SaveCircuitProgress() {
    EnsureCircuitMasks(gOpenCircuits);
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t v) { port::AppendLe32(bytes, v); };
    // With no open circuit this writes -1 and no masks, which LoadCircuitProgress reads back as
    // none open.
    put(static_cast<uint32_t>(gOpenCircuits - 1));
    for (int i = 0; i < gOpenCircuits; ++i) put(gCircuitMasks[i]);
    FilePtr file(OpenDataFile(kInfoDirectory, FileName("hist.rsb").c_str(), nullptr, "wb"));
    if (!file) return 0;
    // The new record replaces the old one only at the close.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return CloseWrittenFile(file) && written ? 1 : 0;
}

// Expects the number of circuits, then for each circuit a level count and that many names; blank
// lines between them are skipped. A failure can leave the output partly filled, so the caller must
// replace it.
bool ParseLevelList(std::FILE* file, std::vector<CircuitEntry>* circuits) {
    circuits->clear();
    bool tooLong = false;
    std::string line;
    long n = 0;
    if (!NextLine(file, &line, &tooLong) || !ParseCount(line, 1, kMaxCircuits, &n)) return false;
    circuits->resize(n);
    for (CircuitEntry& circuit : *circuits) {
        long count = 0;
        if (!NextLine(file, &line, &tooLong) || !ParseCount(line, 0, kMaxCircuitLevels, &count))
            return false;
        circuit.count = static_cast<int32_t>(count);
        for (long i = 0; i < count; ++i) {
            if (!NextLine(file, &line, &tooLong)) return false;
            circuit.names.push_back(line.substr(0, 100));
        }
    }
    return true;
}

// Needs a list with at least the training circuit, and the bit of the won level must already be in
// the masks.
int ApplyLevelWin(const std::vector<CircuitEntry>& circuits, int32_t* open,
                  std::vector<uint32_t>* masks) {
    const int n = static_cast<int>(circuits.size());
    if (static_cast<int>(masks->size()) < n - 1) masks->resize(std::max(0, n - 1), 0);
    auto complete = [&](int circuit) {
        const int count = circuits[circuit].count;
        // One bit per level: 3 levels need mask 7. The separate case for 32 or more avoids a shift
        // by the full word width, which is undefined. A circuit without levels needs no bits and
        // counts as complete.
        const uint32_t all = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
        const uint32_t mask =
            circuit <= static_cast<int>(masks->size()) ? (*masks)[circuit - 1] : 0;
        return (mask & all) == all;
    };
    int p = std::clamp(*open, 0, std::max(0, n - 1));
    // With the last circuit already open there is nothing left to unlock, so the win matters only
    // if every circuit is complete. The masks are then cleared, while the circuits stay open.
    if (p == n - 1) {
        for (int c = 1; c <= p; ++c)
            if (!complete(c)) return 0;
        for (int c = 0; c < p; ++c) (*masks)[c] = 0;
        *open = p;
        return 1; // the game is complete (a list of the training circuit alone counts)
    }
    // Any win while only training is open opens circuit 1. After that the newest open circuit must
    // be complete: with 2 levels, mask 1 changes nothing, while mask 3 opens the next circuit with
    // an empty mask.
    if (p == 0 || complete(p)) {
        ++p;
        (*masks)[p - 1] = 0;
    }
    *open = p;
    return 0;
}

int LevelSelectScreen::ReadLevelList() {
    FilePtr file(OpenDataFile(kInfoDirectory, FileName("lvls.rss").c_str(), nullptr, "rt"));
    if (file && ParseLevelList(file.get(), &circuits)) {
        circuitCount = static_cast<int32_t>(circuits.size());
        return 1;
    }
    // This also discards whatever a failed parse left behind, so index 0 exists in every case.
    circuits.assign(1, CircuitEntry{{"Default"}, 1});
    circuitCount = 1;
    return 0;
}

void LevelSelectScreen::LoadSounds() {
    PreloadSounds(4);
}

void LevelSelectScreen::Init() {
    SetNavigationRows(kLevelRows, 5);
    UsePalette(gLevelSelectPalette);
    FrontEndSession* s = gFrontEndSession;
    if (s) {
        fontNormal = s->levelFontBlue;
        fontHighlighted = s->levelFontRed;
    }
    // Loading replaces the masks, so the bit of the won level has to be added afterwards. Training
    // is left out because it has no mask.
    LoadCircuitProgress();
    if (gLevelWon && gSelectedCircuit > 0 && gSelectedCircuit < kMaxCircuits) {
        EnsureCircuitMasks(gSelectedCircuit);
        gCircuitMasks[gSelectedCircuit - 1] |= gStartedLevelBit;
    }
    ReadLevelList();
    const int n = circuitCount;
    // A record can name more circuits than the present list has. Open circuits index the list, so
    // with 4 entries the highest allowed value is 3.
    if (n <= gOpenCircuits) gOpenCircuits = n - 1;
    if (gOptionFlags & 0x4000) gOpenCircuits = n - 1;
    EnsureCircuitMasks(std::max(gOpenCircuits, n - 1));
    if (gLevelWon) {
        // Cleared at once so that the next entry does not count the same win again.
        gLevelWon = 0;
        gStartedLevelBit = 0;
        if (ApplyLevelWin(circuits, &gOpenCircuits, &gCircuitMasks)) {
            // Nothing more is built in this case; Run sees the flag and goes to the victory
            // screen, and Draw does nothing.
            victory = 1;
            SaveProgressOrTell();
            return;
        }
    }
    if (s) {
        background = s->levelBackground;
        markCross = s->markCross;
        markEmpty = s->markEmpty;
        markCheck = s->markCheck;
    }
    // The level buttons use all three marks without further checks. If one is missing, ready stays
    // 0 and Run starts the first level directly instead of showing the menu.
    if (!HasPicture(markCross) || !HasPicture(markEmpty) || !HasPicture(markCheck)) return;
    BuildHotSpots(kLevelButtons, 4, 1, 0, 0);

    gSelectedCircuit = 0;
    selectedLevel = 0;
    // Preselects the first level not yet won, searching circuits in order. If all open ones are
    // won, the last level of the last open circuit is taken.
    if (gOpenCircuits > 0) {
        bool found = false;
        for (int c = 1; c <= gOpenCircuits && !found; ++c)
            for (int i = 0; i < circuits[c].count && !found; ++i)
                if (!((CircuitMask(c) >> i) & 1u)) {
                    gSelectedCircuit = c;
                    selectedLevel = i;
                    found = true;
                }
        if (!found) {
            gSelectedCircuit = gOpenCircuits;
            selectedLevel = std::max(0, circuits[gOpenCircuits].count - 1);
        }
    }
    shownPage = gSelectedCircuit;
    BuildLevelButtons(shownPage, selectedLevel);
    if (hotSpots)
        if (HotSpot* start = hotSpots->FindById(kLevelStartId)) {
            // BuildHotSpots lit the head of the list; the light moves to the start button so that
            // activating at once starts the preselected level.
            hotSpots->highlighted = 0;
            if (highlighted) highlighted->highlighted = 0;
            highlighted = start;
            start->highlighted = 1;
        }
    SaveProgressOrTell();
    ready = 1;
    Playlist* music = gGameMode == 1   ? &gRaceMenuMusic
                      : gGameMode == 2 ? &gWarMenuMusic
                                       : &gBallMenuMusic;
    music->PlayUnlessCurrent();
}

int LevelSelectScreen::RowHeight() {
    const int fontHeight = fontNormal && fontNormal->font ? fontNormal->font->GetHeight() : 0;
    return std::max(markCross ? markCross->height : 0, fontHeight);
}

// Rebuilds the part of the list behind the start button for one page. It can run again and again,
// since the fixed buttons in front stay as they are.
void LevelSelectScreen::BuildLevelButtons(int circuit, int selected) {
    // Drop the level buttons of the previous page (everything after the start button).
    HotSpot* start = hotSpots ? hotSpots->FindById(kLevelStartId) : nullptr;
    if (start) {
        // The highlight may sit on a button about to be deleted. It moves to the start button
        // first, so that highlighted does not point at freed memory.
        if (highlighted && highlighted != start) {
            bool isLevel = false;
            for (HotSpot* h = start->next; h; h = h->next) isLevel = isLevel || h == highlighted;
            if (isLevel) {
                highlighted = start;
                start->highlighted = 1;
            }
        }
        // Deleting the first level button deletes the rest of the chain too, so the link has to be
        // cleared here.
        delete start->next;
        start->next = nullptr;
    }
    selectedButton = nullptr;
    builtPage = circuit;
    if (!start || !gDisplay || circuit < 0 || circuit >= circuitCount) return;
    Font* normal = fontNormal ? fontNormal->font : nullptr;
    Font* lit = fontHighlighted ? fontHighlighted->font : nullptr;
    const int rowHeight = RowHeight();
    int y = 201;
    for (int i = 0; i < circuits[circuit].count; ++i) {
        const char* name = circuits[circuit].names[i].c_str();
        int nameWidth = 0, nameHeight = 0;
        if (normal) normal->GetTextSize(name, &nameWidth, &nameHeight);
        const int w = markCross->width + nameWidth + 4;
        const int h = markCross->height;
        // Training levels have no record and are shown with the check mark throughout.
        const bool won = circuit == 0 || ((CircuitMask(circuit) >> i) & 1u);
        Pixmap* status = won ? markCheck : markEmpty;
        Pixmap* rasters[4];
        // Rasters 0 and 1 use the normal font, 2 and 3 the highlighted one. Rasters 0 and 3 carry
        // the cross of the selected level, 1 and 2 the won or open mark. That makes them on, off,
        // off lit and on lit, and the constructor below takes off before on.
        for (int k = 0; k < 4; ++k) {
            rasters[k] = gDisplay->CreatePixmap(w, h, 0, nullptr, 0, nullptr);
            // The matching part of the background is copied in first, so that the button blends in
            // without a colour key.
            if (background) background->CopyTo(rasters[k], 0, 0, 187, y, w, h);
            Font* font = k < 2 ? normal : lit;
            if (font) font->DrawText(rasters[k], markCross->width, 5, name);
            Pixmap* mark = (k == 0 || k == 3) ? markCross : status;
            mark->CopyTo(rasters[k], 0, 0, 0, 0, 0, 0);
        }
        // The id packs page and level: circuit 2, index 3 gives 515. The largest, 255 * 256 + 30 =
        // 65310, stays below the ids of the fixed buttons, which start at 65536. The button owns
        // its four rasters.
        auto* button = new HotSpot(187, y, circuit * 256 + i, rasters[1], rasters[0], rasters[2],
                                   rasters[3], 1, 0, 0);
        // The selection lives on one circuit only; other pages show the same index without a
        // cross.
        if (i == selected && circuit == gSelectedCircuit) {
            button->on = 1;
            selectedButton = button;
        }
        // Append deletes a button it does not accept, so the pointer to it must be dropped.
        if (!hotSpots->Append(button) && selectedButton == button) selectedButton = nullptr;
        y += rowHeight;
    }
}

int LevelSelectScreen::Run() {
    if (victory) return kScreenVictory;
    if (ready) return MenuScreen::Run();
    gCircuit = 1;
    gLevelNumber = 1;
    return kResultLaunchGame;
}

void LevelSelectScreen::Draw(port::win32::HWND window, const port::win32::RECT* rect) {
    if (!ready || victory) return;
    MenuScreen::Draw(window, rect);
}

void LevelSelectScreen::Redraw() {
    Draw(nullptr, nullptr);
}

void LevelSelectScreen::DrawOverlay(Pixmap* target) {
    if (!target || !fontNormal || !fontNormal->font) return;
    Font* normal = fontNormal->font;
    const char* title = gGameMode == 1   ? "Rocket Racing"
                        : gGameMode == 2 ? "Rocket War"
                                         : "Rocket Ball";
    char text[128];
    if (shownPage == 0)
        std::snprintf(text, sizeof text, "%s - Training", title);
    else
        std::snprintf(text, sizeof text, "%s - Circuit %d", title, shownPage);
    int w = 0, h = 0;
    normal->GetTextSize(text, &w, &h);
    // The title is placed by its lower edge: a height of 20 puts its top at 171.
    normal->DrawText(target, 208, 191 - h, text);
    if (shownPage != 0 || !fontHighlighted || !fontHighlighted->font) return;
    const int mode = gGameMode >= 0 && gGameMode <= 2 ? gGameMode : 0;
    int lines = 0;
    while (lines < 4 && kTips[mode][lines]) ++lines;
    const int lineHeight = normal->GetHeight();
    // The tip grows upwards from 467, so four lines of height 14 start at 411. It appears on the
    // training page only.
    int y = 467 - lines * lineHeight;
    for (int i = 0; i < lines; ++i, y += lineHeight)
        fontHighlighted->font->DrawText(target, 187, y, kTips[mode][i]);
}

// Returning 1 ends the menu loop with *result as the outcome; 0 keeps the menu running.
int LevelSelectScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    Pixmap* front = gDisplay ? gDisplay->GetFrontRaster() : nullptr;
    switch (hotSpot->id) {
    case kLevelNextCircuitId:
    case kLevelPreviousCircuitId: {
        const bool next = hotSpot->id == kLevelNextCircuitId;
        // Pages run from 0 to gOpenCircuits, so closed circuits cannot be reached.
        if (next ? shownPage >= gOpenCircuits : shownPage <= 0) return 0;
        RestartScreenVoice(&voice, 112);
        hotSpot->Blink(front, 1);
        shownPage += next ? 1 : -1;
        // The selection is passed on unchanged; turning pages does not choose another level.
        BuildLevelButtons(shownPage, selectedLevel);
        Redraw();
        *result = 0;
        return 0;
    }
    case kLevelBackId:
        RestartScreenVoice(&voice, 112);
        hotSpot->Blink(front, 1);
        *result = kScreenModeSelect;
        return 1;
    case kLevelStartId: {
        if (gGameMode == 2)
            PlayScreenSound(10, 0.75f);
        else
            RestartScreenVoice(&voice, gGameMode == 1 ? 23 : 22);
        // Remembered until the next Init, which adds it to the mask if the level was won. Index 3
        // gives bit 8.
        gStartedLevelBit = selectedLevel < 32 ? 1u << selectedLevel : 0;
        // The game counts from 1, the screen from 0: training is circuit 1.
        gCircuit = gSelectedCircuit + 1;
        gLevelNumber = selectedLevel + 1;
        if (gSelectedCircuit >= 0 && gSelectedCircuit < circuitCount &&
            selectedLevel < circuits[gSelectedCircuit].count)
            SetLevelDisplayName(circuits[gSelectedCircuit].names[selectedLevel].c_str());
        hotSpot->Blink(front, 2);
        *result = kResultLaunchGame;
        return 1;
    }
    default:
        // Level buttons arrive here. The one already selected needs no change, and ids from
        // 0x10000 up belong to fixed buttons.
        if (hotSpot == selectedButton || hotSpot->id >= 0x10000) return 0;
        PlayScreenSound(116);
        // Only the two affected buttons are redrawn, directly on the front raster, instead of the
        // whole screen.
        if (selectedButton) {
            selectedButton->on = 0;
            selectedButton->Draw(front, 0, 0);
        }
        hotSpot->on = 1;
        hotSpot->Draw(front, 0, 0);
        selectedButton = hotSpot;
        // Undoes the packing of BuildLevelButtons: 515 gives circuit 2 and index 3.
        gSelectedCircuit = (hotSpot->id / 256) & 0xFF;
        selectedLevel = hotSpot->id % 256;
        return 0;
    }
}

void LevelSelectScreen::FreeResources() {
    MenuScreen::FreeResources();
    circuits.clear();
    circuitCount = 0;
    gCircuitMasks.clear();
    // The base class has just deleted the buttons, so this pointer must not outlive them.
    selectedButton = nullptr;
}
