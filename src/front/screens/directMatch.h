// Straight into a match, without the menus: VESKER_MATCH="MODE CIRCUIT LEVEL" plays the
// circuit's level (screen 8), "MODE file" a level file whose file dialog the headless
// responder answers (screen 9); MODE is ball, race or war.
#pragma once

#include <cstdint>

struct DirectMatchRequest {
    int32_t mode = 0;
    int32_t chooseFile = 0;
    int32_t circuit = 0;
    int32_t levelNumber = 0;
};

// 1 when VESKER_MATCH asks for a match.
int DirectMatchRequested();
// Reads a VESKER_MATCH text; 0 when it names no match.
int ParseDirectMatch(const char* text, DirectMatchRequest* request);
// What the front end starts for a direct match (input, forces, music, sound catalogue, the
// game systems), without the opening screens; 1.
int StartDirectMatchServices();
// Runs the play state once for VESKER_MATCH and returns the program's exit code.
int RunDirectMatch();
