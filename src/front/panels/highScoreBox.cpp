/*
 * Keeps a level's high score table, from its file to the screen and back. The constructor loads
 * the table or builds a default one, RebuildText prints it into the box, and InsertScore puts a
 * new score in its row and opens a text field over the name. When that field reports a change,
 * Update stores the name, saves the table and starts the closing timer. The rows must stay sorted
 * best first, since InsertScore takes the first row that the new score beats. Without a level the
 * table functions do nothing.
 */
#include "front/panels/highScoreBox.h"

#include "front/panels/textEntryPanel.h"
#include "match/combatScore.h"
#include "match/playState.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/devFile.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"
#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"
#include "port/win32/file.h"
#include "world/level.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr FontStyle kHeaderFont = {"ylws02m", 0, 0, 0, 0, 0};
constexpr char kHighScoreDirectory[] = "highscr";
constexpr char kHighScoreExtension[] = "hsr";
constexpr int32_t kNameColumnX = 88;
constexpr int32_t kClosingMs = 5000;

// The race factors rise because a lower time is better, while the war and ball factors fall, so
// each default table comes out best first. A qualifying time of 3600 gives 3600 x 0.9011 =
// 3243.96, stored as 3243.
constexpr float kRaceFactors[kHighScoreEntries] = {0.9011f, 0.9532f, 0.9853f, 1.0074f, 1.0595f,
                                                   1.1016f, 1.2037f, 1.3058f, 1.4079f, 1.509f};
constexpr float kWarFactors[kHighScoreEntries] = {1.5f, 1.4f,  1.35f, 1.3f,  1.25f,
                                                  1.2f, 1.15f, 1.1f,  1.05f, 1.0f};
// Used when no points limit is set outside training, multiplied by the number of placed riders:
// the last row with 6 riders is 6000.
constexpr int32_t kWarBases[kHighScoreEntries] = {8650, 7330, 6060, 5120, 4405,
                                                  4035, 3715, 3510, 1850, 1000};
constexpr float kBallFactors[kHighScoreEntries] = {1.9f, 1.8f, 1.7f, 1.6f, 1.5f,
                                                   1.4f, 1.3f, 1.2f, 1.1f, 1.0f};

// The setting in single precision times the factor, rounded to single precision, truncated.
uint32_t Scaled(float setting, float factor) {
    const float product = setting * factor;
    return static_cast<uint32_t>(static_cast<int32_t>(product));
}

// The directory's game path below the installation directory.
std::string HighScoreDirectory() {
    return gRootDirectory + "\\" + kHighScoreDirectory;
}

} // namespace

// Writes a 16-bit count, then for each entry a 16-bit name length, the name without a closing zero
// and a 32-bit score, all little-endian. One entry named Bob takes 2 + 2 + 3 + 4 = 11 bytes.
std::vector<uint8_t> EncodeHighScores(const std::vector<HighScoreEntry>& entries) {
    std::vector<uint8_t> out;
    port::AppendLe16(out, static_cast<uint16_t>(entries.size()));
    for (const HighScoreEntry& entry : entries) {
        const size_t length =
            std::min(entry.name.size(), static_cast<size_t>(kHighScoreFileNameLimit));
        port::AppendLe16(out, static_cast<uint16_t>(length));
        out.insert(out.end(), entry.name.begin(), entry.name.begin() + length);
        port::AppendLe32(out, entry.score);
    }
    return out;
}

// The result is cleared first and filled only when each record has been read, so a failure leaves
// it empty and never half full. Bytes after the last record are ignored.
bool DecodeHighScores(const uint8_t* data, size_t size, std::vector<HighScoreEntry>* entries) {
    entries->clear();
    size_t at = 0;
    if (size < 2) return false;
    const int16_t count = static_cast<int16_t>(port::ReadLe16(data));
    at = 2;
    if (count < 0 || count > kHighScoreEntries) return false;
    std::vector<HighScoreEntry> read;
    for (int16_t i = 0; i < count; ++i) {
        if (size - at < 2) return false;
        // Read as signed, so a length above 32767 turns negative and is refused below.
        const int16_t length = static_cast<int16_t>(port::ReadLe16(data + at));
        at += 2;
        if (length < 0 || length > kHighScoreFileNameLimit) return false;
        // One check covers the name and the score behind it, so the reads below stay inside the
        // data.
        if (size - at < static_cast<size_t>(length) + 4) return false;
        HighScoreEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(data + at), size_t(length));
        // A name ends at its first zero byte, as the game's strings do.
        entry.name.resize(std::strlen(entry.name.c_str()));
        at += size_t(length);
        entry.score = port::ReadLe32(data + at);
        at += 4;
        read.push_back(std::move(entry));
    }
    *entries = std::move(read);
    return true;
}

HighScoreBox::HighScoreBox(const char* level, const char* titleText, const char* subtitleText,
                           Pixmap* picture, int32_t width, int32_t height)
    : InfoBox(picture, 0, 0, width, height, 0, 0, 1) {
    if (level) {
        levelFile = level;
        hasLevelFile = 1;
    }
    title = titleText ? titleText : "";
    subtitle = subtitleText ? subtitleText : "";
    tableRedraw = 0;
    if (!LoadTable()) BuildDefaultTable();
}

HighScoreBox::~HighScoreBox() {
    if (tableRedraw) SaveTable();
    delete tableFont;
}

// Without an installation directory there is no place for the file.
int HighScoreBox::LoadTable() {
    if (!hasLevelFile || gRootDirectory.empty()) return 0;
    port::win32::CreateDirectory(HighScoreDirectory().c_str());
    std::FILE* file =
        OpenDataFile(kHighScoreDirectory, levelFile.c_str(), kHighScoreExtension, "rb");
    if (!file) return 0;
    // The largest table: a count and ten records of the longest name.
    constexpr size_t kLargest = 2 + kHighScoreEntries * (2 + kHighScoreFileNameLimit + 4);
    std::vector<uint8_t> bytes(kLargest + 1);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::vector<HighScoreEntry> read;
    if (!DecodeHighScores(bytes.data(), size, &read)) return 0;
    entries = std::move(read);
    entryCount = static_cast<int16_t>(entries.size());
    return 1;
}

int HighScoreBox::SaveTable() {
    if (!hasLevelFile || gRootDirectory.empty()) return 0;
    char path[kPathBufferSize];
    if (!MakePath(path, gRootDirectory.c_str(), kHighScoreDirectory, levelFile.c_str(),
                  kHighScoreExtension))
        return 0;
    port::win32::CreateDirectory(HighScoreDirectory().c_str());
    const std::vector<uint8_t> bytes = EncodeHighScores(entries);
    return port::win32::WriteFileAtomically(port::win32::ResolvePath(path), bytes.data(),
                                            bytes.size())
               ? 1
               : 0;
}

void HighScoreBox::BuildDefaultTable() {
    if (!hasLevelFile) return;
    entries.assign(kHighScoreEntries, HighScoreEntry{});
    entryCount = kHighScoreEntries;
    for (int32_t i = 0; i < kHighScoreEntries; ++i) {
        uint32_t value = 0;
        if (gGameMode == kModeRace) {
            value = Scaled(static_cast<float>(gQualifyingTime), kRaceFactors[i]);
        } else if (gGameMode == kModeWar) {
            if (gWarPointsToWin != 0)
                value = Scaled(static_cast<float>(gWarPointsToWin), kWarFactors[i]);
            else if (gTraining)
                value = Scaled(500.0f, kWarFactors[i]);
            else
                value = static_cast<uint32_t>(kWarBases[i] * gPlacedRiderCount);
        } else {
            value = Scaled(static_cast<float>(gPointsToWin), kBallFactors[i]);
        }
        entries[i].score = value;
        // The mask keeps the index between 0 and 7, and the row number is the argument to the
        // random function.
        entries[i].name = kComputerRiderNames[DeterministicRandom(uint32_t(i)) & 7];
    }
    tableRedraw = 1;
}

// Besides printing, this sets firstRowY, lineHeight and the font that InsertScore needs to place
// the name field. Names and scores are printed in two passes from the same top row, which keeps
// the columns level.
void HighScoreBox::RebuildText() {
    if (!hasLevelFile) return;
    Clear();
    cursorX = lineStartX = 0;
    cursorY = 10;
    SetAlign(1);
    SetFont(&kHeaderFont);
    char line[kPanelTextSize];
    std::snprintf(line, sizeof line, gGameMode == kModeRace ? "%s Hall of Fame" : "%s High Scores",
                  title.c_str());
    Printf("%s\n", line);
    Printf("\"%s\"\n", subtitle.c_str());
    SetAlign(0);
    nameColumnX = kNameColumnX;
    scoreColumnX = GetWidth() / 2 + 132;
    firstRowY = cursorY;
    if (!tableFont) tableFont = new FontStyle{"ylws01s", 0, 0, 0, 0, 0};
    SetFont(tableFont);
    Font* face = GetFont();
    lineHeight = face ? face->GetHeight() : 0;
    cursorX = lineStartX = nameColumnX;
    cursorY = firstRowY;
    for (const HighScoreEntry& entry : entries) Printf("%s\n", entry.name.c_str());
    cursorX = lineStartX = scoreColumnX;
    cursorY = firstRowY;
    for (const HighScoreEntry& entry : entries) {
        const uint32_t t = entry.score;
        // Race times count sixtieths of a second: 3243 is 54 seconds and 3 ticks, and 3 x 100 / 60
        // = 5, so it prints 00:54.05.
        if (gGameMode == kModeRace)
            Printf("%02u:%02u.%02u\n", t / 3600, (t / 60) % 60, (t % 60) * 100 / 60);
        else
            Printf("%u\n", t);
    }
    tableRedraw = 1;
}

// Returns the row the score took, or -1 if it did not make the table. While a name is still being
// typed it returns 0 and leaves the table alone.
int32_t HighScoreBox::InsertScore(int32_t score) {
    // Without a level there is no table to enter: 0 would read as an open name entry.
    if (!hasLevelFile) return -1;
    if (nameEntry) return 0;
    newEntryIndex = -1;
    const uint32_t offered = static_cast<uint32_t>(score);
    const bool race = gGameMode == kModeRace;
    int32_t at = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The comparison is strict, so a score equal to an existing one goes below it, and one
        // that only ties the last row is not entered.
        if (race ? entries[i].score > offered : entries[i].score < offered) {
            at = static_cast<int32_t>(i);
            break;
        }
    }
    if (at < 0) {
        RebuildText();
        return -1;
    }
    // The last row makes room, so the table keeps its length. The position is at most that last
    // row, so it is still valid after the removal.
    entries.pop_back();
    entries.insert(entries.begin() + at, HighScoreEntry{std::string(), offered});
    newEntryIndex = at;
    RebuildText();

    // Needs the RebuildText call above. With a first row at 50 and a line height of 16, row 3
    // starts at 98.
    const int32_t rowY = firstRowY + at * lineHeight;
    const int32_t fieldWidth = GetWidth() / 2 - 20;
    Pixmap* field = ready ? CreatePanelRaster(fieldWidth, lineHeight, 1) : nullptr;
    if (field) {
        field->SetColorKey(raster->GetColorKey());
        field->FillRect(raster->GetColorKey(), 0, 0, field->width, field->height);
        // Copies the row's part of the box picture into the field, so the field shows the same
        // background as the box around it.
        raster->CopyTo(field, 0, 0, kNameColumnX, rowY, fieldWidth, lineHeight);
        nameEntry =
            new TextEntryPanel(field, kNameColumnX, rowY, fieldWidth, lineHeight,
                               kHighScoreNameLength, 13, 0, 0, OnAcceleratedDisplay() ? 1 : 0);
        nameEntry->SetFont(tableFont);
        nameEntry->Clear();
        cursorX = kNameColumnX;
        cursorY = rowY;
        AddChild(nameEntry);
    } else {
        // No name can be typed without a picture: the row keeps an empty name and the box
        // closes as after an entry.
        SaveTable();
        SetTimer(kClosingMs);
    }
    tableRedraw = 1;
    if (!OnAcceleratedDisplay()) {
        // The scale grows by 0.05 from 0.025, so step 20 would reach 1.025 and is cut to 1. Update
        // makes at most one step per call, and only after more than 10 ms.
        zoomScale = 0.025f;
        zoomTime = 0;
        zoomActive = 1;
    }
    return at;
}

int HighScoreBox::Update(int32_t elapsedMs, int32_t*) {
    if (!hasLevelFile) return InfoBox::Update(elapsedMs, nullptr);
    if (zoomActive) {
        zoomTime += elapsedMs;
        if (zoomTime > 10) {
            zoomScale += 0.05f;
            if (zoomScale >= 1.0f) {
                zoomScale = 1.0f;
                zoomActive = 0;
            }
            zoomTime = 0;
        }
    }
    int32_t childChanged = 0;
    const int expired = InfoBox::Update(elapsedMs, &childChanged);
    // A change reported by the children means the name is finished. The text is copied before the
    // field is removed, and clearing nameEntry lets InsertScore accept a new score.
    if (childChanged && nameEntry) {
        if (newEntryIndex >= 0 && newEntryIndex < static_cast<int32_t>(entries.size())) {
            size_t length = 0;
            while (length < size_t(kHighScoreNameLength) && nameEntry->text[length]) ++length;
            entries[size_t(newEntryIndex)].name.assign(nameEntry->text, length);
        }
        RemoveChild(nameEntry);
        nameEntry = nullptr;
        RebuildText();
        SaveTable();
        SetTimer(kClosingMs);
    }
    return expired;
}

void HighScoreBox::Draw(Pixmap* target) {
    if (!raster || !hasLevelFile) return;
    // Without acceleration the name field is drawn into the box's own raster, so it shares the
    // zoom. With acceleration it is drawn on the target after the box, at the end of this method.
    if (!OnAcceleratedDisplay())
        for (ChildNode* node = children; node; node = node->next) node->panel->Draw(raster);
    if (tableRedraw) {
        tableRedraw = 0;
        EncodeForDrawing(raster);
    }
    if (zoomActive && ready && visible && target) {
        const int32_t w = GetWidth(), h = GetHeight();
        const int32_t zw = static_cast<int32_t>(static_cast<float>(w) * zoomScale);
        const int32_t zh = static_cast<int32_t>(static_cast<float>(h) * zoomScale);
        // A small box can shrink to nothing at first: a height of 30 x 0.025 truncates to 0. The
        // picture grows from the box's centre, so a 400 wide box starts 10 wide at x + 195.
        if (zw > 0 && zh > 0)
            raster->StretchTo(target, x + w / 2 - zw / 2, y + h / 2 - zh / 2, zw, zh, 0, 0, 0, 0);
    } else {
        Panel::Draw(target);
    }
    if (OnAcceleratedDisplay() && nameEntry) nameEntry->Draw(target);
}
