/*
 * Turns the text of VESKER_MATCH into a mode and a level choice and plays that one match to its
 * end. RunDirectMatch parses the text, hands the result to the match through the game globals and
 * the PlayState argument, and returns an exit code. It starts no services itself;
 * StartDirectMatchServices does that and has to come first.
 */
#include "front/screens/directMatch.h"

#include "front/sounder.h"
#include "match/gameSystems.h"
#include "match/playState.h"
#include "platform/input/forceFeedback.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/sound/song.h"
#include "world/level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBadRequestExitCode = 2;

const char* MatchText() {
    const char* text = std::getenv("VESKER_MATCH");
    return text && *text ? text : nullptr;
}

// A whole decimal number of 1..99.
bool ReadSmallNumber(const char* word, int32_t* value) {
    // Two characters at most keep the value below 100; "07" reads as 7, and "00" is refused by the
    // last test.
    if (!*word || std::strlen(word) > 2) return false;
    for (const char* c = word; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    *value = std::atoi(word);
    return *value > 0;
}

} // namespace

int DirectMatchRequested() {
    return MatchText() != nullptr;
}

int ParseDirectMatch(const char* text, DirectMatchRequest* request) {
    if (!text || !request) return 0;
    char words[3][16] = {};
    int count = 0;
    const char* c = text;
    while (*c) {
        while (*c == ' ') ++c;
        if (!*c) break;
        if (count == 3) return 0;
        size_t length = 0;
        while (c[length] && c[length] != ' ') ++length;
        // A word may have 15 characters at most, so the zeroed array still ends it with a null.
        if (length >= sizeof words[0]) return 0;
        std::memcpy(words[count], c, length);
        ++count;
        c += length;
    }
    static const char* const kModes[] = {"ball", "race", "war"};
    int32_t mode = -1;
    for (int32_t m = 0; m < 3; ++m) {
        if (count > 0 && std::strcmp(words[0], kModes[m]) == 0) mode = m;
    }
    if (mode < 0) return 0;
    // Filled apart from request, which therefore stays unchanged when a later word is refused.
    // "race 3 12" gives mode 1, circuit 3, level 12; "war file" gives mode 2 with chooseFile 1.
    DirectMatchRequest parsed;
    parsed.mode = mode;
    if (count == 2 && std::strcmp(words[1], "file") == 0) {
        parsed.chooseFile = 1;
    } else if (count != 3 || !ReadSmallNumber(words[1], &parsed.circuit) ||
               !ReadSmallNumber(words[2], &parsed.levelNumber)) {
        return 0;
    }
    *request = parsed;
    return 1;
}

int StartDirectMatchServices() {
    InitInputDevices();
    gInputManager = new InputManager();
    OpenForceFeedback();
    StartMusic();
    CreateSoundCatalogue();
    StartUpGameSystems();
    return 1;
}

int RunDirectMatch() {
    DirectMatchRequest request;
    if (!ParseDirectMatch(MatchText(), &request)) {
        std::fprintf(stderr,
                     "vesker: VESKER_MATCH must be \"MODE CIRCUIT LEVEL\" or \"MODE file\" with "
                     "MODE ball, race or war.\n");
        return kBadRequestExitCode;
    }
    gGameMode = request.mode;
    // For a level file, gCircuit and gLevelNumber keep the values they had.
    if (!request.chooseFile) {
        gCircuit = request.circuit;
        gLevelNumber = request.levelNumber;
    }
    auto* state = new PlayState(request.chooseFile);
    state->Enter();
    state->Run();
    while (state->Leave(0)) {
    }
    delete state;
    return 0;
}
