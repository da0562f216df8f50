/*
 * Passes a failed assertion to ReportError, with empty text for a null source name.
 */
#include "platform/core/gameAssert.h"

#include "platform/shell/main.h"

void AssertionFailed(const char* sourceFile, unsigned line) {
    ReportError(0, "Internal error", "Assertion failed: file %s, line %u",
                sourceFile ? sourceFile : "", line);
}
