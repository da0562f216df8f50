/*
 * Loads the pictures, animations and fonts of the selection screens in one constructor and frees
 * them in one destructor. The constructor works through four groups (rider, mode, cycle, level),
 * and each group sets its palette before it makes key colours and loads pictures. Those palettes
 * belong to the screen machine, which must have loaded them first and frees them itself. Most
 * loads may fail and leave a null or empty picture, so users of the members have to check them.
 */
#include "front/screens/frontEndSession.h"

#include "front/screens/fontRef.h"
#include "front/screens/frontEndPictures.h"
#include "front/screens/gameApp.h"
#include "front/screens/menuScreen.h"
#include "platform/core/clock.h"
#include "platform/core/devFile.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/display/rleAnimation.h"
#include "platform/shell/main.h"

#include <cstring>
#include <string>

const char* const kRiderCardNames[kRiderCardCount] = {"card0", "card1", "card2", "card3",
                                                      "card4", "card5", "card6", "card7"};
// Indices 6 and 7 name the same file, here and in the button table, but each index loads and owns
// its own copy.
const char* const kCycleAnimationNames[kCycleCount] = {"rocket1", "rocket2", "rocket3", "rocket4",
                                                       "rocket5", "rocket6", "rocket7", "rocket7",
                                                       "rocket9", "rocket10"};
const char* const kCycleButtonNames[kCycleCount][2] = {
    {"r1", "r1_on"}, {"r2", "r2_on"}, {"r3", "r3_on"}, {"r4", "r4_on"}, {"r5", "r5_on"},
    {"r6", "r6_on"}, {"r7", "r7_on"}, {"r7", "r7_on"}, {"r9", "r9_on"}, {"r10", "r10_on"}};

namespace {

struct ModeMovieRow {
    const char* movie;
    const char* overlay;
    int32_t x;
    int32_t y;
};
// The rows follow the order war, race, ball, not the order on screen: by x, ball (56) comes first,
// then war (232), then race (409). The button table below uses the same order and positions, so a
// change to one belongs in both.
constexpr ModeMovieRow kModeMovieTable[3] = {
    {"rwarmov", "war3", 232, 187}, {"racemov", "race3", 409, 187}, {"rballmov", "ball3", 56, 187}};

struct ModeAnimationRow {
    const char* name;
    int32_t x;
    int32_t y;
    int32_t framesPerSecond;
};
constexpr ModeAnimationRow kModeAnimationTable[3] = {
    {"flying", 0, 0, 15}, {"flag1", 215, 26, 10}, {"flag2", 402, 26, 11}};

struct ModeButtonRow {
    const char* stepOne;
    const char* stepTwo;
    int32_t x;
    int32_t y;
};
constexpr ModeButtonRow kModeButtonTable[3] = {
    {"war1", "war2", 232, 187}, {"race1", "race2", 409, 187}, {"ball1", "ball2", 56, 187}};

void Assert(bool condition, int line) {
    if (!condition)
        ReportError(0, "Internal error", "Assertion failed: file %s, line %u", "gameApp",
                    static_cast<unsigned>(line));
}

Pixmap* Plain(int kind, const char* name) {
    return LoadFrontEndPicture(kind, name, 0, 0, 0);
}

// The key is a colour value from MakeColor, so it has to be made while the palette of the
// picture's group is set.
Pixmap* Keyed(int kind, const char* name, uint32_t key, int keepPalette = 0) {
    return LoadFrontEndPicture(kind, name, 1, keepPalette, key);
}

// An empty raster of the picture's size, or of the fallback size when it has none.
Pixmap* RasterLike(const Pixmap* picture, int fallbackWidth, int fallbackHeight) {
    // A null, invalid or zero-sized picture takes the fallback size, so its width and height are
    // read only when HasPicture has accepted it.
    const bool sized = HasPicture(picture);
    return gDisplay->CreatePixmap(sized ? picture->width : fallbackWidth,
                                  sized ? picture->height : fallbackHeight, 0, nullptr, 0, nullptr);
}

// Returns a FontRef even when the font did not load, so callers have to check its font member. The
// caller owns the result and calls Release before deleting it.
FontRef* LoadFont(const char* name) {
    auto* ref = new FontRef();
    const std::string copy = name; // the loader gets a private copy of the name
    ref->Load(copy.c_str(), 0, 0);
    if (ref->font) ref->font->SetColor(0, 0, 0);
    return ref;
}

} // namespace

int HasPicture(const Pixmap* picture) {
    return picture && picture->valid && picture->width > 0 && picture->height > 0 ? 1 : 0;
}

// The caller owns the animation. It comes back not yet started by this function, so the caller
// sets the interval and calls Start.
RleAnimation* LoadFrontEndAnimation(const char* name, int keyed) {
    char path[kPathBufferSize];
    // A movie that is not there gives no animation (the loader would end the program).
    if (!DataFileExists(path, "data\\select\\movies", name, "rle")) return nullptr;
    auto* animation = new RleAnimation(path, keyed);
    // An animation that is not running after construction counts as unreadable and is deleted, so
    // callers have only null to test.
    if (!animation->running) {
        delete animation;
        return nullptr;
    }
    return animation;
}

FrontEndSession::FrontEndSession() {
    for (ModeMovie& m : modeMovies) m.movie = nullptr, m.overlay = nullptr;
    // Without a display every member stays null, which the destructor accepts.
    if (!gDisplay) return;
    DisplayDevice* d = gDisplay;

    d->SetPalette(gRiderSelectPalette);
    const uint32_t red = d->MakeColor(255, 0, 0);
    riderBackground = Plain(0, "rdrsel");
    riderOverlay = Keyed(1, "rdrsel_1", red);
    riderCardOverlay = Keyed(1, "rdrsel_0", red);
    for (int i = 0; i < kRiderCardCount; ++i) riderCards[i] = Plain(0, kRiderCardNames[i]);

    d->SetPalette(gModeSelectPalette);
    modeBackground = Plain(0, "consel2");
    // Made under the mode palette and used for both the overlays here and the mode buttons further
    // down, so both have to stay inside this palette group.
    const uint32_t darkRed = d->MakeColor(214, 0, 0);
    for (int i = 0; i < 3; ++i) {
        const ModeMovieRow& row = kModeMovieTable[i];
        modeMovies[i].overlay = Keyed(1, row.overlay, darkRed, 1);
        Assert(modeMovies[i].overlay != nullptr, __LINE__);
        modeMovies[i].x = row.x;
        modeMovies[i].y = row.y;
        modeMovies[i].movie = LoadFrontEndAnimation(row.movie, 0);
        if (modeMovies[i].movie) {
            // The interval is in milliseconds: 66 gives about 15 frames a second.
            modeMovies[i].movie->interval = 66;
            modeMovies[i].movie->Start(ElapsedMilliseconds());
        }
    }
    for (int i = 0; i < 3; ++i) {
        const ModeAnimationRow& row = kModeAnimationTable[i];
        RleAnimation* animation = LoadFrontEndAnimation(row.name, 1);
        modeAnimations[i] = {animation, row.x, row.y};
        if (!animation) continue;
        // Whole-number division: 15 frames a second give 66 ms, 10 give 100 ms and 11 give 90 ms.
        animation->interval = 1000 / row.framesPerSecond;
        animation->Start(ElapsedMilliseconds());
        // The top left pixel of the current frame serves as the transparent colour, so that corner
        // of the artwork has to be background.
        if (Pixmap* frame = animation->GetPixmap()) animation->SetColorKey(frame->GetPixel(0, 0));
    }
    // Only "flying" gets these values. They are set after the loop has called Start, so they hold
    // over whatever Start put there.
    if (RleAnimation* flying = modeAnimations[0].animation) {
        flying->loopCount = 0;
        flying->state = 1;
    }
    RleAnimation* war = modeMovies[0].movie;
    // The scratch raster takes the size of the war movie alone, or 32 by 32 when that movie is
    // missing or has no width.
    modeMovieScratch = war && war->width > 0
                           ? d->CreatePixmap(war->width, war->height, 0, nullptr, 0, nullptr)
                           : d->CreatePixmap(32, 32, 0, nullptr, 0, nullptr);
    Assert(modeMovieScratch != nullptr, __LINE__);
    // Loaded with key 0 first; the real key is the mask's own top left pixel, which can be read
    // only once the picture is there.
    stadiumMask = Keyed(0, "stadmask", 0, 1);
    if (stadiumMask && stadiumMask->valid) stadiumMask->SetColorKey(stadiumMask->GetPixel(0, 0));
    stadiumScratch = RasterLike(stadiumMask, 1, 1);
    stadiumBackground = RasterLike(stadiumMask, 1, 1);
    // Keeps the top left part of the mode background, as large as the mask, in a raster of its
    // own.
    if (modeBackground && stadiumBackground)
        modeBackground->CopyTo(stadiumBackground, 0, 0, 0, 0, stadiumBackground->width,
                               stadiumBackground->height);
    for (int i = 0; i < 3; ++i) {
        const ModeButtonRow& row = kModeButtonTable[i];
        modeButtons[i] = {Keyed(0, row.stepOne, darkRed), Keyed(0, row.stepTwo, darkRed), row.x,
                          row.y};
    }

    d->SetPalette(gCycleSelectPalette);
    cycleBackground = Plain(0, "Cyclesel");
    signPlain = Plain(1, "cysin");
    signArena = Plain(1, "arena");
    signLounge = Plain(1, "lounge");
    lampGlow = Plain(0, "lmpglw");
    lampBackground = RasterLike(lampGlow, 1, 1);
    // Keeps the patch of the cycle background that starts at x 59, y 7 and is as large as the lamp
    // glow picture.
    if (cycleBackground && lampBackground)
        cycleBackground->CopyTo(lampBackground, 0, 0, 59, 7, lampBackground->width,
                                lampBackground->height);
    for (int i = 0; i < kCycleCount; ++i) {
        cycleAnimations[i] = LoadFrontEndAnimation(kCycleAnimationNames[i], 0);
        if (cycleAnimations[i]) {
            cycleAnimations[i]->Start(ElapsedMilliseconds());
            cycleAnimations[i]->interval = 125;
        }
    }
    for (int i = 0; i < kCycleCount; ++i)
        cycleButtons[i] = {Plain(0, kCycleButtonNames[i][0]), Plain(0, kCycleButtonNames[i][1])};

    d->SetPalette(gLevelSelectPalette);
    levelBackground = Plain(0, "levelsel");
    levelFontBlue = LoadFont("blws02m");
    levelFontRed = LoadFont("rdws02m");
    const uint32_t yellow = d->MakeColor(255, 255, 0);
    markCross = Keyed(1, "bluex", yellow);
    markEmpty = Keyed(1, "empty", yellow);
    markCheck = Keyed(1, "redcheck", yellow);
}

// Everything the constructor loads is owned here alone, so a new pointer member also has to be
// added to one of these loops. Null members need no test, because delete ignores them.
FrontEndSession::~FrontEndSession() {
    for (ModeMovie& m : modeMovies) {
        delete m.movie;
        delete m.overlay;
    }
    for (ModeAnimation& a : modeAnimations) delete a.animation;
    for (Pixmap* p :
         {riderBackground, riderOverlay, riderCardOverlay, modeBackground, modeMovieScratch,
          stadiumMask, stadiumScratch, stadiumBackground, cycleBackground, signPlain, signArena,
          signLounge, lampBackground, lampGlow, levelBackground, markCross, markEmpty, markCheck})
        delete p;
    for (Pixmap* p : riderCards) delete p;
    for (ModeButton& b : modeButtons) {
        delete b.stepOne;
        delete b.stepTwo;
    }
    for (RleAnimation* a : cycleAnimations) delete a;
    for (CycleButton& b : cycleButtons) {
        delete b.normal;
        delete b.lit;
    }
    for (FontRef* f : {levelFontBlue, levelFontRed}) {
        // The fonts do need the null test, since Release is called through the pointer before the
        // delete.
        if (!f) continue;
        f->Release();
        delete f;
    }
}
