// The list of panels that stay on the screen during play (MessageList is declared in
// match/frontServices.h): sorted against the view rectangle, drawn into the view every frame
// and onto the screen outside it only when they change.
#pragma once

#include "front/panels/panel.h"

#include <cstdint>

// 1 when a listed panel overlaps the view after the last layout made by Add or Remove.
extern int32_t gMessagesOverView;
// The screen line where a scoring announcement is placed.
extern int32_t gScoreMessageTop;
