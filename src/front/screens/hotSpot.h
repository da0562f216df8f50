// The hot spots of menu screens: pictures or areas with an id that the player points at,
// highlights and chooses; a screen keeps them in one list.
#pragma once

#include <cstdint>

class Pixmap;

enum HotSpotKind : int32_t { kHotSpotTwoState = 0, kHotSpotArea = 1, kHotSpotPicture = 2 };

class HotSpot {
public:
    HotSpot(int x, int y, int id, Pixmap* offPicture, Pixmap* onPicture, Pixmap* offLitPicture,
            Pixmap* onLitPicture, int ownsPictures, int width, int height);
    // Deletes the owned pictures, then every hot spot behind this one.
    ~HotSpot();
    HotSpot(const HotSpot&) = delete;
    HotSpot& operator=(const HotSpot&) = delete;

    // Links the hot spot at the end of the list that starts here, only when it is valid;
    // an invalid one is deleted (the list would have owned it). 1 when linked.
    int Append(HotSpot* hotSpot);
    HotSpot* FindById(int id);
    // 1 and the first hot spot from here that accepts the point, else 0 and null.
    int FindAt(int x, int y, HotSpot** found);
    int HitTest(int x, int y);
    void Draw(Pixmap* target, int offsetX, int offsetY);
    void DrawList(Pixmap* target, int offsetX, int offsetY);
    // A two-state hot spot changes state count + 1 times, 100 ms apart.
    void Blink(Pixmap* target, int count);
    // The picture of the current look.
    Pixmap* CurrentPicture() const;

    Pixmap* onPicture = nullptr;
    Pixmap* offPicture = nullptr;
    Pixmap* offLitPicture = nullptr;
    Pixmap* onLitPicture = nullptr;
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t id = 0;
    HotSpot* next = nullptr;
    int32_t on = 0;
    int32_t highlighted = 0;
    int32_t kind = kHotSpotArea;
    int32_t valid = 0;
    int32_t ownsPictures = 0;
};

struct HotSpotDescriptor {
    const char* onName;
    const char* offName;
    const char* offLitName;
    int32_t x;
    int32_t y;
    int32_t id;
    int32_t keyMode; // 0 opaque, 2 keyed by each picture's top-left pixel, else the screen's key
    int32_t keepPalette;
};

// Navigation values besides hot-spot ids.
inline constexpr int32_t kNavStay = -1;      // no move at all
inline constexpr int32_t kNavNoRule = -2;    // this row has no rule: the next rows are asked
inline constexpr int32_t kNavFirstFree = -4; // the first hot spot that has no row of its own
// No rule either; the tables write them for down and up where the list order then applies.
inline constexpr int32_t kNavNoRuleDown = -5;
inline constexpr int32_t kNavNoRuleUp = -6;
inline constexpr int32_t kNavAnyHighlighted = -7; // a row for whichever hot spot is lit

struct NavigationRow {
    int32_t id; // a hot-spot id, or kNavAnyHighlighted
    int32_t left;
    int32_t right;
    int32_t up;
    int32_t down;
};

// The menu commands that the menu bindings put into the control word.
enum MenuCommand : uint32_t {
    kMenuActivate = 0x10,
    kMenuClick = 0x11,
    kMenuPause = 0x30,
    kMenuStickLeft = 0x40,
    kMenuStickRight = 0x41,
    kMenuStickUp = 0x42,
    kMenuStickDown = 0x43,
    kMenuArrowLeft = 0x50,
    kMenuArrowRight = 0x51,
    kMenuArrowUp = 0x52,
    kMenuArrowDown = 0x53
};
