// The front end's pictures and buttons: the start-up cards, the title, rider, cycle, mode,
// level, victory and controls screens with their palettes, and the menus drawn over a match
// in the colours of the game palette. Names and places come from the screens' own tables.
#include "controls.h"
#include "frontArt.h"
#include "writer.h"

#include "front/controlSets.h"
#include "front/screens/frontEndSession.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {
namespace {

using front::Canvas;
using front::Mix;
using front::Palette;
using front::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
// Besides its use as an ink, this is the ground colour of the lounge's window and button margins,
// the hit masks of the pits and the round control buttons. There it must reach pixel (0, 0)
// wherever the top-left colour decides what is transparent.
constexpr Rgb kRed{255, 0, 0};
// The fill of the mode windows, kept apart from kRed: ModeWindow paints it where the movie is to
// show through.
constexpr Rgb kDarkRed{214, 0, 0};
constexpr Rgb kYellow{255, 255, 0};

// Carries the output root and the result through all the picture functions. After the first
// failure ok stays false and Picture does nothing more, so the functions need no checks of their
// own and the error text of that first failure is not overwritten by a later one. The error string
// belongs to the caller.
struct Writer {
    std::string root;
    std::string* error;
    bool ok = true;
    void Picture(const std::string& dir, const std::string& name, const Canvas& c,
                 const Palette& p) {
        if (ok) ok = front::WritePicture(root + "/" + dir + "/" + name + ".bmp", c, p, error);
    }
};

// The directories are relative to Writer::root; Picture joins root, directory and name with
// slashes and adds ".bmp", so neither the directories nor the names may carry those themselves.
const char* const kSelect = "data/select";
const char* const kButtons = "data/select/buttons";
const char* const kControl = "data/select/control";
const char* const kControlButtons = "data/select/control/buttons";

// A labelled push button: off, lit (brighter face, yellow label) or down (pressed in).
enum Look { kOff, kLit, kDown };
Canvas Button(int w, int h, const std::string& label, Rgb face, Look look, int pointSize,
              Rgb labelColour = kWhite) {
    Canvas c(w, h, kBlack);
    // The two bevel colours both derive from the face, so one face colour serves all three looks
    // and a caller cannot make them drift apart.
    Rgb top = Mix(face, kWhite, look == kLit ? 0.45f : 0.2f);
    Rgb bottom = Mix(face, kBlack, look == kLit ? 0.1f : 0.35f);
    // Trading the light and the dark edge turns the raised bevel into a sunken one; together with
    // the label's shift of one pixel this makes the button look pressed.
    if (look == kDown) std::swap(top, bottom);
    c.Bevel(0, 0, w, h, top, bottom, 2);
    const Rgb ink = look == kLit ? kYellow : labelColour;
    // The label is centred by its measured width and an estimated line height of 1.2 times the
    // point size. For a height of 60 and 16 points, 19.2 is cut to 19 and the text starts at (60 -
    // 19) / 2 = 20.
    const int tw = Canvas::TextWidth(label, pointSize);
    const int th = static_cast<int>(pointSize * 1.2f);
    const int shift = look == kDown ? 1 : 0;
    // The black copy, one pixel right and down, is a shadow and has to be drawn first, or it would
    // cover the label itself.
    c.Text((w - tw) / 2 + shift + 1, (h - th) / 2 + shift + 1, label, pointSize, kBlack);
    c.Text((w - tw) / 2 + shift, (h - th) / 2 + shift, label, pointSize, ink);
    return c;
}

// ---- palettes of the screens

Palette TitlePalette() {
    // The drawing code names plain RGB colours, and a palette meets a canvas only in
    // Writer::Picture. The pairs in these palette functions repeat colours which the screen's
    // drawing uses, as {30, 0, 40} and {10, 30, 40} in RiderPalette are the two ends of the
    // lounge's background. When a screen's colours change, its pairs should follow.
    return front::ScreenPalette({{{4, 6, 30}, {70, 100, 190}},
                                 {{90, 20, 0}, {255, 220, 80}},
                                 {{20, 22, 30}, {220, 225, 235}},
                                 {{0, 40, 60}, {90, 200, 255}}});
}
Palette RiderPalette() {
    return front::ScreenPalette({{{30, 0, 40}, {200, 120, 230}},
                                 {{10, 30, 40}, {120, 230, 230}},
                                 {{40, 30, 20}, {250, 220, 170}},
                                 {{20, 20, 24}, {230, 230, 240}}});
}
Palette ModePalette() {
    return front::ScreenPalette({{{20, 60, 140}, {200, 230, 255}},
                                 {{10, 60, 10}, {120, 220, 90}},
                                 {{30, 30, 36}, {210, 210, 220}},
                                 {{120, 40, 0}, {255, 200, 60}}});
}
Palette CyclePalette() {
    return front::ScreenPalette({{{14, 14, 18}, {180, 185, 200}},
                                 {{80, 30, 0}, {255, 200, 90}},
                                 {{0, 30, 60}, {110, 190, 255}},
                                 {{50, 0, 0}, {255, 120, 120}}});
}
Palette LevelPalette() {
    return front::ScreenPalette({{{0, 10, 50}, {140, 180, 255}},
                                 {{30, 30, 40}, {230, 230, 240}},
                                 {{60, 0, 0}, {255, 150, 150}},
                                 {{0, 40, 0}, {150, 255, 150}}});
}
Palette VictoryPalette() {
    return front::ScreenPalette({{{40, 20, 0}, {255, 230, 120}},
                                 {{0, 0, 40}, {120, 140, 255}},
                                 {{20, 20, 20}, {240, 240, 240}},
                                 {{60, 0, 20}, {255, 110, 160}}});
}
Palette ControlsPalette() {
    return front::ScreenPalette({{{10, 20, 30}, {150, 190, 220}},
                                 {{0, 40, 0}, {120, 255, 120}},
                                 {{40, 30, 10}, {231, 198, 115}},
                                 {{30, 30, 30}, {240, 240, 240}}});
}
Palette CardPalette() {
    return front::ScreenPalette({{{0, 0, 0}, {255, 255, 255}},
                                 {{60, 20, 0}, {255, 190, 80}},
                                 {{0, 20, 70}, {120, 180, 255}},
                                 {{50, 0, 0}, {255, 100, 100}}});
}

// A full-screen card with a heading and lines of text, on a gradient.
Canvas Card(const std::string& heading, const std::vector<std::string>& lines, Rgb top, Rgb bottom,
            Rgb ink) {
    Canvas c(640, 480);
    c.VerticalGradient(0, 0, 640, 480, top, bottom);
    c.FrameRect(16, 16, 608, 448, Mix(ink, kBlack, 0.3f), 3);
    c.TextCentred(320, 60, heading, 34, ink);
    // Text lines start at 140 and step by 28, so five lines sit at 140, 168, 196, 224 and 252.
    // There is no wrapping or limit here: a twelfth line would start at 448, against the frame
    // that ends at 464.
    int y = 140;
    for (const std::string& line : lines) {
        c.TextCentred(320, y, line, 16, Mix(ink, kWhite, 0.4f), false);
        y += 28;
    }
    return c;
}

void StartUpPictures(Writer& w) {
    const Palette p = CardPalette();
    // The studio card: a ringed emblem over a deep blue field.
    Canvas studio(640, 480);
    studio.VerticalGradient(0, 0, 640, 480, {0, 20, 70}, {0, 0, 0});
    // Ten discs with radii 120, 108 and so on down to 12, largest first. Each smaller one leaves a
    // ring 12 wide of the one before; in the opposite order the largest would hide them all. The
    // loop ends before a radius of zero.
    for (int r = 120; r > 0; r -= 12)
        studio.FillCircle(320, 200, static_cast<float>(r),
                          Mix({255, 190, 80}, {60, 20, 0}, r / 120.0f));
    // The triangle uses the gradient's top colour, so it looks cut out of the emblem. Its corners
    // lie at most 90 from the centre (320, 200), well inside the outer radius of 120.
    studio.FillPolygon({320, 110, 385, 260, 255, 260}, {0, 20, 70});
    studio.TextCentred(320, 340, "HALVANE", 40, {255, 255, 255});
    studio.TextCentred(320, 395, "interactive", 18, {120, 180, 255}, false);
    w.Picture(kSelect, "halvane", studio, p);
    w.Picture(
        kSelect, "copyrit",
        Card("VESKER",
             {"A game of rocket cycles and grappling cables.",
              "Sample data generated for this build.",
              "All pictures, sounds and levels are our own.", "", "Press any key to continue."},
             {0, 20, 70}, {0, 0, 0}, {255, 190, 80}),
        p);
    // The help card lists the default keyboard controls.
    std::vector<std::string> keys;
    // A local copy of the action table whose keyboard entries are replaced by the defaults, so
    // that the card shows those and kActionTable stays as it is. All rows are filled before the
    // first name is asked for, because GetControlKeyName is handed the whole array and not a
    // single row.
    ControlAction defaults[kActionCount];
    for (int row = 0; row < kActionCount; ++row) {
        defaults[row] = kActionTable[row];
        DefaultControlKey(kControlSetKeyboard, row, &defaults[row].key[kControlSetKeyboard],
                          &defaults[row].keyParam[kControlSetKeyboard]);
    }
    for (int row = 0; row < kActionCount; ++row) {
        // Starting from an empty text means the line simply ends after the dash if no name is
        // filled in, instead of showing stale bytes.
        char name[64] = "";
        GetControlKeyName(name, kControlSetKeyboard, row, defaults);
        keys.push_back(std::string(kActionNames[row]) + "  -  " + name);
    }
    Canvas help(640, 480);
    help.VerticalGradient(0, 0, 640, 480, {0, 20, 70}, {0, 0, 0});
    help.TextCentred(320, 14, "HELP: DEFAULT KEYS", 26, {255, 190, 80});
    // Two columns of eight rows: entry 10 goes to x 330 and y 70 + 2 * 42 = 154. The last row is
    // at 364, clear of the footer at 440. The layout holds 16 actions; entry 16 would return to
    // row 0 of the right column and print over entry 8.
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        help.Text(i < 8 ? 24 : 330, 70 + (i % 8) * 42, keys[i], 12, kWhite, false);
    help.TextCentred(320, 440, "Esc: menu   F1: this help   Any key: back", 14, {120, 180, 255});
    w.Picture(kSelect, "help", help, p);
    w.Picture(kSelect, "highscr",
              Card("HIGH SCORES",
                   {"1.  Kestrel ......... 9200", "2.  Marrow .......... 8100",
                    "3.  Tallis .......... 7050", "4.  Quorn ........... 6400",
                    "5.  Vane ............ 5300"},
                   {40, 0, 0}, {0, 0, 0}, {255, 190, 80}),
              p);
    w.Picture(kSelect, "loading",
              Card("LOADING", {"Preparing the arena..."}, {0, 20, 70}, {0, 0, 0}, {120, 180, 255}),
              p);
    w.Picture(kSelect, "rbintro",
              Card("ROCKET BALL", {"Drag the ball into the goal."}, {0, 20, 70}, {0, 0, 0},
                   {255, 190, 80}),
              p);
    w.Picture(
        kSelect, "rrintro",
        Card("ROCKET RACING", {"Fly through every gate."}, {0, 20, 70}, {0, 0, 0}, {255, 190, 80}),
        p);
    w.Picture(
        kSelect, "rndintro",
        Card("ROCKET WAR", {"Yank them off their cycles."}, {40, 0, 0}, {0, 0, 0}, {255, 190, 80}),
        p);
}

void TitlePictures(Writer& w) {
    const Palette p = TitlePalette();
    const Canvas bg = front::TitleBackground();
    w.Picture(kSelect, "title4bk", bg, p);
    w.Picture(kSelect, "exp004", front::ExplosionStill(), p);
    const struct {
        const char* stem;
        const char* label;
    } buttons[3] = {{"single", "1 PLAYER"}, {"multi", "NETWORK"}, {"quit", "QUIT"}};
    // The suffix gives the state: "single0" is off, "singleh" lit and "single1" down. All three
    // share size, face and label, so one can replace another in place.
    for (const auto& b : buttons) {
        w.Picture(kButtons, std::string(b.stem) + "0",
                  Button(106, 28, b.label, {20, 60, 140}, kOff, 12), p);
        w.Picture(kButtons, std::string(b.stem) + "h",
                  Button(106, 28, b.label, {20, 60, 140}, kLit, 12), p);
        w.Picture(kButtons, std::string(b.stem) + "1",
                  Button(106, 28, b.label, {20, 60, 140}, kDown, 12), p);
    }
}

void RiderPictures(Writer& w) {
    const Palette p = RiderPalette();
    Canvas bg(640, 480);
    bg.VerticalGradient(0, 0, 640, 480, {30, 0, 40}, {10, 30, 40});
    w.Picture(kSelect, "rdrsel", bg, p);
    // The lounge's two buttons at their hot spots' places, each a face inside a red (clear)
    // margin of 4. The screen draws only the highlighted button, over the overlay, so the
    // overlays carry both faces unlit. The refund face ends left of the card's frame.
    const struct {
        const char* stem;
        const char* label;
        int x, y, w, h;
    } buttons[2] = {{"pitpas", "TO THE PITS", 364, 339, 200, 60},
                    {"refund", "REFUND", 0, 309, 110, 60}};
    // Both the overlay and the single button pictures take their faces from here, with the same
    // inset of 4, so a highlighted button lands exactly on its unlit copy. For "pitpas" the face
    // is 192 x 52; it is pasted at (368, 343) in the overlay and at (4, 4) in its own picture,
    // whose corner belongs at (364, 339).
    auto face = [&](const auto& b, bool lit) {
        return Button(b.w - 8, b.h - 8, b.label, {120, 40, 140}, lit ? kLit : kOff, 16);
    };
    // The overlay: the lounge around a red window where the card shows through.
    auto overlay = [&](bool lit) {
        Canvas c(640, 480);
        c.VerticalGradient(0, 0, 640, 480, {60, 10, 80}, {10, 40, 50});
        c.TextCentred(320, 440, "THE LOUNGE: CLICK THE CARD FOR THE NEXT RIDER", 13,
                      {250, 220, 170});
        // The frame runs 9 pixels outside the window on every side: 112 against 121 at the left,
        // 530 against 521 at the right. Its colour is the only thing that the lit argument changes
        // in the overlay.
        c.FrameRect(112, 18, 418, 318, lit ? Rgb{255, 255, 0} : Rgb{120, 230, 230}, 4);
        // The window has the size of a rider card, 400 x 300; the two must change together.
        c.FillRect(121, 27, 400, 300, kRed);
        for (const auto& b : buttons) c.Paste(face(b, false), b.x + 4, b.y + 4);
        return c;
    };
    // The numbers run against expectation: "_1" is the plain overlay and "_0" the highlighted one.
    // The buttons below follow the same habit, with no suffix for plain and "_0" for lit.
    w.Picture(kButtons, "rdrsel_1", overlay(false), p);
    w.Picture(kButtons, "rdrsel_0", overlay(true), p);
    Canvas mask(410, 310, {230, 230, 240});
    w.Picture(kButtons, "cardmk", mask, p);
    for (const auto& b : buttons)
        for (const bool lit : {false, true}) {
            Canvas c(b.w, b.h, kRed);
            c.Paste(face(b, lit), 4, 4);
            w.Picture(kButtons, std::string(b.stem) + (lit ? "_0" : ""), c, p);
        }
    // One card per rider type: a portrait and the rider's name.
    static const char* const kNames[kRiderCardCount] = {"KESTREL", "MARROW", "TALLIS", "QUORN",
                                                        "VANE",    "SOLACE", "BRAKK",  "ODETTE"};
    const Palette cp = RiderPalette();
    for (int i = 0; i < kRiderCardCount; ++i) {
        Canvas card(400, 300);
        // The tone runs from violet for the first card to cyan for the last. The divisor 7 is the
        // last index of eight cards, so it belongs with the name list, the "OF 8" in the caption
        // and kRiderCardCount.
        const Rgb tone = Mix({200, 120, 230}, {120, 230, 230}, i / 7.0f);
        card.VerticalGradient(0, 0, 400, 300, Mix(tone, kBlack, 0.5f), Mix(tone, kBlack, 0.85f));
        // The figure is painted from back to front. The shoulders are centred on the card's bottom
        // edge, so only their upper half shows; the helmet then covers the top of the face down to
        // y 166 and leaves the chin, which reaches 224, and the visor and its glint come last.
        card.FillEllipse(200, 300, 120, 90, Mix(tone, kBlack, 0.2f)); // shoulders
        // The skin shade depends on i % 3, so three shades repeat through the cards.
        card.FillEllipse(200, 150, 62, 74, Mix({250, 220, 170}, kBlack, 0.1f * (i % 3)));
        card.FillEllipse(200, 118, 66, 48, Mix(tone, kBlack, 0.35f)); // helmet
        card.FillRect(150, 130, 100, 22, {20, 20, 24});               // visor
        card.FillRect(156, 134, 40, 6, Mix({120, 230, 230}, kWhite, 0.5f));
        card.Text(14, 12, kNames[i], 22, kWhite);
        char line[32];
        std::snprintf(line, sizeof line, "RIDER %d OF 8", i + 1);
        card.Text(14, 270, line, 12, {250, 220, 170}, false);
        w.Picture(kSelect, kRiderCardNames[i], card, cp);
    }
}

void CyclePictures(Writer& w) {
    const Palette p = CyclePalette();
    Canvas bg(640, 480);
    bg.VerticalGradient(0, 0, 640, 480, {40, 42, 52}, {14, 14, 18});
    // Wall stripes, 3 wide at every 64 pixels. They come before the window, which has to cover
    // those at 320, 384, 448 and 512.
    for (int x = 0; x < 640; x += 64) bg.FillRect(x, 0, 3, 480, {28, 28, 34});
    // The window of the turning cycle (228 x 180 at (300, 23)), framed left of the sign.
    bg.FillRect(300, 23, 228, 180, {0, 30, 60});
    // The frame is the window grown by its own thickness of 4 on each side: 228 + 8 = 236 and 180
    // + 8 = 188.
    bg.FrameRect(296, 19, 236, 188, {180, 185, 200}, 4);
    bg.Text(300, 230, "THE PITS", 20, {255, 200, 90});
    w.Picture(kSelect, "cyclesel", bg, p);
    Canvas glow(120, 60, {0, 0, 0});
    // The glow is painted on a copy of the finished background's area at (59, 7), stripes
    // included, so the patch matches its surroundings only at that place. Take the crop after all
    // drawing that touches the area.
    glow.Paste(bg.Crop(59, 7, 120, 60), 0, 0);
    // Six ellipses, each twice as wide as high, from the largest to the smallest so that every one
    // leaves a rim visible. The largest measures 112 x 56 and stays inside the 120 x 60 patch.
    for (int r = 28; r > 4; r -= 4)
        glow.FillEllipse(60, 30, r * 2.0f, static_cast<float>(r),
                         Mix({255, 200, 90}, {80, 30, 0}, r / 28.0f));
    w.Picture(kSelect, "lmpglw", glow, p);
    for (int i = 0; i < kCycleCount; ++i) {
        if (i == 7) continue; // index 7 repeats the files of index 6
        // The counter is also the second index of kCycleButtonNames: entry 0 names the plain
        // picture, entry 1 the lit one.
        for (int lit = 0; lit < 2; ++lit) {
            char label[32];
            std::snprintf(label, sizeof label, "CYCLE %d  <", i + 1);
            w.Picture(kSelect, kCycleButtonNames[i][lit],
                      Button(180, 60, label, {80, 30, 0}, lit ? kLit : kOff, 16), p);
        }
    }
    // Draws the whole sign in each case, with litHalf 0 for neither half, 1 for the upper and 2
    // for the lower. The halves cover rows 0 to 77 and 82 to 159 with a black gap of four rows
    // between them; the masks below have to follow this split.
    auto sign = [&](int litHalf) {
        Canvas c(100, 160, kBlack);
        c.Bevel(0, 0, 100, 78, litHalf == 1 ? Rgb{110, 190, 255} : Rgb{0, 30, 60}, {0, 20, 40});
        c.Bevel(0, 82, 100, 78, litHalf == 2 ? Rgb{255, 120, 120} : Rgb{50, 0, 0}, {30, 0, 0});
        c.TextCentred(50, 28, "ARENA", 14, litHalf == 1 ? kYellow : kWhite);
        c.TextCentred(50, 110, "LOUNGE", 14, litHalf == 2 ? kYellow : kWhite);
        return c;
    };
    w.Picture(kButtons, "cysin", sign(0), p);
    w.Picture(kButtons, "arena", sign(1), p);
    w.Picture(kButtons, "lounge", sign(2), p);
    // Hit masks: opaque on their half, transparent (their top-left colour) elsewhere.
    Canvas arenaMask(100, 160, kRed), loungeMask(100, 160, kRed);
    // The fill starts at (1, 1) to leave the corner pixel red. Filled from (0, 0), the corner
    // would be white, and white would then count as the transparent colour. The lounge mask needs
    // no such step, as its half starts at row 82.
    arenaMask.FillRect(1, 1, 99, 79, kWhite);
    loungeMask.FillRect(0, 82, 100, 78, kWhite);
    w.Picture(kButtons, "arenamk", arenaMask, p);
    w.Picture(kButtons, "loungemk", loungeMask, p);
    Canvas buttonMask(180, 60, kRed);
    // As with the arena mask, one row and one column stay red so that the corner still names the
    // transparent colour; the remaining 179 x 59 pixels are the hit area.
    buttonMask.FillRect(1, 1, 179, 59, kWhite);
    w.Picture(kButtons, "bpmask", buttonMask, p);
}

// The stadium of the mode selection: sky, stands and three lit mode windows.
Canvas ModeBackground() {
    Canvas c(640, 480);
    c.VerticalGradient(0, 0, 640, 180, {20, 60, 140}, {200, 230, 255});
    // Four ellipses from the outside in, each smaller and slightly higher than the last: outer
    // wall, stands, and two greens for the field. ModePictures repeats the centre and radii of
    // this first one to cut its mask.
    c.FillEllipse(320, 180, 360, 70, {30, 30, 36});
    c.FillEllipse(320, 176, 330, 54, {90, 90, 100});
    c.FillEllipse(320, 174, 300, 40, {10, 60, 10});
    c.FillEllipse(320, 172, 280, 30, {120, 220, 90});
    // The step equals the distance between the two ends, so the loop draws exactly two poles, at x
    // 215 and 402.
    for (int x = 215; x <= 402; x += 187) c.FillRect(x, 26, 3, 70, {210, 210, 220}); // flag poles
    // This lower gradient must follow the ellipses: it covers everything from row 180 down and
    // leaves only their upper parts standing above the horizon.
    c.VerticalGradient(0, 180, 640, 300, {30, 30, 36}, {10, 10, 12});
    c.TextCentred(320, 150, "CHOOSE YOUR GAME", 18, kWhite);
    return c;
}

// The picture of one mode window: a framed screen with the mode's name.
Canvas ModeWindow(const std::string& name, Rgb tone, float open) {
    Canvas c(168, 128, kBlack);
    c.Bevel(0, 0, 168, 128, Mix(tone, kWhite, 0.2f), Mix(tone, kBlack, 0.5f), 3);
    c.FillRect(10, 10, 148, 90, Mix(tone, kBlack, 0.7f));
    // The value open is the share of the inner 148 x 90 screen that is filled, from the left: 0.5
    // gives 74 columns, 1 the whole screen and 0 leaves it dark. Values above 1 would run over the
    // bevel.
    if (open > 0.0f) c.FillRect(10, 10, static_cast<int>(148 * open), 90, kDarkRed);
    c.TextCentred(84, 104, name, 12, kWhite);
    return c;
}

void ModePictures(Writer& w) {
    const Palette p = ModePalette();
    const Canvas bg = ModeBackground();
    w.Picture(kSelect, "consel2", bg, p);
    // The stadium mask: transparent sky (its top-left colour), opaque stands in front.
    // The stadium mask: the stands and the field of the picture opaque, the sky clear (its
    // top-left colour), so that the flyer passes behind the stands.
    Canvas mask = bg.Crop(0, 0, 640, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 640; ++x) {
            // Tests the pixel's centre against the outer ellipse of ModeBackground, centre (320,
            // 180) and radii 360 and 70; change both places together. At x 320, row 110 gives
            // about 0.986 and stays opaque, while row 109 gives about 1.014 and is cleared.
            const float dx = (x + 0.5f - 320.0f) / 360.0f, dy = (y + 0.5f - 180.0f) / 70.0f;
            // The corner pixel lies far outside the ellipse and so receives this colour too, which
            // makes it the key. The flag poles end at row 95, above the ellipse, and are cleared
            // with the sky.
            if (dx * dx + dy * dy > 1.0f) mask.Set(x, y, {200, 230, 255});
        }
    w.Picture(kSelect, "stadmask", mask, p);
    const struct {
        const char* name;
        const char* label;
        Rgb tone;
    } modes[3] = {{"war", "WAR", {255, 120, 60}},
                  {"race", "RACING", {60, 160, 255}},
                  {"ball", "BALL", {120, 220, 90}}};
    // Each mode gets five pictures. For "war" these are "war1" with the screen half filled and
    // "war2" with it full, then among the buttons "war3" as overlay, "war" as the plain window and
    // "war_on" as the highlighted one.
    for (const auto& m : modes) {
        const std::string n = m.name;
        w.Picture(kSelect, n + "1", ModeWindow(m.label, m.tone, 0.5f), p);
        w.Picture(kSelect, n + "2", ModeWindow(m.label, m.tone, 1.0f), p);
        // The overlay frames the movie: dark red (its key) where the movie shows.
        Canvas overlay = ModeWindow(m.label, m.tone, 1.0f);
        w.Picture(kButtons, n + "3", overlay, p);
        Canvas button(168, 128, kRed);
        button.Paste(ModeWindow(m.label, m.tone, 0.0f).Crop(0, 0, 168, 128), 0, 0);
        w.Picture(kButtons, n, button, p);
        Canvas lit = ModeWindow(m.label, Mix(m.tone, kWhite, 0.4f), 0.0f);
        // Drawn last and as thick as the bevel, so the yellow frame replaces the window's edge
        // without changing its size.
        lit.FrameRect(0, 0, 168, 128, kYellow, 3);
        w.Picture(kButtons, n + "_on", lit, p);
    }
    w.Picture(kButtons, "start", Button(88, 50, "START", {10, 60, 10}, kOff, 16), p);
    w.Picture(kButtons, "start_on", Button(88, 50, "START", {10, 60, 10}, kLit, 16), p);
    w.Picture(kButtons, "pits", Button(88, 50, "PITS", {120, 40, 0}, kOff, 16), p);
    w.Picture(kButtons, "pits_on", Button(88, 50, "PITS", {120, 40, 0}, kLit, 16), p);
}

void LevelPictures(Writer& w) {
    const Palette p = LevelPalette();
    Canvas bg(640, 480);
    bg.VerticalGradient(0, 0, 640, 480, {0, 10, 50}, {0, 0, 10});
    bg.Bevel(170, 150, 400, 320, {215, 220, 235}, {150, 160, 190}, 3);
    bg.TextCentred(320, 20, "SELECT A LEVEL", 28, {140, 180, 255});
    w.Picture(kSelect, "levelsel", bg, p);
    // 26 high: the level names are drawn 5 lines down into rows of this height.
    Canvas cross(24, 26, kYellow), empty(24, 26, kYellow), check(24, 26, kYellow);
    // The cross, the empty box and the ticked box share one canvas size and the same 14-pixel
    // square from (5, 6), so a mark does not jump when one picture replaces another.
    cross.Line(5, 6, 19, 20, {40, 80, 255}, 3.0f);
    cross.Line(19, 6, 5, 20, {40, 80, 255}, 3.0f);
    empty.FrameRect(5, 6, 14, 14, {230, 230, 240}, 2);
    check.FrameRect(5, 6, 14, 14, {230, 230, 240}, 2);
    check.Line(7, 13, 11, 18, kRed, 3.0f);
    check.Line(11, 18, 19, 6, kRed, 3.0f);
    w.Picture(kButtons, "bluex", cross, p);
    w.Picture(kButtons, "empty", empty, p);
    w.Picture(kButtons, "redcheck", check, p);
    // The lit look brightens the upper edge, the down look the lower one, so a pressed arrow seems
    // sunken. The arrow itself does not shift, unlike the label in Button.
    auto arrow = [&](bool up, Look look) {
        Canvas c(44, 50, kBlack);
        c.Bevel(0, 0, 44, 50, look == kLit ? Rgb{140, 180, 255} : Rgb{40, 60, 120},
                look == kDown ? Rgb{140, 180, 255} : Rgb{0, 10, 50}, 2);
        const Rgb ink = look == kLit ? kYellow : kWhite;
        if (up)
            c.FillPolygon({22, 10, 36, 38, 8, 38}, ink);
        else
            c.FillPolygon({8, 12, 36, 12, 22, 40}, ink);
        return c;
    };
    // The endings give the state for the arrows and for the two buttons after them: "up" is off,
    // "dn" pressed and "upl" lit. A leading "up" or "dn" is the arrow's direction.
    w.Picture(kButtons, "upaeroup", arrow(true, kOff), p);
    w.Picture(kButtons, "upaerodn", arrow(true, kDown), p);
    w.Picture(kButtons, "uparoupl", arrow(true, kLit), p);
    w.Picture(kButtons, "dnaeroup", arrow(false, kOff), p);
    w.Picture(kButtons, "dnaerodn", arrow(false, kDown), p);
    w.Picture(kButtons, "dnaroupl", arrow(false, kLit), p);
    const Rgb face{40, 60, 120};
    w.Picture(kButtons, "backup", Button(100, 50, "BACK", face, kOff, 16), p);
    w.Picture(kButtons, "backdn", Button(100, 50, "BACK", face, kDown, 16), p);
    w.Picture(kButtons, "backupl", Button(100, 50, "BACK", face, kLit, 16), p);
    w.Picture(kButtons, "startup", Button(64, 50, "GO", {0, 100, 0}, kOff, 18), p);
    w.Picture(kButtons, "startdn", Button(64, 50, "GO", {0, 100, 0}, kDown, 18), p);
    w.Picture(kButtons, "startupl", Button(64, 50, "GO", {0, 100, 0}, kLit, 18), p);
}

void VictoryPictures(Writer& w) {
    const Palette p = VictoryPalette();
    Canvas bg(640, 480);
    bg.VerticalGradient(0, 0, 640, 480, {0, 0, 40}, {40, 20, 0});
    // Twenty-four rays at steps of pi / 12, or 15 degrees. They are 500 long while the corners are
    // only 400 from the centre, so every ray runs off the picture and no end shows. The heading
    // follows them to stay on top.
    for (int i = 0; i < 24; ++i) {
        const float a = i * 3.14159f / 12.0f;
        bg.Line(320, 240, 320 + 500 * std::cos(a), 240 + 500 * std::sin(a), {60, 40, 10}, 14);
    }
    bg.TextCentred(320, 430, "CHAMPION OF THE ARENA", 22, {255, 230, 120});
    w.Picture(kSelect, "vbackgnd", bg, p);
}

void ControlsPictures(Writer& w) {
    const Palette p = ControlsPalette();
    Canvas bg(640, 480);
    bg.VerticalGradient(0, 0, 640, 480, {30, 50, 70}, {10, 20, 30});
    bg.FillRect(135, 34, 380, 400, {40, 30, 10});
    bg.FrameRect(131, 30, 388, 408, {150, 190, 220}, 4);
    const struct {
        int y;
        const char* label;
    } sets[4] = {{19, "KEYS"}, {129, "STICK"}, {255, "MOUSE"}, {366, "PAD"}};
    // A label stands 64 lines below the y of its row, so "KEYS" comes at 83 and "PAD" at 430.
    for (const auto& s : sets) bg.TextCentred(62, s.y + 64, s.label, 11, {120, 255, 120});
    bg.TextCentred(586, 250, "DEFAULT", 10, {120, 255, 120});
    bg.TextCentred(586, 318, "BACK", 10, {120, 255, 120});
    bg.TextCentred(586, 388, "SAVE", 10, {120, 255, 120});
    bg.TextCentred(590, 20, "MOUSE", 10, {120, 255, 120});
    bg.FillEllipse(590, 78, 34, 40, {30, 30, 30});
    w.Picture(kControl, "config", bg, p);
    // A disc for buttons and knobs, on a red ground that stays visible in the corners. Unpressed,
    // the inner face sits 2 pixels up and left of the rim's centre, which leaves a wider dark edge
    // at the lower right and looks raised. Pressed, it is centred and darker, with a green dot. At
    // size 60 the rim has radius 29, the face 25 and the dot 10.
    auto round = [&](int size, Look look, Rgb face) {
        Canvas c(size, size, kRed);
        const Rgb lit = look == kLit ? Mix(face, kWhite, 0.5f) : face;
        c.FillCircle(size / 2.0f, size / 2.0f, size / 2.0f - 1, Mix(lit, kBlack, 0.5f));
        c.FillCircle(size / 2.0f - (look == kDown ? 0 : 2), size / 2.0f - (look == kDown ? 0 : 2),
                     size / 2.0f - 5, look == kDown ? Mix(face, kBlack, 0.3f) : lit);
        if (look == kDown) c.FillCircle(size / 2.0f, size / 2.0f, size / 6.0f, {120, 255, 120});
        return c;
    };
    w.Picture(kControlButtons, "buttn", round(60, kOff, {150, 190, 220}), p);
    w.Picture(kControlButtons, "buttndwn", round(60, kDown, {150, 190, 220}), p);
    w.Picture(kControlButtons, "buttnlit", round(60, kLit, {150, 190, 220}), p);
    w.Picture(kControlButtons, "knob", round(50, kOff, {231, 198, 115}), p);
    w.Picture(kControlButtons, "knobturn", round(50, kDown, {231, 198, 115}), p);
    w.Picture(kControlButtons, "knoblit", round(50, kLit, {231, 198, 115}), p);
    const struct {
        const char* stem;
        int w, h;
    } mice[3] = {{"mbl", 16, 22}, {"mbm", 18, 14}, {"mbr", 16, 22}};
    // Each mouse button is drawn in one shape and three faces: the bare stem is plain, "sel" is
    // green and "lit" nearly white.
    for (const auto& m : mice) {
        auto part = [&](Rgb face) {
            Canvas c(m.w, m.h, kBlack);
            c.Bevel(0, 0, m.w, m.h, face, Mix(face, kBlack, 0.5f), 1);
            return c;
        };
        w.Picture(kControlButtons, m.stem, part({150, 190, 220}), p);
        w.Picture(kControlButtons, std::string(m.stem) + "sel", part({120, 255, 120}), p);
        w.Picture(kControlButtons, std::string(m.stem) + "lit", part({240, 240, 240}), p);
    }
}

// ---- menus over a match, in the game palette

Canvas MenuFrame(int w, int h, const std::string& title) {
    // The colours written out for the match menus have channels that are multiples of 51, the
    // steps of the 6 x 6 x 6 cube which hud.cpp uses for the game palette. Keep to such values
    // when adding colours; the blended edges made by Button are the exception.
    Canvas c(w, h);
    c.Bevel(0, 0, w, h, {51, 51, 102}, {0, 0, 51}, 3);
    c.FrameRect(6, 6, w - 12, h - 12, {102, 102, 153});
    c.TextCentred(w / 2, 6, title, 13, {255, 204, 0});
    return c;
}

void MatchMenuPictures(Writer& w) {
    const Palette p = front::GamePalette();
    // The two pause menus differ only in their second entry, so both keep the same rows and a
    // change of layout reaches both.
    auto menu = [&](const char* second) {
        Canvas c = MenuFrame(380, 270, "PAUSED");
        const char* labels[4] = {"RESUME", second, "OPTIONS", "CONTROLS"};
        const int ys[4] = {29, 90, 150, 210};
        for (int i = 0; i < 4; ++i) c.Text(180, ys[i] + 10, labels[i], 16, kWhite);
        c.Text(20, 250, "Esc: back to the game", 9, {153, 153, 204}, false);
        return c;
    };
    w.Picture(kSelect, "optsel", menu("QUIT GAME"), p);
    w.Picture(kSelect, "abort", menu("ABORT MATCH"), p);
    auto grey = [&](Look look) {
        Canvas c(44, 44, {255, 0, 255});
        const Rgb face = look == kLit ? Rgb{204, 204, 204} : Rgb{153, 153, 153};
        // Radius 20 in a 44-pixel square leaves a magenta margin, corner included. The face moves
        // from 21 to the centre 22 when pressed, the same effect as on the controls screen.
        c.FillCircle(22, 22, 20, {51, 51, 51});
        c.FillCircle(look == kDown ? 22.0f : 21.0f, look == kDown ? 22.0f : 21.0f, 16,
                     look == kDown ? Rgb{102, 102, 102} : face);
        if (look == kDown) c.FillCircle(22, 22, 6, {255, 204, 0});
        return c;
    };
    w.Picture(kButtons, "grybutup", grey(kOff), p);
    w.Picture(kButtons, "grybutdn", grey(kDown), p);
    w.Picture(kButtons, "grybutl", grey(kLit), p);

    Canvas options = MenuFrame(260, 330, "OPTIONS");
    const char* dials[4] = {"MUSIC VOLUME", "SOUND VOLUME", "DISPLAY REALISM", "SOUND REALISM"};
    const int dialY[4] = {46, 109, 172, 232};
    // Each caption goes 18 lines above its entry in dialY, so the names and the positions must
    // stay in the same order.
    for (int i = 0; i < 4; ++i) options.Text(30, dialY[i] - 18, dials[i], 10, kWhite);
    w.Picture(kSelect, "options", options, p);
    // Draws a scale with one tick per step. The marks pointer carries no length, so steps must not
    // exceed the entries of the table passed: 11 for kLong and 10 for kShort. Ticks are shifted by
    // 4, the left end of the coloured bar; the last one of kLong stands at 142 + 4 = 146.
    auto dial = [&](int steps, bool lit, const int* marks) {
        Canvas c(160, 26, {0, 0, 51});
        c.FrameRect(0, 0, 160, 26, lit ? Rgb{255, 204, 0} : Rgb{102, 102, 153});
        c.HorizontalGradient(4, 20, 152, 3, {0, 102, 0}, {255, 0, 0});
        for (int s = 0; s < steps; ++s) c.FillRect(marks[s] + 4, 3, 1, 14, {153, 153, 204});
        return c;
    };
    // The gaps between ticks are uneven, for example 13, 14 and finally 17 in kLong, which is why
    // they are tables and not a formula.
    static const int kLong[11] = {1, 14, 28, 42, 56, 70, 83, 97, 111, 125, 142};
    static const int kShort[10] = {3, 18, 33, 48, 64, 80, 95, 112, 127, 144};
    w.Picture(kButtons, "dial11of", dial(11, false, kLong), p);
    w.Picture(kButtons, "dial11on", dial(11, true, kLong), p);
    w.Picture(kButtons, "dial10of", dial(10, false, kShort), p);
    w.Picture(kButtons, "dial10on", dial(10, true, kShort), p);
    Canvas pointer(9, 16, {255, 0, 255});
    pointer.FillPolygon({0, 0, 9, 0, 4.5f, 16}, {255, 204, 0});
    // The corner gives the key colour: it must stay outside the pointer.
    pointer.Set(0, 0, {255, 0, 255});
    w.Picture(kButtons, "pointer", pointer, p);
    // OK and Cancel: transparent in their own top-left colour (magenta corners).
    auto keyed = [&](const std::string& label, Look look) {
        Canvas c(90, 34, {255, 0, 255});
        // The button is 4 smaller than the canvas each way and pasted at (2, 2), so the corner
        // stays magenta in every look. Without that border the bevel's own colour would sit in the
        // corner and become the transparent one.
        c.Paste(Button(86, 30, label, {51, 51, 153}, look, 13), 2, 2);
        return c;
    };
    w.Picture(kButtons, "okup", keyed("OK", kOff), p);
    w.Picture(kButtons, "oklit", keyed("OK", kLit), p);
    w.Picture(kButtons, "okdown", keyed("OK", kDown), p);
    w.Picture(kButtons, "cancelup", keyed("CANCEL", kOff), p);
    w.Picture(kButtons, "cancell", keyed("CANCEL", kLit), p);
    w.Picture(kButtons, "canceldn", keyed("CANCEL", kDown), p);

    // The play-again box, clear (its top-left colour) over its two buttons.
    Canvas box(270, 110, {255, 0, 255});
    box.Paste(MenuFrame(270, 110, "PLAY AGAIN?"), 0, 0);
    // Both openings have the size of the answer pictures, 88 x 44, and lie 12 from the left and
    // right edges: 170 + 88 = 258 of 270.
    box.FillRect(12, 47, 88, 44, {255, 0, 255});
    box.FillRect(170, 47, 88, 44, {255, 0, 255});
    // The pasted frame covered the corner, so the key colour has to be put back there after it;
    // otherwise the two openings would not be the transparent colour.
    box.Set(0, 0, {255, 0, 255});
    w.Picture(kSelect, "playgain", box, p);
    // The buttons under it: transparent in the box's key colour.
    auto answer = [&](const std::string& label, bool lit) {
        Canvas c(88, 44, {255, 0, 255});
        c.Paste(Button(84, 40, label, {0, 102, 51}, lit ? kLit : kOff, 16), 2, 2);
        return c;
    };
    w.Picture(kButtons, "y_unlit", answer("YES", false), p);
    w.Picture(kButtons, "y_lit", answer("YES", true), p);
    w.Picture(kButtons, "no_unlit", answer("NO", false), p);
    w.Picture(kButtons, "no_lit", answer("NO", true), p);
}

// The picture functions all run even after a failure, but the shared Writer then writes nothing
// further; the result is true only if every picture was written.
bool WriteFrontPictures(const std::string& dataDir, std::string* error) {
    Writer w{dataDir, error};
    StartUpPictures(w);
    TitlePictures(w);
    RiderPictures(w);
    CyclePictures(w);
    ModePictures(w);
    LevelPictures(w);
    VictoryPictures(w);
    ControlsPictures(w);
    MatchMenuPictures(w);
    return w.ok;
}

// Ties the step's name to its function through a namespace-scope object, built during static
// initialisation; nothing else in this unit calls WriteFrontPictures.
const MkdataWriter kFrontPicturesWriter("front pictures", WriteFrontPictures);

} // namespace
} // namespace mkdata
