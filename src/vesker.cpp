// Entry point of the game program.
#include "platform/shell/main.h"

#include <string>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        // The program name is skipped and the rest joined by single spaces: a and b become "a b".
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    ExitProgram(WinMain(nullptr, nullptr, commandLine.data(), port::win32::SW_SHOWNORMAL));
}
