// The match side of what the arena objects (goals, gates, pillars, bombs, dispensers) and the
// game commands ask of riders, cycles, cables, turrets and the match session
// (world/matchServices.h) is now defined by its owners: the play state (gInMatch,
// PauseMatchAudio), the ball game (ScoreGoal), the HUD (the paused banner and the end-of-match
// panel), the cable and the turret (the cable services, CreateMountedTurret).
