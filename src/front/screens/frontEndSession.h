// The pictures, animations and fonts of the selection screens, loaded once while the menus
// run and freed whenever a match starts.
#pragma once

#include <cstdint>

class FontRef;
class Pixmap;
class RleAnimation;

struct ModeMovie {
    RleAnimation* movie;
    Pixmap* overlay;
    int32_t x;
    int32_t y;
};

struct ModeAnimation {
    RleAnimation* animation;
    int32_t x;
    int32_t y;
};

struct ModeButton {
    Pixmap* stepOne;
    Pixmap* stepTwo;
    int32_t x;
    int32_t y;
};

struct CycleButton {
    Pixmap* normal;
    Pixmap* lit;
};

inline constexpr int kRiderCardCount = 8;
inline constexpr int kCycleCount = 10;

// The picture names of the rider cards, by rider type.
extern const char* const kRiderCardNames[kRiderCardCount];
// The turning-cycle animations and the cycle-change buttons, by cycle index.
extern const char* const kCycleAnimationNames[kCycleCount];
extern const char* const kCycleButtonNames[kCycleCount][2];

class FrontEndSession {
public:
    FrontEndSession();
    ~FrontEndSession();
    FrontEndSession(const FrontEndSession&) = delete;
    FrontEndSession& operator=(const FrontEndSession&) = delete;

    ModeMovie modeMovies[3] = {};         // war, race, ball
    ModeAnimation modeAnimations[3] = {}; // "flying", "flag1", "flag2"
    Pixmap* riderBackground = nullptr;
    Pixmap* riderOverlay = nullptr;
    Pixmap* riderCardOverlay = nullptr;
    Pixmap* riderCards[kRiderCardCount] = {};
    Pixmap* modeBackground = nullptr;
    Pixmap* modeMovieScratch = nullptr;
    Pixmap* stadiumMask = nullptr;
    Pixmap* stadiumScratch = nullptr;
    Pixmap* stadiumBackground = nullptr;
    ModeButton modeButtons[3] = {};
    Pixmap* cycleBackground = nullptr;
    RleAnimation* cycleAnimations[kCycleCount] = {};
    Pixmap* signPlain = nullptr;
    Pixmap* signArena = nullptr;
    Pixmap* signLounge = nullptr;
    Pixmap* lampBackground = nullptr;
    Pixmap* lampGlow = nullptr;
    CycleButton cycleButtons[kCycleCount] = {};
    Pixmap* levelBackground = nullptr;
    FontRef* levelFontBlue = nullptr;
    FontRef* levelFontRed = nullptr;
    Pixmap* markCross = nullptr;
    Pixmap* markEmpty = nullptr;
    Pixmap* markCheck = nullptr;
};

// An RLE animation of the movies directory, or null when its file is missing or unreadable.
RleAnimation* LoadFrontEndAnimation(const char* name, int keyed);
// 1 when the picture holds an image with a size.
int HasPicture(const Pixmap* picture);
