/*
 * Turns the end of a match into stored unlocks, a high score entry and a results table, and keeps
 * the rival's score line current during network games. Final scores are sorted into gFinishers,
 * which the table then reads and empties. In a race, riders who left without finishing are added
 * to that list just before it is drawn. The unlock mask is repaired on each read, so the code that
 * displays it and the code that extends it start from the same value.
 */
#include "match/matchResults.h"

#include "match/announcer.h"
#include "match/frontServices.h"
#include "match/gameSystems.h"
#include "match/matchHud.h"
#include "match/playState.h"
#include "match/raceFinish.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/network/netLockstep.h"
#include "platform/network/netSession.h"
#include "port/byteOrder.h"
#include "world/level.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kUnlockCycleTypes = 10;
constexpr int32_t kHighScoreBoxMs = 15000;

// The stored mask: 4 bytes, little-endian (a 4-byte DWORD is taken as well). Any other
// size is unreadable.
bool ReadStoredMask(uint32_t* mask) {
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (ReadRegistryBinary(kGameSettingsKey, kUnlockValueName, bytes, &size)) {
        // A binary value of the wrong size fails here without trying the DWORD form, and the
        // caller then overwrites it with the default.
        if (size != sizeof bytes) return false;
        *mask = port::ReadLe32(bytes);
        return true;
    }
    return ReadRegistryDword(kGameSettingsKey, kUnlockValueName, mask) != 0;
}

void WriteStoredMask(uint32_t mask) {
    uint8_t bytes[4];
    port::WriteLe32(bytes, mask);
    WriteRegistryBinary(kGameSettingsKey, kUnlockValueName, bytes, sizeof bytes);
}

// The stored mask, repaired: missing value written as the default, a value lacking a
// default bit replaced by the default.
uint32_t ReadRepairedMask() {
    uint32_t mask = 0;
    if (!ReadStoredMask(&mask)) {
        WriteStoredMask(kDefaultUnlockMask);
        return kDefaultUnlockMask;
    }
    // This repair is only returned, not written back; the stored value changes when
    // UnlockRiddenCycle next writes the mask.
    if ((mask & kDefaultUnlockMask) != kDefaultUnlockMask) mask = kDefaultUnlockMask;
    return mask;
}

const char* ModeTitle(int32_t mode) {
    if (mode == kModeRace) return "Rocket Racing";
    if (mode == kModeWar) return "Rocket War";
    return "Rocket Ball";
}

// Times count sixtieths of a second. For 3725 the minutes are 1, the seconds 125 / 60 = 2 and the
// hundredths 5 * 100 / 60 = 8, printed as 01:02.08.
void PrintTime(InfoBox* box, int32_t t) {
    box->Printf("%02d:%02d.%02d", t / 3600, (t % 3600) / 60, (t % 60) * 100 / 60);
}

} // namespace

uint32_t ReadCycleUnlockMask() {
    uint32_t mask = ReadRepairedMask();
    if (gOptionFlags & kOptionUnlockAll) mask = kCheatUnlockMask;
    // The bit is cleared last, so not even the unlock option can let it through.
    return mask & ~kNeverUnlockedBit;
}

void UnlockRiddenCycle() {
    if (!gLocalRider || !gLocalRider->rocket) return;
    const int32_t type = gLocalRider->rocket->cycleType;
    // The mask as the cycle selection reads it: with the unlock cheat on, the first four
    // types, so a win then stores 0xF plus the ridden type.
    uint32_t mask = ReadRepairedMask();
    if (gOptionFlags & kOptionUnlockAll) mask = kCheatUnlockMask;
    // The range test keeps the shift valid. With the cheat on, type 5 turns 0xF into 0x2F.
    if (type >= 0 && type < kUnlockCycleTypes) mask |= 1u << type;
    WriteStoredMask(mask & ~kNeverUnlockedBit);
    gCycleType = type;
}

// An entry is tried only if neither the caller nor the local rider rules it out. When the score
// gets a place, the function returns before the timer is set; in the other cases the box gets 15
// seconds.
void ShowHighScoreBox(int noEntry) {
    if (IsNetworkGame()) return;
    if (gLocalRider && gLocalRider->noHighScore) noEntry = 1;
    delete gHighScoreBox;
    int32_t width = DisplayWidth();
    int32_t height = DisplayHeight() - kHudHeight;
    gHighScoreBox =
        new HighScoreBox(gLevelFileName, ModeTitle(gGameMode), gLevelDisplayName, 0, width, height);
    if (!noEntry) {
        int32_t score = 0;
        if (gGameMode == kModeRace)
            score = GetElapsedMatchTime();
        else if (gHomeTeam)
            score = gHomeTeam->goals;
        if (gHighScoreBox->InsertScore(score) >= 0) {
            QueueAnnouncement(kAnnounceHighScore);
            return;
        }
    }
    gHighScoreBox->SetTimer(kHighScoreBoxMs);
}

void RecordFinalScores() {
    std::vector<FinisherRecord*> records;
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* rider = static_cast<Rider*>(node);
        if (rider->riderType == kRiderTypeHeavy) continue;
        // Team ids are narrowed to 16 bits and sign-extended, so 0xFFFF becomes -1.
        // ShowMatchResults converts them the same way when it compares riders with records.
        records.push_back(new FinisherRecord(rider->name, int32_t(int16_t(rider->teamId)),
                                             rider->riderType, rider->score, rider->ownGoals));
    }
    // Selection sort, highest first; equal results keep their order.
    for (size_t i = 0; i < records.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < records.size(); ++j) {
            // The strict comparison picks the first of equal results, and moving the record
            // instead of swapping it keeps the rest in order. Results 3, 5, 5 become 5, 3, 5 and
            // then 5, 5, 3, with the two fives in their first order.
            if (records[j]->result > records[best]->result) best = j;
        }
        FinisherRecord* chosen = records[best];
        records.erase(records.begin() + std::ptrdiff_t(best));
        records.insert(records.begin() + std::ptrdiff_t(i), chosen);
    }
    for (FinisherRecord* record : records) gFinishers.Append(record);
    ShowMatchResults();
}

void ShowMatchResults() {
    // Must come before the new box is made: it deletes the previous gResultsBox and nulls the
    // pointer.
    ClearMatchPanels();
    const int32_t rowHeight = GetPortraitHeight(0) + 3;
    const int32_t portraitWidth = GetPortraitWidth(0);
    const bool teams = gTeamPlay != 0;

    if (gGameMode == kModeRace) {
        RankRacers();
        if (IsNetworkGame()) {
            // The places end with a null entry. Only riders whose network controller has left are
            // considered.
            for (int32_t place = 0; gRacePlaces[place]; ++place) {
                Rider* rider = gRacePlaces[place];
                if (!rider->controller || !NetControllerHasLeft(rider->controller)) continue;
                // A leaver who already finished is listed once, with its time.
                bool listed = false;
                for (FinisherNode* n = gFinishers.head; n && !listed; n = n->next)
                    listed = n->record->riderType == rider->riderType &&
                             n->record->teamId == int32_t(int16_t(rider->teamId)) &&
                             std::strcmp(n->record->name, rider->name) == 0;
                if (listed) continue;
                // The result of -1 marks a rider without a time, which the table prints as DNF.
                gFinishers.Append(new FinisherRecord(rider->name, int32_t(int16_t(rider->teamId)),
                                                     rider->riderType, -1, 0));
            }
        }
    }

    const int32_t n = gFinishers.Count();
    // Besides the finishers, team play needs a heading row and two rows per team for the total and
    // the gap below it. Four finishers make 9 rows with teams and 6 without.
    const int32_t rows = n + (teams ? 5 : 2);
    gResultsBox = new ResultsBox(kResultsBoxWidth, rows * rowHeight + 10, kResultsBoxMs);
    ResultsBox* box = gResultsBox;
    Pixmap* portrait0 = GetPortrait(0);
    if (box->raster && portrait0) {
        // The portraits' key becomes the box's: the box is filled with it again, so that its
        // empty parts stay transparent whatever key the font gave it.
        box->raster->SetColorKey(portrait0->GetColorKey());
        box->Clear();
    }
    box->NewLine();
    box->cursorX = box->lineStartX = 0;
    box->cursorY = 0;

    int32_t columnX = 0;
    if (!teams) {
        box->Printf("RANK\n");
        const int32_t y0 = box->cursorY;
        for (int32_t i = 1; i <= n; ++i) {
            box->cursorX = box->lineStartX = 0;
            // Row i lies i row heights below the heading line. The player rows start one row
            // height below a heading of their own at the same y, so ranks and names line up.
            box->cursorY = y0 + i * rowHeight;
            box->Printf("%d", i);
        }
        columnX = 95;
    }
    box->cursorX = box->lineStartX = columnX;
    box->cursorY = 0;
    box->Printf("PLAYER");
    box->SetAlign(2);
    box->Printf(gGameMode == kModeRace ? "TIME\n" : "SCORE\n");
    box->SetAlign(0);
    int32_t y = box->cursorY + rowHeight;

    const int passes = teams ? 2 : 1;
    // Team play lists team 1 and then team 2, each followed by its total; otherwise one pass lists
    // everybody.
    for (int pass = 0; pass < passes; ++pass) {
        const int32_t team = pass + 1;
        // A race keeps the smallest time, so it starts from kNoBestTime; the other modes add up
        // from 0.
        int32_t accumulator = gGameMode == kModeRace ? kNoBestTime : 0;
        for (FinisherNode* node = gFinishers.head; node; node = node->next) {
            FinisherRecord* record = node->record;
            if (teams && record->teamId != team) continue;
            Pixmap* portrait = GetPortrait(record->riderType);
            if (box->raster && portrait)
                portrait->CopyTo(box->raster, columnX, y, 0, 0, portrait->width, portrait->height);
            box->cursorX = box->lineStartX = columnX + portraitWidth + 10;
            box->cursorY = y;
            box->Printf("%s", record->name);
            box->SetAlign(2);
            if (gGameMode == kModeBall) {
                // A result of 5 with a second value of 2 prints as 3/2.
                if (teams)
                    box->Printf("%d/%d", record->result - record->secondValue, record->secondValue);
                else
                    box->Printf("%d", record->result);
                accumulator += record->result;
            } else if (gGameMode == kModeRace) {
                // Negative results stay out of the best time, as -1 would otherwise beat every
                // real time.
                if (record->result < 0) {
                    box->Printf("DNF");
                } else {
                    PrintTime(box, record->result);
                    if (record->result < accumulator) accumulator = record->result;
                }
            } else {
                box->Printf("%d", record->result);
                accumulator += record->result;
            }
            box->SetAlign(0);
            y += rowHeight;
        }
        if (!teams) continue;
        if (box->raster && gDisplay)
            box->raster->FillRect(gDisplay->MakeColor(255, 255, 0), 0, y, kResultsBoxWidth, 2);
        y += 2;
        box->cursorX = box->lineStartX = 0;
        box->cursorY = y;
        const char* side = team == 1 ? "Home" : "Away";
        box->Printf(gGameMode == kModeRace ? "%s Team Best Time" : "%s Team Total", side);
        box->SetAlign(2);
        if (gGameMode == kModeBall) {
            // The ball total comes from the team itself, not from the sum of the listed players; a
            // team that is not found shows 0.
            Team* record = FindTeam(team);
            box->Printf("%d", record ? record->score : 0);
        } else if (gGameMode == kModeWar) {
            // An untouched kNoBestTime means that nobody on the team finished.
            box->Printf("%d", accumulator);
        } else if (accumulator == kNoBestTime) {
            box->Printf("DNF");
        } else {
            PrintTime(box, accumulator);
        }
        box->SetAlign(0);
        y += 2 * rowHeight;
    }
    // Encoding waits until all the text and portraits are in the raster.
    if (gDisplay && gDisplay->kind == kDisplayAccelerated && box->raster)
        box->raster->EncodeSprite();
    // Emptied only after drawing, so the next match starts with no finishers.
    gFinishers.Clear();
}

// In network games without teams, gAwayTeam stands for the best-scoring rival of the home team,
// and the away line shows its goals.
void UpdateLeaderScoreItem() {
    if (!IsNetworkGame() || gTeamPlay) return;
    Team* leader = nullptr;
    for (Team* team = FirstTeam(); team; team = NextTeam(team)) {
        if (team == gHomeTeam || team->goals <= 0) continue;
        // A tie goes to the team met first: with goals of 2, 3 and 3 the second team leads.
        if (!leader || team->goals > leader->goals) leader = team;
    }
    // With the leader unchanged, the line and its portrait are left as they are.
    if (leader && leader == gAwayTeam) return;
    gAwayTeam = leader;
    if (leader) {
        if (!gAwayScoreItem) {
            gAwayScoreItem = new HudText(FontSpec{kHudFont, 0, 0, 0},
                                         kAwayScoreRight - GetPortraitWidth(leader->riderType),
                                         kHudLineY, 0, "Score: %d", 0);
            gMessageList->Add(gAwayScoreItem);
            SetScoreMessageTop(gAwayScoreItem->y + gAwayScoreItem->GetHeight() + 2);
        }
        SetHudItemValue(gAwayScoreItem, leader->goals);
        gAwayScoreItem->SetPicture(GetPortrait(leader->riderType));
    } else if (gAwayScoreItem) {
        gMessageList->Remove(gAwayScoreItem);
        // The pointer is nulled so that the next leader gets a new line, and score messages move
        // back up to the home line's height.
        gAwayScoreItem = nullptr;
        SetScoreMessageTop(gHomeScoreItem ? gHomeScoreItem->y : kHudLineY);
    }
}
