/*
 * Gives the states defaults that do nothing or return 0.
 */
#include "front/screens/appState.h"

AppState::~AppState() = default;

int AppState::Enter() {
    return 0;
}

int AppState::Leave(int) {
    return 0;
}

void AppState::Draw(port::win32::HWND, const port::win32::RECT*) {}
