// netpatch: the network-patch launcher, delivered beside the game. Its command line is a
// root key name, "|" and the game's settings key; without one it reads the key from
// "rocket.dat" in the current directory. The patch program is "twpatch" beside netpatch.
#include "netpatch/launcher.h"

#include "port/win32/spawn.h"

#include <string>

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    std::string program = port::win32::ProgramDirectory() + "/twpatch";
    return RunLauncher(line, "rocket.dat", program.c_str());
}
