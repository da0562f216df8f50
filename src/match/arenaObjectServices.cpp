// The match side of what the game commands (world/gameCommands) ask of the match session
// (world/matchServices.h): the pause banner in the match's message box and the early close
// of the end-of-match panels.
#include "match/frontServices.h"
#include "match/referee.h"
#include "world/matchServices.h"

void ShowPausedBanner() {
    delete gMessageBox;
    gMessageBox = new PausedBanner;
}

void RemovePausedBanner() {
    delete gMessageBox;
    gMessageBox = nullptr;
}

int CloseEndOfMatchPanel() {
    if (gBanner) {
        gBanner->SetTimer(1);
        return 1;
    }
    if (gResultsBox) {
        gResultsBox->SetTimer(1);
        return 1;
    }
    if (gHighScoreBox) {
        // A box whose timer has not started (its name entry still open) stays.
        if (gHighScoreBox->timerPeriod != 0) gHighScoreBox->SetTimer(1);
        return 1;
    }
    return 0;
}
