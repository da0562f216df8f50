/*
 * Shows one rider card under a full overlay and steps through the cards as the card itself is
 * activated. The pictures come from the front-end session and are only borrowed here. Init picks
 * the card from gRiderType, ActivateHotSpot changes both together, and Highlight and the card step
 * call Draw directly so the change is seen at once.
 */
#include "front/screens/riderSelectScreen.h"

#include "front/screens/frontEndSession.h"
#include "front/screens/gameApp.h"
#include "front/screens/screenSounds.h"
#include "front/sounder.h"
#include "platform/core/settings.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "platform/sound/song.h"

const int32_t kRiderVoiceLines[8] = {29, 36, 74, 75, 33, 49, 55, 65};

namespace {

const HotSpotDescriptor kRiderButtons[3] = {
    {"", "pitpas", "pitpas_0", 364, 339, 1, 1, 0},
    {"", "refund", "refund_0", 0, 309, 0, 1, 0},
    {"", "cardmk", "", 116, 22, 2, 1, 1},
};

const NavigationRow kRiderRows[3] = {
    {1, 0, kNavStay, 2, kNavStay},
    {0, kNavStay, 1, 2, kNavStay},
    {2, 0, 1, kNavStay, 1},
};

} // namespace

void RiderSelectScreen::LoadSounds() {
    PreloadSounds(3);
}

void RiderSelectScreen::Init() {
    SetNavigationRows(kRiderRows, 3);
    UsePalette(gRiderSelectPalette);
    FrontEndSession* session = gFrontEndSession;
    if (session) {
        background = session->riderBackground;
        plainOverlay = session->riderOverlay;
        cardOverlay = session->riderCardOverlay;
    }
    if (gDisplay) colorKey = gDisplay->MakeColor(255, 0, 0);
    BuildHotSpots(kRiderButtons, 3, 1, 0, 0);
    cardCount = kRiderCardCount;
    // A rider type out of range, or no session, leaves currentCard null, and Draw then shows the
    // overlay without a card.
    if (gRiderType >= 0 && gRiderType < kRiderCardCount && session)
        currentCard = session->riderCards[gRiderType];
    gRiderSelectMusic.PlayUnlessCurrent();
}

void RiderSelectScreen::Draw(port::win32::HWND, const port::win32::RECT*) {
    if (!gDisplay) return;
    Pixmap* target = gDisplay->GetDrawRaster();
    if (!target) return;
    if (palette) gDisplay->SetPalette(palette);
    gDisplay->RealizePalette();
    // The card goes down first because the overlay is copied over it.
    if (currentCard) currentCard->CopyTo(target, 121, 27, 0, 0, 0, 0);
    HotSpot* lit = nullptr;
    for (HotSpot* h = hotSpots; h; h = h->next)
        if (h->highlighted) {
            lit = h;
            break;
        }
    // With the card lit, the other overlay shows the highlight and no button is drawn; for the
    // other buttons the plain overlay is followed by the lit button.
    if (lit && lit->id == 2) {
        if (cardOverlay) cardOverlay->CopyTo(target, 0, 0, 0, 0, 0, 0);
    } else {
        if (plainOverlay) plainOverlay->CopyTo(target, 0, 0, 0, 0, 0, 0);
        if (lit) lit->Draw(target, 0, 0);
    }
    gDisplay->Present();
}

void RiderSelectScreen::Highlight(HotSpot* hotSpot) {
    if (!hotSpots) return;
    if (highlighted) highlighted->highlighted = 0;
    // Null falls back to the list head, so a non-empty list keeps one highlighted button.
    highlighted = hotSpot ? hotSpot : hotSpots;
    highlighted->highlighted = 1;
    Draw(nullptr, nullptr);
}

int RiderSelectScreen::ActivateHotSpot(HotSpot* hotSpot, int* result, int, int) {
    switch (hotSpot->id) {
    case 0:
        RestartScreenVoice(&voice, 114);
        *result = kScreenTitle;
        return 1;
    case 1:
        RestartScreenVoice(&voice, 114);
        *result = kScreenCycleSelect;
        SavePlayerSettings();
        return 1;
    case 2: {
        gRiderType = gRiderType + 1;
        // Stepping on from cardCount - 1 gives cardCount, which wraps to 0; a negative type such
        // as -5 becomes -4 and then 0 as well.
        if (gRiderType >= cardCount || gRiderType < 0) gRiderType = 0;
        PlayScreenSound(kRiderVoiceLines[gRiderType]);
        currentCard = gFrontEndSession ? gFrontEndSession->riderCards[gRiderType] : nullptr;
        Draw(nullptr, nullptr);
        // Returning 0 keeps the screen open, unlike the two buttons that set a result.
        return 0;
    }
    default:
        return 0;
    }
}
