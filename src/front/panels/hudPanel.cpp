/*
 * Draws the strip with health and heat gauges, radar, clock and opponent area, and afterwards
 * repaints the parts that moved. Load builds the pictures and work rasters, DrawAll paints the
 * whole strip and notes the values it showed, and Refresh compares those with the rider's current
 * ones. On the accelerated display a part is composed in its own raster and copied to the frame. A
 * change sets that part's pending counter, and a following Refresh with repeat 1 copies the part
 * into the second buffer. Load has to succeed first, since drawing does nothing while created is
 * 0.
 */
#include "front/panels/hudPanel.h"

#include "front/screens/fontRef.h"
#include "match/gameSystems.h"
#include "match/playState.h"
#include "match/referee.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/team.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/core/vector.h"
#include "platform/display/acceleratedDisplay.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/display/font.h"
#include "platform/frontServices.h"
#include "platform/network/netSession.h"
#include "world/bomb.h"
#include "world/frontServices.h"
#include "world/gate.h"

#include <cmath>
#include <cstdio>

int32_t gHudAccelerated = 0;
Rider* gShownOpponent = nullptr;
// The bare HUD picture under the opponent area, put back to wipe the previous name and portrait.
Pixmap* gOpponentBackground = nullptr;
// The opponent area as last composed on the accelerated display, kept so the second buffer can get
// the same picture without composing it again.
Pixmap* gOpponentRaster = nullptr;
int32_t gHealthRedrawPending = 0;
int32_t gHeatRedrawPending = 0;
int32_t gClockRedrawPending = 0;
int32_t gOpponentRedrawPending = 0;

namespace {

HudPanel gHudObject;

constexpr int32_t kHudPictureKind = 3;
// These positions are offsets within the HUD picture; x and y of the panel are added when drawing
// to a target.
constexpr int32_t kHealthX = 51, kHealthY = 13;
constexpr int32_t kHeatX = 51, kHeatY = 67;
constexpr int32_t kRadarX = 230, kRadarY = 10;
constexpr int32_t kClockX = 513, kClockY = 66, kClockWidth = 86;
constexpr int32_t kOpponentX = 450;
// The frame row where the HUD starts on the accelerated display. DrawAll also uses it as the
// height of the camera's viewport, so the two areas meet without overlapping.
constexpr int32_t kAcceleratedRow = 380;
// Left edges of the five clock characters. A digit gets 17 pixels and the colon 12 (35 to 47).
constexpr int32_t kDigitOffsets[5] = {1, 18, 35, 47, 64};

// Indexes into colors, so the order has to match the rgb table in Load.
enum ColourIndex { kOrange, kYellow, kGrey, kGreen, kWhite, kCyan, kRed, kYellow2 };

// Turns a picture that loaded but is not valid into null, so callers test one thing. The caller
// owns the result.
Pixmap* LoadHudPicture(const char* name, int keyed) {
    Pixmap* picture = gDisplay->LoadPixmap(GetFrontEndFilePath(kHudPictureKind, name), keyed, 0);
    if (picture && !picture->valid) {
        delete picture;
        return nullptr;
    }
    return picture;
}

Pixmap* NewRaster(int32_t w, int32_t h) {
    return CreatePanelRaster(w, h, 0);
}

// A whole raster drawn onto another at its own size.
void Put(Pixmap* source, Pixmap* target, int32_t atX, int32_t atY) {
    if (source && target) source->StretchTo(target, atX, atY, 0, 0, 0, 0, 0, 0);
}

// The -1 stands for no rocket. It lies outside the gauge range, and the drawing code tests for it
// to leave the heat fill out.
float CycleHeat(Rider* rider) {
    return rider && rider->rocket ? rider->rocket->engineHeat : -1.0f;
}

// The sound route used when playCue is not set; an index without a catalogue entry stays silent.
void PlayCatalogueSound(int32_t index) {
    if (SoundEntry* entry = GetSoundEntry(index))
        PlaySoundOnce(PickSoundVariant(entry), nullptr, 1.0f);
}

// A rocket hidden here gets no dot on the radar, and neither does the rider on it.
bool Hidden(Rocket* rocket) {
    return rocket->cycleType == 8 || rocket->coat == kCoatStealth;
}

// The area must hold the taller of the portrait and the name, which may be drawn 10 rows down. A
// font 14 high with a portrait 20 high gives 24.
int32_t OpponentAreaHeight(HudPanel* hud) {
    Font* face = hud->nameFont ? hud->nameFont->font : nullptr;
    const int32_t line = (face ? face->GetHeight() : 0) + 10;
    const int32_t portrait = GetPortraitHeight(0);
    return line > portrait ? line : portrait;
}

// Works only when the nearest opponent differs from the one shown, so a caller that has repainted
// the background must first set gShownOpponent to null.
void UpdateOpponent(HudPanel* hud, Pixmap* d) {
    Rider* nearest = gLocalRider ? gLocalRider->FindNearestOpponent() : nullptr;
    if (nearest == gShownOpponent) return;
    gShownOpponent = nearest;
    const bool accelerated = gHudAccelerated != 0;
    if (accelerated)
        Put(gOpponentBackground, gOpponentRaster, 0, 0);
    else
        Put(gOpponentBackground, d, hud->x + kOpponentX, hud->y);
    // The range test guards the index into gPortraits. An opponent outside it leaves the area
    // blank, without a name as well.
    if (nearest && nearest->riderType >= 0 && nearest->riderType < kPortraitCount) {
        Font* face = hud->nameFont ? hud->nameFont->font : nullptr;
        Pixmap* portrait = gPortraits[nearest->riderType];
        if (accelerated) {
            if (face && gOpponentRaster) face->DrawText(gOpponentRaster, 0, 0, nearest->name);
            // Column 130 of the raster is column 580 of the HUD, as the area starts at 450.
            Put(portrait, gOpponentRaster, 130, 0);
        } else {
            if (face && d) face->DrawText(d, hud->x + kOpponentX, hud->y + 10, nearest->name);
            Put(portrait, d, hud->x + 580, hud->y);
        }
    }
    if (accelerated) {
        Put(gOpponentRaster, d, hud->x + kOpponentX, hud->y);
        // The raster has reached one buffer; Refresh with repeat 1 copies it into the other.
        gOpponentRedrawPending = 1;
    }
}

} // namespace

HudPanel* gHud = &gHudObject;

// Units first: minutes therefore show modulo 100.
void FormatClockDigits(int32_t shownSeconds, char (&digits)[5][4]) {
    // 3725 seconds is 62 minutes and 5 seconds, giving 6, 2, colon, 0, 5; 6005 seconds shows as
    // 00:05. The unsigned cast keeps each remainder a single digit even for a negative input, so
    // the text fits its four bytes.
    uint32_t minutes = static_cast<uint32_t>(shownSeconds) / 60;
    uint32_t seconds = static_cast<uint32_t>(shownSeconds) % 60;
    for (int i = 1; i >= 0; --i) {
        std::snprintf(digits[i], sizeof digits[i], "%u", minutes % 10);
        minutes /= 10;
    }
    std::snprintf(digits[2], sizeof digits[2], ":");
    for (int i = 4; i >= 3; --i) {
        std::snprintf(digits[i], sizeof digits[i], "%u", seconds % 10);
        seconds /= 10;
    }
}

HudPanel::~HudPanel() {
    Unload();
}

// Returns 1 at once when already loaded. A failed attempt leaves created at 0 with some pictures
// in place, which is why Unload runs before a new one.
int HudPanel::Load() {
    if (created) return 1;
    Unload();
    if (!gDisplay) return 0;
    gHudAccelerated = gDisplay->kind == kDisplayAccelerated ? 1 : 0;
    // The slots and names run in parallel. Index 4, the gauge overlay, is the one loaded with a
    // colour key, because it is laid over the fill.
    Pixmap** slots[] = {&background,      &healthFill,   &heatFill,
                        &radarBackground, &gaugeOverlay, &gaugeBackground};
    const char* names[] = {"hud12", "health2", "temp2", "radar12", "pillmk2", "pillbk2"};
    for (int i = 0; i < 6; ++i) {
        *slots[i] = LoadHudPicture(names[i], i == 4 ? 1 : 0);
        if (!*slots[i]) return 0;
    }
    width = background->width;
    height = background->height;
    gaugeRaster = NewRaster(gaugeOverlay->width, gaugeOverlay->height);
    // The smallest change of level that makes Refresh repaint a gauge: a picture 20 high gives
    // 0.05.
    changeThreshold = 1.0f / static_cast<float>(gaugeBackground->height);
    radarRaster = NewRaster(radarBackground->width, radarBackground->height);
    x = 0;
    // The accelerated strip is composed in a raster of its own, so it starts at 0. Otherwise it
    // sits at the bottom: a strip 100 high on a 480-row display starts at row 380.
    y = gHudAccelerated ? 0 : gDisplay->height - height;
    radarHalfWidth = radarBackground->width / 2;
    radarHalfHeight = radarBackground->height / 2;
    // The margin of 3 keeps the 3 by 3 dots within the picture's width even at the rim.
    radarRadius = radarHalfWidth - 3;
    // Flattens the radar circle into an ellipse when the picture is wider than it is high.
    radarAspect = static_cast<float>(radarHalfHeight) / static_cast<float>(radarHalfWidth);
    radarCentreX = x + kRadarX + radarHalfWidth;
    radarCentreY = y + kRadarY + radarHalfHeight;
    digitFont = new FontRef;
    digitFont->Load("blku01s", 0, 0);
    nameFont = new FontRef;
    nameFont->Load("blku01s", 0, 0);
    clockHeight = gHudAccelerated && digitFont->font ? digitFont->font->GetHeight() : 18;
    clockBackground = NewRaster(kClockWidth, clockHeight);
    // Saves the piece of the HUD picture under the clock, which DrawClock puts back before it
    // writes new digits.
    if (clockBackground)
        background->CopyTo(clockBackground, 0, 0, kClockX, kClockY, kClockWidth, clockHeight);
    clockRaster = NewRaster(kClockWidth, clockHeight);
    const int rgb[8][3] = {{255, 128, 0},   {255, 255, 0}, {128, 128, 128}, {0, 255, 0},
                           {255, 255, 255}, {0, 255, 255}, {255, 0, 0},     {255, 255, 0}};
    for (int i = 0; i < 8; ++i) colors[i] = gDisplay->MakeColor(rgb[i][0], rgb[i][1], rgb[i][2]);
    // The fonts are not required: drawing tests for a missing face and leaves the text out.
    created = gaugeRaster && radarRaster && clockBackground && clockRaster ? 1 : 0;
    return created;
}

// Pointers are nulled as they are freed, so this can run repeatedly, on a half-loaded panel too.
// It also frees the opponent rasters, which are globals and not members.
void HudPanel::Unload() {
    for (Pixmap** p :
         {&background, &healthFill, &heatFill, &radarBackground, &gaugeOverlay, &gaugeBackground,
          &clockBackground, &radarRaster, &gaugeRaster, &clockRaster}) {
        delete *p;
        *p = nullptr;
    }
    delete digitFont;
    digitFont = nullptr;
    delete nameFont;
    nameFont = nullptr;
    delete gOpponentBackground;
    gOpponentBackground = nullptr;
    delete gOpponentRaster;
    gOpponentRaster = nullptr;
    gShownOpponent = nullptr;
    created = 0;
    width = height = 0;
}

// Full repaint, which also resets the values Refresh compares against. With a null target it just
// records those values.
void HudPanel::DrawAll(Pixmap* target) {
    if (!created) return;
    // On the accelerated display y is 0 while composing and is moved to the strip's place in the
    // frame at the end, where Refresh needs it.
    y = gHudAccelerated ? 0 : gDisplay->height - height;
    shownHeat = CycleHeat(rider);
    radarCentreX = x + kRadarX + radarHalfWidth;
    radarCentreY = y + kRadarY + radarHalfHeight;
    if (rider) {
        // The match time counts sixty to the second.
        shownSeconds = GetDisplayedMatchTime() / 60;
        shownHealth = rider->health;
    }
    if (!target) return;
    Pixmap* d = target;
    if (gHudAccelerated) {
        // Composed in a copy of the HUD picture, so the picture itself (under the opponent area
        // too) stays clean for the next full redraw.
        d = NewRaster(width, height);
        if (!d) return;
        background->CopyTo(d, 0, 0, 0, 0, width, height);
    } else {
        Put(background, d, x, y);
    }
    DrawGauge(d, x + kHeatX, y + kHeatY, gaugeBackground, shownHeat == -1.0f ? nullptr : heatFill,
              gaugeOverlay, shownHeat);
    DrawGauge(d, x + kHealthX, y + kHealthY, gaugeBackground, healthFill, gaugeOverlay,
              shownHealth);
    DrawRadar(d);
    DrawClock(d);
    if (gNetworkPlay) {
        // The raster sizes depend on the font and portrait heights, so both are made anew.
        // Forgetting the shown opponent makes UpdateOpponent draw onto the fresh background.
        gShownOpponent = nullptr;
        delete gOpponentBackground;
        delete gOpponentRaster;
        const int32_t areaHeight = OpponentAreaHeight(this);
        gOpponentBackground = NewRaster(width - kOpponentX, areaHeight);
        if (gOpponentBackground)
            background->CopyTo(gOpponentBackground, 0, 0, kOpponentX, 0, width - kOpponentX,
                               areaHeight);
        gOpponentRaster = NewRaster(width - kOpponentX, areaHeight);
        UpdateOpponent(this, d);
    } else if (gRiderType >= 0 && gRiderType < kPortraitCount) {
        // Outside network play the area shows the portrait for gRiderType, loaded for this one
        // drawing and freed at once.
        if (Pixmap* portrait = LoadHudPicture(kPortraitNames[gRiderType], 0)) {
            Put(portrait, d, x + kOpponentX, y);
            delete portrait;
        }
    }
    if (gHudAccelerated) {
        port::rwl::RwlCamera* camera = gActiveView ? gActiveView->camera : nullptr;
        // The viewport is widened to the full 640 by 480 while the strip is copied, then cut back
        // to the rows above it so the view does not cover the HUD.
        if (camera) port::rwl::RwlSetCameraViewport(camera, 0, 0, 640, 480);
        Put(d, gFrameRaster, 0, kAcceleratedRow);
        gDisplay->Flip();
        // The same copy on both sides of the flip puts the strip into both buffers. Without the
        // second, the HUD would be missing on alternate frames.
        Put(d, gFrameRaster, 0, kAcceleratedRow);
        if (camera) port::rwl::RwlSetCameraViewport(camera, 0, 0, 640, kAcceleratedRow);
        y = gDisplay->height - height;
        delete d;
    }
}

// Repaints what changed since the last drawing. With repeat 1 it reads no new values and plays no
// cue, but brings the other buffer level with the last ordinary call.
int HudPanel::Refresh(Pixmap* target, int repeat) {
    if (!created) return 0;
    if (repeat == 1) {
        if (gHealthRedrawPending) {
            DrawGauge(target, x + kHealthX, y + kHealthY, gaugeBackground, healthFill, gaugeOverlay,
                      shownHealth);
            --gHealthRedrawPending;
        }
        if (gHeatRedrawPending) {
            DrawGauge(target, x + kHeatX, y + kHeatY, gaugeBackground,
                      shownHeat == -1.0f ? nullptr : heatFill, gaugeOverlay, shownHeat);
            --gHeatRedrawPending;
        }
        if (gClockRedrawPending) {
            // The clock and radar rasters still hold what was last composed, so a copy is enough.
            Put(clockRaster, gFrameRaster, x + kClockX, y + kClockY);
            --gClockRedrawPending;
        }
        // Copied without a counter, because an ordinary Refresh redraws the radar each time.
        Put(radarRaster, gFrameRaster, x + kRadarX, y + kRadarY);
        if (gNetworkPlay && gOpponentRedrawPending) {
            Put(gOpponentRaster, target, x + kOpponentX, y);
            --gOpponentRedrawPending;
        }
        return 1;
    }
    Pixmap* d = gHudAccelerated ? gFrameRaster : target;
    const float heat = CycleHeat(rider);
    if (std::fabs(shownHeat - heat) >= changeThreshold || gHeatRedrawPending) {
        // The cue marks an upward crossing of 0.8 between the drawn level and the new one. With a
        // threshold of 0.05 and 0.78 on show, a slow rise to 0.81 is silent, and the cue comes
        // with the repaint at about 0.83.
        if (heat >= 0.8f && shownHeat < 0.8f)
            (playCue ? playCue : PlayCatalogueSound)(kSoundEngineHot);
        shownHeat = heat;
        DrawGauge(d, x + kHeatX, y + kHeatY, gaugeBackground, heat == -1.0f ? nullptr : heatFill,
                  gaugeOverlay, heat);
        // A change sets one further drawing. If one is still owed, the count stays at 1, since
        // there is a single other buffer.
        if (gHudAccelerated && !gHeatRedrawPending) gHeatRedrawPending = 1;
    }
    if (rider) {
        const int32_t seconds = GetDisplayedMatchTime() / 60;
        if (seconds != shownSeconds || gClockRedrawPending) {
            shownSeconds = seconds;
            DrawClock(d);
            if (gHudAccelerated && !gClockRedrawPending) gClockRedrawPending = 1;
        }
        const float health = rider->health;
        if (std::fabs(shownHealth - health) >= changeThreshold || gHealthRedrawPending) {
            // Mirrors the heat cue: it sounds on falling to 0.2 or below, not on recovering.
            if (health <= 0.2f && shownHealth > 0.2f)
                (playCue ? playCue : PlayCatalogueSound)(kSoundHealthLow);
            shownHealth = health;
            DrawGauge(d, x + kHealthX, y + kHealthY, gaugeBackground, healthFill, gaugeOverlay,
                      health);
            if (gHudAccelerated && !gHealthRedrawPending) gHealthRedrawPending = 1;
        }
    }
    if (gNetworkPlay) UpdateOpponent(this, d);
    // Redrawn on each ordinary call, as any rider's movement or turn shifts the dots.
    DrawRadar(d);
    return 1;
}

// The fill's width follows the level, kept within 0-1 (NaN draws none), so a level outside
// the range never copies past the fill.
void HudPanel::DrawGauge(Pixmap* target, int32_t gx, int32_t gy, Pixmap* back, Pixmap* fill,
                         Pixmap* overlay, float level) {
    if (!target || !back) return;
    const bool accelerated = gHudAccelerated != 0;
    // The accelerated gauge is built off-screen at 0,0 and copied once, so its layers do not
    // appear one after another.
    Pixmap* g = accelerated ? gaugeRaster : target;
    if (!g) return;
    const int32_t px = accelerated ? 0 : gx;
    const int32_t py = accelerated ? 0 : gy;
    Put(back, g, px, py);
    if (fill) {
        const float clamped = level > 0.0f ? (level < 1.0f ? level : 1.0f) : 0.0f;
        // A gauge 120 wide at level 0.25 copies the fill's first 30 columns. The limit below
        // matters when the fill is narrower than the background.
        int32_t n = static_cast<int32_t>(static_cast<float>(back->width) * clamped);
        if (n > fill->width) n = fill->width;
        if (n > 0) fill->CopyTo(g, px, py, 0, 0, n, fill->height);
    }
    // Goes on last: its keyed pixels let the fill show through.
    Put(overlay, g, px, py);
    if (accelerated) Put(gaugeRaster, target, gx, gy);
}

// Draws shownSeconds, so callers update that first. Without a font just the background appears.
void HudPanel::DrawClock(Pixmap* target) {
    if (!target) return;
    Font* face = digitFont ? digitFont->font : nullptr;
    char digits[5][4];
    FormatClockDigits(shownSeconds, digits);
    Pixmap* onto = target;
    int32_t ox = x + kClockX, oy = y + kClockY;
    if (gHudAccelerated) {
        onto = clockRaster;
        ox = oy = 0;
    }
    Put(clockBackground, onto, ox, oy);
    if (face)
        for (int i = 0; i < 5; ++i) face->DrawText(onto, ox + kDigitOffsets[i], oy, digits[i]);
    if (gHudAccelerated) Put(clockRaster, target, x + kClockX, y + kClockY);
}

// Distance is taken in the ground plane and reaches the rim at 100 units; farther points are held
// there. A bearing equal to the heading lands to the right of the centre. With radius 40 and
// aspect 0.75, a point 50 units away at 90 degrees from the heading has rim 20 and lands 15 rows
// above the centre.
void HudPanel::ProjectToRadar(int32_t* out, const Vec3& position, int32_t cx, int32_t cy,
                              const Vec3& reference, float heading) {
    const Vec2 d{position.x - reference.x, position.y - reference.y};
    const float dist = Vec2Length(d);
    float r = dist * 0.01f;
    if (r > 1.0f) r = 1.0f;
    const float a = (Atan2Degrees(d.y, d.x) - heading) * kDegreesToRadians;
    const float rim = static_cast<float>(radarRadius) * r;
    out[0] = cx + FloatToNearestInt(rim * FloatCos(a));
    out[1] = cy - FloatToNearestInt(rim * FloatSin(a) * radarAspect);
}

void HudPanel::DrawRadar(Pixmap* target) {
    if (!rider || !target) return;
    // A full-screen, unaccelerated display is drawn on directly, around the centre in target
    // coordinates. Otherwise the radar is composed in radarRaster around that raster's own centre.
    const bool direct = gDisplay && gDisplay->IsFullScreen() && !gHudAccelerated;
    Pixmap* onto = target;
    int32_t cx = radarCentreX, cy = radarCentreY;
    if (direct) {
        Put(radarBackground, target, x + kRadarX, y + kRadarY);
    } else {
        onto = radarRaster;
        if (!onto) return;
        Put(radarBackground, onto, 0, 0);
        cx = radarHalfWidth;
        cy = radarHalfHeight;
    }
    const Vec3 q = *rider->GetPositionRef();
    const float heading = rider->GetHeading();
    // Fills 3 by 3 pixels centred on the projected point and, if asked, hands that point back for
    // the gate lines.
    auto dot = [&](const Vec3& p, uint32_t colour, int32_t* at = nullptr) {
        int32_t point[2];
        ProjectToRadar(point, p, cx, cy, q, heading);
        onto->FillRect(colour, point[0] - 1, point[1] - 1, 3, 3);
        if (at) {
            at[0] = point[0];
            at[1] = point[1];
        }
    };
    // Judged against gLocalRider, not the rider this panel follows.
    auto teamMate = [&](Rider* other) {
        return gTeamPlay && gLocalRider && other->team == gLocalRider->team;
    };
    // Mounted riders are yellow for the team and red otherwise; those without a rocket are cyan or
    // white. Outside team play the yellow and cyan cases do not occur.
    auto riderDot = [&](Rider* other) {
        if (other->rocket) {
            if (Hidden(other->rocket)) return;
            dot(*other->GetPositionRef(), colors[teamMate(other) ? kYellow : kRed]);
        } else {
            dot(*other->GetPositionRef(), colors[teamMate(other) ? kCyan : kWhite]);
        }
    };
    for (ListNode* node = gRiders.head; node; node = node->next) {
        auto* other = static_cast<Rider*>(node);
        if (other == rider || other->state == kRiderOut) continue;
        riderDot(other);
    }
    // Drawn after the other riders so that its dot at the centre covers theirs.
    riderDot(rider);
    for (ListNode* node = gRockets.head; node; node = node->next) {
        auto* cycle = static_cast<Rocket*>(node);
        // A rocket with a rider is already represented by the rider's dot.
        if (cycle->rider || Hidden(cycle)) continue;
        dot(*cycle->GetPositionRef(), colors[kGreen]);
    }
    // The gate in currentGate is yellow and joined to the centre; the one in nextGate is grey and
    // joined to it. The grey dots come first, so yellow wins where they overlap.
    if (gGameMode == kModeRace) {
        int32_t a[2] = {0, 0}, b[2] = {0, 0}, p1[2], p2[2];
        Gate* after = rider->nextGate;
        Gate* next = rider->currentGate;
        if (after) {
            dot(after->pointA, colors[kGrey], p1);
            dot(after->pointB, colors[kGrey], p2);
            // The line ends halfway between the two projected posts: 10,20 and 30,40 give 20,30.
            a[0] = (p1[0] + p2[0]) / 2;
            a[1] = (p1[1] + p2[1]) / 2;
        }
        if (next) {
            dot(next->pointA, colors[kYellow], p1);
            dot(next->pointB, colors[kYellow], p2);
            b[0] = (p1[0] + p2[0]) / 2;
            b[1] = (p1[1] + p2[1]) / 2;
            if (after) onto->DrawLine(colors[kGrey], a[0], a[1], b[0], b[1]);
            onto->DrawLine(colors[kYellow], b[0], b[1], cx, cy);
        }
    } else if (gGameMode == kModeBall) {
        for (ListNode* node = gBombs.head; node; node = node->next) {
            auto* bomb = static_cast<Bomb*>(node);
            // The owner is tested first because a bomb may have none; such a bomb does get a dot.
            if (bomb->owner && bomb->owner->tag == FourCharTag("flai")) continue;
            dot(*bomb->GetPositionRef(), colors[kOrange]);
        }
    }
    if (!direct) Put(radarRaster, target, x + kRadarX, y + kRadarY);
}
