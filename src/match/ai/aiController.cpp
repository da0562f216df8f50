// The ai folder holds the computer riders: their controller, personalities and strategies.
#include "match/ai/aiController.h"

#include "platform/core/notBuilt.h"
#include "world/controller.h"

Controller* CreateAiController(int32_t) {
    static bool reported = false;
    ReportNotBuiltOnce(reported, "AiController::Create");
    return new Controller;
}
