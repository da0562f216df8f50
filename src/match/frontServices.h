// What match play calls of the front end beyond what the world calls: screens and modal
// screen chains, the game view and its cameras, panels and message boxes, fonts. The front
// end defines them (front/screens, front/view, front/panels, front/fonts); the world's part
// (screen commands, chase cameras, sounds, models) is in world/frontServices.h.
#pragma once

#include "platform/display/font.h"
#include "platform/display/scene3D.h"
#include "world/frontServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Font;
class FontRef;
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

constexpr ScreenId kScreenIntroMovie = 1;
constexpr ScreenId kScreenTitle = 2;
constexpr ScreenId kScreenHighScores = 3;
constexpr ScreenId kScreenAttractDemo = 4;
constexpr ScreenId kScreenOptions = 5;
constexpr ScreenId kScreenModeSelect = 6;
constexpr ScreenId kScreenCycleSelect = 7;
constexpr ScreenId kScreenPlay = 8;
constexpr ScreenId kScreenPlayChosenLevel = 9;
constexpr ScreenId kScreenModeIntro = 10;
constexpr ScreenId kScreenRoundSummary = 11;
constexpr ScreenId kScreenGameOver = 12;
constexpr ScreenId kScreenLoading = 13;
constexpr ScreenId kScreenRiderSelect = 14;
constexpr ScreenId kScreenLevelSelect = 15;
constexpr ScreenId kScreenVictory = 16;
constexpr ScreenId kScreenHelp = 17;
constexpr ScreenId kScreenLegalNotice = 19;
constexpr ScreenId kScreenControls = 20;
constexpr ScreenId kScreenTitleAttract = 22;
constexpr ScreenId kScreenPlayAgain = 23;
constexpr ScreenId kScreenPublisherLogo = 666;
constexpr ScreenResult kResultDone = 0;
constexpr ScreenResult kResultQuit = -1;
constexpr ScreenResult kResultLaunchGame = -2;
constexpr ScreenResult kResultLaunchChosenLevel = -3;
constexpr ScreenResult kResultNewSession = -4;
constexpr ScreenResult kResultClose = -6;
constexpr ScreenResult kResultBack = -9;
// Earlier names of the same values.
constexpr ScreenId kScreenPlayState = kScreenPlay;
constexpr ScreenId kScreenPlayStateChooseFile = kScreenPlayChosenLevel;
constexpr ScreenResult kResultQuitChain = kResultQuit;
constexpr ScreenResult kResultStartGame = kResultLaunchGame;
constexpr ScreenResult kResultStartGameChooseFile = kResultLaunchChosenLevel;
constexpr ScreenResult kResultBackToFrontEnd = kResultNewSession;
constexpr ScreenResult kResultReturnToStored = kResultBack;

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

// The font of a panel as match play names it: {name, 0, 0, 0}, every size the font's own
// and the colour black.
struct FontSpec {
    const char* name = nullptr;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    operator FontStyle() const { return FontStyle{name, 0, 0, 0, 0, 0}; }
};

// Root of the on-screen panels: a raster holding the finished picture, a position with an
// alignment rule, an optional lifetime timer and an optional font.
class Panel {
public:
    // Font "ylws01s" in black, at (0, 0), no timer, alignment 0.
    Panel();
    Panel(const FontStyle* style, int32_t x, int32_t y, int32_t timerMs, int32_t align);
    // Without a font.
    Panel(int32_t x, int32_t y, int32_t timerMs, int32_t align);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    virtual ~Panel();
    // 1 once its timer has run out (never without a timer); changed may be null.
    virtual int Update(int32_t elapsedMs, int32_t* changed);
    virtual void Draw(Pixmap* target);
    virtual void SetPos(int32_t x, int32_t y);
    virtual void GetPos(int32_t* x, int32_t* y);
    virtual void GetTopLeft(int32_t* x, int32_t* y);
    // 0 top-left, 1 centre, 2 top-right.
    virtual void SetAlign(int32_t alignment);
    // 0 removes the timer.
    virtual void SetTimer(int32_t milliseconds);
    virtual void SetColorKey(uint32_t key);
    virtual void SetFont(const FontStyle* style);
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();

    // The alignment offset from the raster's size and the mode (kept without a raster).
    void UpdateOffset();
    // The font the panel draws with; null without one.
    Font* GetFont() const;

    Pixmap* raster = nullptr;
    FontRef* font = nullptr;
    int32_t timerPeriod = 0;
    int32_t timerRemaining = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t ready = 1;
    int32_t alignment = 0;
    int32_t redraw = 0;  // the picture changed: the message list reads and clears it
    int32_t visible = 1; // 0 keeps a built panel out of sight
};

// A panel whose raster shows printf-formatted text and an optional picture to its left.
class TextPanel : public Panel {
public:
    TextPanel(const FontStyle& style, int32_t x, int32_t y, int32_t timerMs, int32_t align,
              const char* format, ...);
    void Printf(const char* format, ...);
    // Not owned: the caller keeps the picture alive while the panel shows it.
    void SetPicture(Pixmap* picture);
    void Render();

    std::string text; // the last formatted text (at most 99 characters)
    int32_t hasText = 0;
    Pixmap* picture = nullptr;
};

// One whole number in "%d".
class NumberPanel : public Panel {
public:
    NumberPanel(const FontStyle& style, int32_t x, int32_t y, int32_t timerMs, int32_t align,
                int32_t value);
    // Renders the value again (keeping the raster when the size is unchanged).
    void Render();

    int32_t value = 0;
};

// A countdown: a number panel (font "ylws01m", a 1000 ms step) that counts down to 0.
class CountdownPanel : public Panel {
public:
    CountdownPanel(int32_t seconds, int32_t x, int32_t y, int32_t alignment);
    ~CountdownPanel() override;
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void Draw(Pixmap* target) override;
    void GetTopLeft(int32_t* x, int32_t* y) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;

    NumberPanel* number = nullptr;

protected:
    // The number's step once its timer ran out: the number decreases and is rendered again
    // (its dirty rectangle follows); 1 when it reached 0.
    int Step();
};

// The start countdown: one number per 2000 ms, announcer entries 158 + n, then the music.
class MatchCountdown : public CountdownPanel {
public:
    using CountdownPanel::CountdownPanel;
    int Update(int32_t elapsedMs, int32_t* changed) override;

    // The odd millisecond of a halved update, handed on with the next one.
    int32_t halfMsCarry = 0;
};

// A large text in font "blku03l" above the screen's centre that runs out after the time.
class Banner : public TextPanel {
public:
    Banner(const char* text, int32_t milliseconds);
    ~Banner() override;
};

// Alternates a shown panel with a blank one of the same size; its own timer is its lifetime.
class BlinkPanel : public Panel {
public:
    // Owns shown; a lifetime of 0 never runs out. The blank is a raster of the shown panel's
    // size filled with its colour key (blankRaster 1) or a panel without a raster.
    BlinkPanel(Panel* shown, int32_t blankMs, int32_t lifetimeMs, int32_t blankRaster = 1);
    ~BlinkPanel() override;
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void Draw(Pixmap* target) override;
    void SetPos(int32_t x, int32_t y) override;
    void SetAlign(int32_t alignment) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;

    Panel* shownPanel = nullptr;
    Panel* blankPanel = nullptr;
    Panel* displayed = nullptr;
    std::string text; // the shown panel's text, when it is a text panel
};

// "PAUSED" (500 ms) alternating with nothing (200 ms), centred, until deleted.
class PausedBanner : public BlinkPanel {
public:
    PausedBanner();
    ~PausedBanner() override;
};

// A pickup text in the screen's centre for 2000 ms.
class MessagePanel : public BlinkPanel {
public:
    explicit MessagePanel(const char* text);
    ~MessagePanel() override;
};

// The timed score message on the score-message line; the message list draws it.
class ScoreMessagePanel : public BlinkPanel {
public:
    ScoreMessagePanel(const char* text, int32_t milliseconds);
};

// One child of an info box; deleting a node deletes its panel and the rest of the chain.
struct ChildNode {
    ChildNode(Panel* child) : panel(child) {}
    ChildNode(const ChildNode&) = delete;
    ChildNode& operator=(const ChildNode&) = delete;
    ~ChildNode();
    Panel* panel = nullptr;
    ChildNode* next = nullptr;
};

// A multi-line text box over a background picture (owned, may be null): text printed at a
// cursor, left-aligned, centred or right-aligned (the alignment field), with child panels
// drawn over it every frame.
class InfoBox : public Panel {
public:
    InfoBox(Pixmap* background, int32_t x, int32_t y, int32_t width, int32_t height,
            int32_t timerMs, int32_t align, int32_t keyed);
    ~InfoBox() override;
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void Draw(Pixmap* target) override;
    void SetAlign(int32_t alignment) override;
    // Prints at the cursor; a newline at the very end ends the line.
    void Printf(const char* format, ...);
    // Ends the line.
    void NewLine();
    // The raster back to its colour key and the background; the cursor stays.
    void Clear();
    // The box owns the panel from then on (when ready; else the caller keeps it).
    void AddChild(Panel* child);
    void RemoveChild(Panel* child);

    Pixmap* background = nullptr;
    int32_t cursorY = 0;
    int32_t cursorX = 0;
    int32_t lineStartX = 0; // the left margin
    ChildNode* children = nullptr;
    int32_t boxRedraw = 1; // re-encode the raster before the next draw (accelerated display)
    std::string text;      // everything printed, line breaks included

protected:
    void PrintText(const char* formatted);
};

// An information box with a title line on the "infobg" picture.
class TitledBox : public InfoBox {
public:
    TitledBox(const char* title, int32_t milliseconds);
    ~TitledBox() override;

protected:
    // The body's value column: cursor (x, 75), left margin x.
    void StartValues(int32_t columnX);
    void Finish();
    // The ball end boxes' labels and values (the point spread only when withSpread).
    void PrintBallEnd(int32_t columnX, int32_t goals, int32_t pointSpread, int32_t pointsToWin,
                      int32_t withSpread);
};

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

// The single-play race qualifying box: hidden until its timer is set.
class RaceResultBox : public InfoBox {
public:
    explicit RaceResultBox(int32_t qualifyingTime);
    ~RaceResultBox() override;
    void Draw(Pixmap* target) override;
    // Shows the box and registers it (once).
    void SetTimer(int32_t milliseconds) override;
    // Adds a finisher (key 1 the local rider, 0 another); the place (1 the winner) or -1.
    int32_t AddFinisher(int32_t key, int32_t raceTicks);

    int32_t firstFinisherKey = -1;
    int32_t qualifyingTime = 0;
    int32_t finisherCount = 0;
    int32_t finisherKeys[8] = {};
    int32_t registered = 0;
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
    ~ResultsBox() override;
};

class TextEntryPanel;

// One row of a high-score table.
struct HighScoreEntry {
    std::string name;
    uint32_t score = 0;
};

// A level's high-score table (loaded or the default one), with the name entry of a new row.
class HighScoreBox : public InfoBox {
public:
    HighScoreBox(const char* levelFile, const char* title, const char* subtitle, Pixmap* background,
                 int32_t width, int32_t height);
    ~HighScoreBox() override;
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void Draw(Pixmap* target) override;
    virtual void RebuildText();
    // The index the score entered at (name entry opens), or -1.
    int32_t InsertScore(int32_t score);
    int LoadTable();
    int SaveTable();
    void BuildDefaultTable();

    FontStyle* tableFont = nullptr;
    int32_t lineHeight = 0;
    std::string levelFile; // empty: none given
    int32_t hasLevelFile = 0;
    std::string title;
    std::string subtitle;
    std::vector<HighScoreEntry> entries;
    int16_t entryCount = 0;
    int32_t tableRedraw = 0;
    int32_t nameColumnX = 0;
    int32_t scoreColumnX = 0;
    int32_t firstRowY = 0;
    TextEntryPanel* nameEntry = nullptr;
    int32_t newEntryIndex = -1;
    int32_t zoomActive = 0;
    float zoomScale = 1.0f;
    int32_t zoomTime = 0;
};

// The list of panels drawn over the view; it owns them from Add on.
class MessageList {
public:
    MessageList() = default;
    MessageList(const MessageList&) = delete;
    MessageList& operator=(const MessageList&) = delete;
    ~MessageList();
    // 1 when a panel overlaps the view after the layout (0 without one).
    int Add(Panel* panel);
    // Erases the panel's area outside the view and deletes it.
    int Remove(Panel* panel);
    // Deletes every panel; nothing is erased.
    void Clear();
    int SetViewRect(int32_t x, int32_t y, int32_t width, int32_t height);
    int Layout();
    void EraseOutsideView(Pixmap* target, int32_t force);
    void Draw(Pixmap* target, int32_t force);

    struct Record {
        Panel* panel;
        int32_t inside;
        int32_t overlaps;
    };
    std::vector<Record> records; // in the order added
    int32_t viewX = 0;
    int32_t viewY = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    uint32_t fillColour = 0;

private:
    void Erase(const Record& record);
};
extern MessageList* gMessageList;

// The count of live transient panels becomes 0.
void ResetPanelCount();
// The number of live transient panels.
int32_t GetPanelCount();
// The screen line below the HUD texts where score messages appear.
void SetScoreMessageTop(int32_t y);

// The heads-up display: the band below the view with the health and heat gauges, the radar,
// the match clock and the portrait area. It shows the state of one rider.
struct Vec3;
class HudPanel {
public:
    // Nothing is loaded until Load (the display must exist).
    HudPanel() = default;
    HudPanel(const HudPanel&) = delete;
    HudPanel& operator=(const HudPanel&) = delete;
    ~HudPanel();

    // --- what the game view uses
    // Loads the HUD pictures when they are not loaded yet; 1 when the HUD is created.
    int Load();
    void Unload();
    // Draws the whole HUD onto the target at the HUD's corner (null: only takes the values).
    void DrawAll(Pixmap* target);
    // Redraws what changed, and the radar; 0 when the HUD was not created, else 1.
    int Refresh(Pixmap* target, int repeat);

    void DrawGauge(Pixmap* target, int32_t gx, int32_t gy, Pixmap* back, Pixmap* fill,
                   Pixmap* overlay, float level);
    void DrawClock(Pixmap* target);
    void DrawRadar(Pixmap* target);
    void ProjectToRadar(int32_t* out, const Vec3& position, int32_t cx, int32_t cy,
                        const Vec3& reference, float heading);

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t radarCentreX = 0;
    int32_t radarCentreY = 0;
    int32_t radarHalfWidth = 0;
    int32_t radarHalfHeight = 0;
    int32_t radarRadius = 0;
    float radarAspect = 1.0f;
    Pixmap* background = nullptr; // "hud12", owned
    Pixmap* healthFill = nullptr;
    Pixmap* heatFill = nullptr;
    Pixmap* radarBackground = nullptr;
    Pixmap* gaugeOverlay = nullptr;
    Pixmap* gaugeBackground = nullptr;
    Pixmap* clockBackground = nullptr;
    Pixmap* radarRaster = nullptr;
    Pixmap* gaugeRaster = nullptr;
    Pixmap* clockRaster = nullptr;
    int32_t created = 0;
    Rider* rider = nullptr;
    float shownHeat = -1.0f;
    float shownHealth = 0.0f;
    float changeThreshold = 1.0f;
    int32_t shownSeconds = 0;
    FontRef* digitFont = nullptr;
    FontRef* nameFont = nullptr;
    uint32_t colors[8] = {};
    int32_t clockHeight = 18;
    // Plays a catalogue sound (the gauges' warnings); tests listen in here.
    void (*playCue)(int32_t soundIndex) = nullptr;
};
using Hud = HudPanel;
extern HudPanel* gHud;

// --- fonts

// A reference to a font: a named GDI font owned by the reference, or a raster font owned by
// it or shared from the font cache (a shared font lives while a reference holds it).
class FontRef {
public:
    FontRef() = default;
    FontRef(const FontRef&) = delete;
    FontRef& operator=(const FontRef&) = delete;
    ~FontRef() { Release(); }
    // Holds the named font (height and width 0 keep the font's own); 1 when it holds one.
    int Load(const char* name, int32_t height, int32_t width);
    // Gives the held font back (deletes it unless it is shared); the reference is then empty.
    void Release();

    Font* font = nullptr;
    int32_t isRaster = 0;
    int32_t isShared = 0;

private:
    void DropFont();
    std::shared_ptr<Font> share_;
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
