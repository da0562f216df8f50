// What match play calls of the front end beyond what the world calls: screens and modal
// screen chains, the game view and its cameras, panels and message boxes, fonts. The front
// end defines them (front/screens, front/view, front/panels, front/fonts); the world's part
// (screen commands, chase cameras, sounds, models) is in world/frontServices.h.
#pragma once

#include "platform/display/scene3D.h"
#include "world/frontServices.h"

#include <cstdint>

class Font;
class Pixmap;
class Rider;
namespace port::rwl {
struct RwlRaster;
}

// --- screens

// A front-end screen number for the screen factory (1..23 and 666).
using ScreenId = int32_t;
// A state's run result: a screen id above 0 to go to, or a command of 0 or below.
using ScreenResult = int32_t;

constexpr ScreenId kScreenTitle = 2;
constexpr ScreenId kScreenAttractDemo = 4;
constexpr ScreenId kScreenOptions = 5;
constexpr ScreenId kScreenCycleSelect = 7;
constexpr ScreenId kScreenPlayState = 8;
constexpr ScreenId kScreenPlayStateChooseFile = 9;
constexpr ScreenId kScreenLevelSelect = 15;
constexpr ScreenId kScreenPlayAgain = 23;

constexpr ScreenResult kResultQuitChain = -1;
constexpr ScreenResult kResultStartGame = -2;
constexpr ScreenResult kResultStartGameChooseFile = -3;
constexpr ScreenResult kResultBackToFrontEnd = -4;
constexpr ScreenResult kResultReturnToStored = -9;

// Root of the front end's states (the screens and the play state), run by the screen
// machine.
class AppState {
public:
    virtual ~AppState();
    // Once when the state becomes current; the root returns 0.
    virtual int Enter();
    virtual ScreenResult Run() = 0;
    // After Run, again until it returns 0; the root returns 0.
    virtual int Leave(int pass);
    // Repaint on window paint messages.
    virtual void Draw(port::win32::HWND window, const port::win32::RECT* rect);
};

// The current screen (0 while none) and the one a modal chain ended with -9 returns to.
extern int32_t gScreenId;
extern int32_t gReturnScreenId;
// The play-again screen's answer: 1 yes, 0 no.
extern int32_t gPlayAgain;

// Runs screens modally while each result is a screen id above 0, then restores the previous
// screen and its id; the last result.
ScreenResult RunScreenChain(ScreenId first);
// A full-screen picture of the front-end picture directory.
void ShowPicture(const char* name);
// Copies the whole screen into an off-screen raster, for menus drawn over the game.
void SnapshotScreen();
void ReleaseScreenSnapshot();
// Loads and applies the player's control set and binds the game's function keys.
void BindGameControls();

// --- game view

void InitGameView();
void ShutdownGameView();
void DrawViewSurround();
void UpdateViewDirtyRect();
void ApplyViewSize();
void SetViewCrop(int32_t preset);
void ShrinkView();
void GrowView();
void RaiseRenderResolution();
void LowerRenderResolution();
void SetFullRenderResolution();
void SetHalfRenderResolution();
// Loads the game palette from the HUD raster and the sky's palette (0 gives sky 1).
void LoadSkyPalette(int32_t sky);

// The game view camera over a 3D camera; with a pixmap it renders into that pixmap and
// copies it to the display.
// The camera that draws a match: the sky backdrop with its horizon, the floor, the flat
// models on it, then every wall and placed model back to front (front/view/sceneRenderer).
class SceneRenderer : public SceneCamera {
public:
    SceneRenderer(Scene3D* scene, int32_t width, int32_t height, port::rwl::RwlRaster* raster);
    ~SceneRenderer() override;

    void Render(int32_t flags, void* target) override;
    // Keeps the sky raster and the palette in step with the level, backdrop and resolution.
    void LoadSky();
    // Places the backdrop and clears below the horizon; 1.
    int DrawSky(int clear);
    // The object pass: camera-space points, detail distances and render states.
    void CullModels(const Vec3& eyePoint, const Vec3& forwardAxis, const Vec3& upAxis,
                    const Vec3& rightAxis);

    // 4 for model detail 0, 8 for 1, 0 for 2; plus 2 without floor textures.
    int32_t renderFlags = 0;
    Vec3 eye{};
    Vec3 forward{0.0f, 1.0f, 0.0f};
    Vec3 up{0.0f, 0.0f, 1.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
    port::rwl::RwlRaster* skyRaster = nullptr; // owned
    int32_t skyResolution = -1;
    int32_t skyNumber = -1;
};

// The game view camera over a 3D camera; with a pixmap it renders into that pixmap (through
// the raster over its memory) and copies or stretches it onto the screen raster.
class ViewCamera : public SceneRenderer {
public:
    ViewCamera(Scene3D* scene, int32_t width, int32_t height, port::rwl::RwlRaster* raster,
               Pixmap* pixmap);
    ~ViewCamera() override;
    void SetDisplayOffset(int32_t x, int32_t y);
    void SetViewSize(int32_t width, int32_t height, float fieldOfView);

    int32_t auxiliary = 0;

    // --- the view's side (front/view/viewCamera.h)
    // The size the picture is shown at: stored only for an off-screen view.
    void SetDisplaySize(int32_t width, int32_t height);
    void Render(int32_t flags, void* target) override;
    // Shows the picture: target is a Pixmap for an off-screen view, else a device context.
    void PresentTo(void* target);
    void Present(port::win32::HDC deviceContext) override;
    bool OffScreen() const { return pixmap && raster; }

    Pixmap* pixmap = nullptr;               // owned
    port::rwl::RwlRaster* raster = nullptr; // owned
    int32_t displayX = 0;
    int32_t displayY = 0;
};

// The view camera rendered now.
extern ViewCamera* gActiveView;

// A chase camera that watches one rider model at a time, with a slow-motion factor 1.0..4.0.
class ObservationCamera : public ChaseCamera {
public:
    // Starts on that camera's rider.
    explicit ObservationCamera(ChaseCamera* chase);

    ModelInstance* viewedRiderModel = nullptr;
    float slowMotion = 2.0f;

    // --- the view's side (front/view/observationCamera.h)
    ~ObservationCamera() override;
    void Update(uint32_t controlWord) override;
    void SetTarget(GameObject* object) override;
    int32_t updateCount = 0;
    int32_t snapFlag = 0; // not 0: the look-at point jumps to the model every update
};

// --- panels

// Root of the on-screen panels.
class Panel {
public:
    virtual ~Panel();
    // 1 once its timer has run out (never without a timer).
    virtual int Update(int32_t elapsedMs, int32_t unused);
    virtual void Draw(Pixmap* target);
    virtual void SetPos(int32_t x, int32_t y);
    virtual void GetPos(int32_t* x, int32_t* y);
    virtual void GetTopLeft(int32_t* x, int32_t* y);
    // 0 none, 1 centre, 2 right.
    virtual void SetAlign(int32_t alignment);
    virtual void SetTimer(int32_t milliseconds);
    virtual void SetColorKey(uint32_t key);
    virtual void SetFont(const char* name);
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();

    Pixmap* raster = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t visible = 1;
    int32_t redraw = 1;
    int32_t timeLeftMs = -1; // below 0: no timer
    int32_t alignment = 0;
};

// The font of a panel: {name, 0, 0, 0}.
struct FontSpec {
    const char* name = nullptr;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// A panel whose raster shows printf-formatted text and an optional picture.
class TextPanel : public Panel {
public:
    TextPanel(const FontSpec& font, int32_t x, int32_t y, int32_t z, int32_t unused,
              const char* format, ...);
    void Printf(const char* format, ...);
    void SetPicture(Pixmap* picture);

    std::string text; // the last formatted text
};

// One whole number that counts down by 1 at each run-out of its timer.
class NumberPanel : public Panel {
public:
    NumberPanel(int32_t value, int32_t stepMs);
    int Update(int32_t elapsedMs, int32_t unused) override;

    int32_t value = 0;
    int32_t stepMs = 1000;
    int32_t elapsedMs = 0;
};

// Holds a number panel (font "ylws01m", a 1000 ms step) and frees it.
class CountdownPanel : public Panel {
public:
    CountdownPanel(int32_t seconds, int32_t x, int32_t y, int32_t alignment);
    ~CountdownPanel() override;

    NumberPanel* number = nullptr;
};

// The start countdown: one number per 2000 ms, announcer samples 158 + n, then the music.
class MatchCountdown : public CountdownPanel {
public:
    using CountdownPanel::CountdownPanel;
    int Update(int32_t elapsedMs, int32_t unused) override;

    // The odd millisecond of a halved update, handed on with the next one.
    int32_t halfMsCarry = 0;
};

// A large centred text in font "blku03l" that runs out after the given time.
class Banner : public TextPanel {
public:
    Banner(const char* text, int32_t milliseconds);
};

// A text panel alternating with a blank one.
class BlinkPanel : public Panel {
public:
    std::string text; // the shown panel's text
};

// "PAUSED" (500 ms) alternating with a blank (200 ms).
class PausedBanner : public BlinkPanel {
public:
    PausedBanner();
};

// The message box for pickup texts.
class MessagePanel : public BlinkPanel {
public:
    explicit MessagePanel(const char* text);
};

// The timed score message under the HUD texts.
class ScoreMessagePanel : public BlinkPanel {
public:
    ScoreMessagePanel(const char* text, int32_t milliseconds);
};

// An information box: text printed at a cursor.
class InfoBox : public Panel {
public:
    void Printf(const char* format, ...);
    void NewLine();

    int32_t cursorY = 0;
    int32_t cursorX = 0;
    int32_t lineStartX = 0;
    std::string text; // everything printed, line breaks included
};

// An information box with a title line.
class TitledBox : public InfoBox {};

// The rules boxes shown before the start countdown; each runs out on its own timer.
class RaceRulesBox : public TitledBox {
public:
    RaceRulesBox(int32_t gatesPerLap, int32_t laps, int32_t qualifyingTime);
};
class BallRulesBox : public TitledBox {
public:
    BallRulesBox(int32_t timeLimit, int32_t pointSpread, int32_t pointsToWin);
};
class WarRulesBox : public TitledBox {
public:
    WarRulesBox(int32_t timeShown, int32_t pointsToWin);
};

// The single-play race qualifying box.
class RaceResultBox : public InfoBox {
public:
    explicit RaceResultBox(int32_t qualifyingTime);
    // Adds a finisher line (at most 8); the finisher's place (1 the winner) or -1.
    int32_t AddFinisher(int32_t isLocalRider, int32_t raceTicks);

    int32_t finisherCount = 0;
};

// The ball end boxes: neither won nor lost, lost, won.
class BallTryAgainBox : public TitledBox {
public:
    BallTryAgainBox(int32_t goals, int32_t pointSpread, int32_t pointsToWin);
};
class BallLoseBox : public TitledBox {
public:
    BallLoseBox(int32_t goals, int32_t pointSpread, int32_t pointsToWin);
};
class BallAdvanceBox : public TitledBox {
public:
    BallAdvanceBox(int32_t goals, int32_t pointsToWin);
};

// The results table's box.
class ResultsBox : public InfoBox {
public:
    ResultsBox(int32_t width, int32_t height, int32_t milliseconds);
};

// A level's high-score table (loaded or the default one).
class HighScoreBox : public InfoBox {
public:
    HighScoreBox(const char* levelFile, const char* title, const char* subtitle, int32_t unused,
                 int32_t width, int32_t height);
    // The index the score entered at (name entry opens), or below 0.
    int32_t InsertScore(int32_t score);
};

// The list of panels drawn over the view; it owns them from Add on.
class MessageList {
public:
    void Add(Panel* panel);
    // Erases the panel's area and deletes it.
    void Remove(Panel* panel);
    void Clear();

    // --- what the game view uses
    // Lays the list out against the view rectangle; 1 when a message overlaps the view.
    int SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Draws the changed messages (every one with force) into the target.
    void Draw(Pixmap* target, int force);
    // Erases the changed messages outside the view from the target.
    void EraseOutsideView(Pixmap* target, int force);
    uint32_t fillColour = 0; // the grey of the view's border
};
extern MessageList* gMessageList;

// The count of live transient panels becomes 0.
void ResetPanelCount();
// The number of live transient panels.
int32_t GetPanelCount();
// The screen line below the HUD texts where score messages appear.
void SetScoreMessageTop(int32_t y);

// The heads-up display; it shows the gauges of one rider.
class Hud {
public:
    Rider* rider = nullptr;

    // --- what the game view uses (front/panels/hudPanel.h)
    // Loads the HUD picture when it is not loaded yet; 1 when it is.
    int Load();
    void Unload();
    // Draws the whole HUD onto the target at the HUD's corner.
    void DrawAll(Pixmap* target);
    // Redraws what changed; 0 when the HUD was not created, else 1.
    int Refresh(Pixmap* target, int repeat);
    Pixmap* background = nullptr; // "hud12", owned
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
extern Hud* gHud;

// --- fonts

// A reference to a font, shared from the font cache or owned.
class FontRef {
public:
    FontRef();
    // Points at the named font, loading a raster font into the cache when needed.
    int Load(const char* name, int32_t a, int32_t b);
    // Deletes the font unless it is shared from the cache.
    void Release();

    Font* font = nullptr;
    int32_t isGdiFont = 0;
    int32_t isShared = 0;
};

// Deletes every raster font of the font cache.
void FlushFontCache();
// 1 during a match: loaded fonts stay in the cache.
extern int32_t gFontCacheOn;

// --- models

// Make and destroy the model manager's draw lists and model cache, once per program run.
void InitModelManager();
void ShutdownModelManager();

// --- sound

class SoundChannel;
// The announcer's dedicated channel, null until it asks for one; the sound catalogue drops it
// when the sounds are unloaded.
extern SoundChannel* gAnnouncerChannel;
