// The screen factory: one state class per screen id; ids it does not know make a title
// screen.
#include "front/screens/controlsScreen.h"
#include "front/screens/cycleSelectScreen.h"
#include "front/screens/demoScreen.h"
#include "front/screens/gameApp.h"
#include "front/screens/gameOverScreen.h"
#include "front/screens/helpScreen.h"
#include "front/screens/highScoresScreen.h"
#include "front/screens/introMovieScreen.h"
#include "front/screens/legalNoticeScreen.h"
#include "front/screens/levelSelectScreen.h"
#include "front/screens/loadingScreen.h"
#include "front/screens/modeIntroScreen.h"
#include "front/screens/modeSelectScreen.h"
#include "front/screens/optionsScreen.h"
#include "front/screens/pauseMenuScreen.h"
#include "front/screens/playAgainScreen.h"
#include "front/screens/publisherLogoScreen.h"
#include "front/screens/riderSelectScreen.h"
#include "front/screens/roundSummaryScreen.h"
#include "front/screens/titleScreen.h"
#include "front/screens/victoryScreen.h"
#include "match/playState.h"

// Returns a new object that the caller owns, and never null, since the default case also builds
// one. Construction already has effects for classes derived from Screen: it may show the cursor
// and switch a running accelerated match to 2D. The matching undo is in the destructor, so an
// object made here must also be deleted.
AppState* CreateScreen(int32_t id) {
    switch (id) {
    case kScreenIntroMovie:
        return new IntroMovieScreen();
    case kScreenHighScores:
        return new HighScoresScreen();
    case kScreenAttractDemo:
        return new DemoScreen();
    case kScreenOptions:
        return new OptionsScreen();
    case kScreenModeSelect:
        return new ModeSelectScreen();
    case kScreenCycleSelect:
        return new CycleSelectScreen();
    // Both play ids make the same class; only the constructor argument, 0 or 1, tells them apart.
    case kScreenPlay:
        return new PlayState(0);
    case kScreenPlayChosenLevel:
        return new PlayState(1);
    case kScreenModeIntro:
        return new ModeIntroScreen();
    case kScreenRoundSummary:
        return new RoundSummaryScreen();
    case kScreenGameOver:
        return new GameOverScreen();
    case kScreenLoading:
        return new LoadingScreen();
    case kScreenRiderSelect:
        return new RiderSelectScreen();
    case kScreenLevelSelect:
        return new LevelSelectScreen();
    case kScreenVictory:
        return new VictoryScreen();
    case kScreenHelp:
        return new HelpScreen();
    // The pause menu is matched by the bare number 18, so a change to the numbering of the screen
    // ids must keep 18 free for it.
    case 18:
        return new PauseMenuScreen();
    case kScreenLegalNotice:
        return new LegalNoticeScreen();
    case kScreenControls:
        return new ControlsScreen();
    // Differs from the plain title screen in its OnTimeout value alone, 4 instead of 3, so the two
    // ids cannot share a case.
    case kScreenTitleAttract:
        return new TitleReturnScreen();
    case kScreenPlayAgain:
        return new PlayAgainScreen();
    case kScreenPublisherLogo:
        return new PublisherLogoScreen();
    // kScreenTitle has no case of its own and arrives here along with unknown ids.
    default:
        return new TitleScreen();
    }
}
