/*
 * Runs a table of texts through ParseDirectMatch and compares the return value and the request
 * fields with the expected ones. Every row gets a request of its own, so no row can pass on what
 * an earlier one left behind.
 */
#include "front/screens/directMatch.h"

#include <gtest/gtest.h>

TEST(DirectMatch, ReadsTheModeAndTheLevelOrTheFileDialog) {
    struct Case {
        const char* text;
        int ok;
        int mode, chooseFile, circuit, level;
    };
    const Case cases[] = {
        {"war 3 1", 1, 2, 0, 3, 1},
        {"  ball 2   2 ", 1, 0, 0, 2, 2},
        {"race file", 1, 1, 1, 0, 0},
        {"race 1", 0, 0, 0, 0, 0},     // a level number is missing
        {"race 1 2 3", 0, 0, 0, 0, 0}, // one word too many
        {"chess 1 1", 0, 0, 0, 0, 0},  // no such mode
        {"war 0 1", 0, 0, 0, 0, 0},    // circuits start at 1
        {"war 1 x", 0, 0, 0, 0, 0},
        {"war 123 1", 0, 0, 0, 0, 0},
        {"war file extra", 0, 0, 0, 0, 0},
        {"warwarwarwarwarwarwar 1 1", 0, 0, 0, 0, 0}, // a word too long for the reader
        {"", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DirectMatchRequest request;
        // A value that no accepted row expects. In "race 1 2 3" the mode word itself is good, so a
        // parser that stored the mode before reading to the end would show here.
        request.mode = -7;
        ASSERT_EQ(ParseDirectMatch(c.text, &request), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(request.mode, -7) << "a refused text leaves the request: " << c.text;
            continue;
        }
        EXPECT_EQ(request.mode, c.mode) << c.text;
        EXPECT_EQ(request.chooseFile, c.chooseFile) << c.text;
        EXPECT_EQ(request.circuit, c.circuit) << c.text;
        EXPECT_EQ(request.levelNumber, c.level) << c.text;
    }
    // The request is null as well, so the text has to be refused before anything is written.
    EXPECT_EQ(ParseDirectMatch(nullptr, nullptr), 0);
}
