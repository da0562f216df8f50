/*
 * Answers questions about the keyboard with fixed values and works out the key-down message of a
 * named key. For the latter it sends a made-up SDL press through TranslateSdlKey, the same path
 * that real events take.
 */
#include "port/win32/keyboard.h"

#include "port/win32/keys.h"
#include "port/win32/windowInternal.h"

namespace port::win32 {

int GetKeyboardType(int typeFlag) {
    switch (typeFlag) {
    case 0:
        return 4;
    case 1:
        return 0;
    case 2:
        return 12;
    default:
        return 0;
    }
}

bool KeyDownMessageOf(const char* scancodeName, bool numLock, WPARAM* virtualKey,
                      LPARAM* keyParam) {
    // The outputs are written only on success; on each false return they keep their old values.
    if (!scancodeName || !virtualKey || !keyParam) return false;
    SDL_Scancode code = SDL_GetScancodeFromName(scancodeName);
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    SDL_KeyboardEvent key{};
    key.type = SDL_KEYDOWN;
    key.state = SDL_PRESSED;
    key.keysym.scancode = code;
    key.keysym.mod = numLock ? KMOD_NUM : KMOD_NONE;
    UINT message = 0;
    WPARAM vk = 0;
    LPARAM param = 0;
    if (!TranslateSdlKey(key, message, vk, param)) return false;
    // The made-up press is not a repeat, so this bit can only mean that the virtual key was
    // already down. Sending a release then would mark a held key as up.
    bool heldBefore = (static_cast<DWORD>(param) & kKeyPreviousStateBit) != 0;
    if (!heldBefore) {
        // Release it again so that the key state is as it was.
        key.type = SDL_KEYUP;
        key.state = SDL_RELEASED;
        UINT upMessage = 0;
        WPARAM upKey = 0;
        LPARAM upParam = 0;
        TranslateSdlKey(key, upMessage, upKey, upParam);
    }
    *virtualKey = vk;
    *keyParam = static_cast<LPARAM>(
        static_cast<std::int32_t>(static_cast<DWORD>(param) & ~kKeyPreviousStateBit));
    return true;
}

} // namespace port::win32
