// A one-line text field typed on the keyboard: it reads the typed-key ring, keeps a text of
// bounded length with an insertion cursor and a blinking caret, and reports the finishing key.
#pragma once

#include "front/panels/infoBox.h"

#include <cstdint>

class TextCaret;

class TextEntryPanel : public InfoBox {
public:
    TextEntryPanel(Pixmap* background, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t maxLength, int32_t finishCode, int32_t timerMs, int32_t align,
                   int32_t keyed);
    ~TextEntryPanel() override;
    TextEntryPanel(const TextEntryPanel&) = delete;
    TextEntryPanel& operator=(const TextEntryPanel&) = delete;
    // 1 once the finishing key was read (later codes stay in the ring).
    int Update(int32_t elapsedMs, int32_t* changed) override;
    void SetFont(const FontStyle* style) override;
    // One typed code; 1 when it was the finishing code.
    int HandleKey(int32_t code);
    // 0 when the text is full.
    int InsertChar(char c);
    // Sizes the caret to the character at the cursor and puts it under it.
    void PlaceCaret();

    char* text = nullptr; // max length + 1 bytes
    int32_t cursorIndex = 0;
    int32_t maxLength = 0;
    int32_t finishCode = 13;
    TextCaret* caret = nullptr; // also the first child: the box owns it

private:
    void RedrawText();
    int32_t CharWidth(char c);
};

// Typed-key codes of the edit keys.
inline constexpr int32_t kTypedDelete = 0x1d;
inline constexpr int32_t kTypedLeft = 0x1e;
inline constexpr int32_t kTypedRight = 0x1f;
