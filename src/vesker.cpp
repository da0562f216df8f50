// Entry point of the game program.
#include <cstdio>

int main() {
    std::fprintf(stderr, "vesker: the game is not playable yet: the window, display and game "
                         "loop are still being built.\n");
    return 1;
}
