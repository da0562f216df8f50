// The game's assertions: a failed one shows "Assertion failed: file %s, line %u" in the
// non-fatal "Internal error" box, and the program goes on.
#pragma once

void AssertionFailed(const char* sourceFile, unsigned line);

// Assertion with this file's path and line.
#define GAME_ASSERT(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) AssertionFailed(__FILE__, __LINE__);                                          \
    } while (0)

// Assertion that reports a fixed source unit and line (the game's own report numbers).
#define GAME_ASSERT_AT(cond, source, line)                                                         \
    do {                                                                                           \
        if (!(cond)) AssertionFailed((source), (line));                                            \
    } while (0)
