// Straight into a match, without the menus: VESKER_MATCH="MODE CIRCUIT LEVEL" (the circuit's
// level, screen 8) or "MODE file" (a level file, screen 9), MODE ball, race or war.
#pragma once

// 1 when VESKER_MATCH asks for a match.
int DirectMatchRequested();
// Runs the play state once for VESKER_MATCH and returns the program's exit code.
int RunDirectMatch();
