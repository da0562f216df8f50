/*
 * Edits one line of text from the typed-key ring and shows it in an info box with a blinking
 * caret. Update takes the codes one by one and hands them to HandleKey, which changes the text and
 * then has the caret and the line redrawn. cursorIndex counts characters and cursorX is the same
 * place in pixels, so a step that moves one must move the other. The text stays zero-terminated
 * and within maxLength characters.
 */
#include "front/panels/textEntryPanel.h"

#include "front/panels/textCaret.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/font.h"

#include <algorithm>
#include <cstring>

TextEntryPanel::TextEntryPanel(Pixmap* picture, int32_t atX, int32_t atY, int32_t width,
                               int32_t height, int32_t maxChars, int32_t finish, int32_t timerMs,
                               int32_t align, int32_t keyed)
    : InfoBox(picture, atX, atY, width, height, timerMs, align, keyed),
      maxLength(std::max(0, maxChars)), finishCode(finish) {
    (void)keyed;
    ClearTypedKeys();
    text = new char[maxLength + 1];
    text[0] = '\0';
    caret = new TextCaret;
    caret->keyed = picture ? 1 : 0;
    AddChild(caret);
    if (!ready) {
        // Not taken as a child: the entry keeps it.
        delete caret;
        caret = nullptr;
    }
    PlaceCaret();
    EncodeForDrawing(raster);
}

TextEntryPanel::~TextEntryPanel() {
    delete[] text;
}

int32_t TextEntryPanel::CharWidth(char c) {
    Font* face = GetFont();
    return face ? face->GetCharWidth(c) : 0;
}

void TextEntryPanel::SetFont(const FontStyle* style) {
    Panel::SetFont(style);
    Font* face = GetFont();
    if (caret && face) caret->SetColorKey(face->GetColorKey());
}

// At the end of the text no character stands at the cursor, so an 'a' gives the bar its width. The
// old bar is first drawn in its off state, because Rebuild replaces its raster. With cursorY 0, a
// font height of 20 and a bar height of 3 the new bar lies at y 17.
void TextEntryPanel::PlaceCaret() {
    if (!caret) return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const char c = cursorIndex < length ? text[cursorIndex] : 'a';
    if (caret->raster) {
        caret->ShowOff();
        if (ready) caret->Draw(raster);
    }
    caret->width = CharWidth(c);
    caret->Rebuild();
    Font* face = GetFont();
    caret->SetPos(cursorX, cursorY + (face ? face->GetHeight() : 0) - caret->height);
    if (caret->raster) caret->ShowOn();
}

void TextEntryPanel::RedrawText() {
    Clear();
    Font* face = GetFont();
    if (ready && face) face->DrawText(raster, 0, 0, text);
    boxRedraw = 1;
}

int TextEntryPanel::InsertChar(char c) {
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (length >= maxLength) return 0;
    // The count includes the terminator: in "abc" with the cursor at 1, three bytes move up. The
    // length check above keeps the last of them inside the buffer.
    std::memmove(text + cursorIndex + 1, text + cursorIndex, size_t(length - cursorIndex) + 1);
    text[cursorIndex] = c;
    ++cursorIndex;
    return 1;
}

int TextEntryPanel::HandleKey(int32_t code) {
    // Tested before the switch, so that a code ignored there, such as 13, can still finish the
    // entry.
    if (code == finishCode) return 1;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    switch (code) {
    case 8:
        if (cursorIndex >= 1 && cursorIndex <= length) {
            // The width is read before the memmove, while the character to be removed is still in
            // the text.
            cursorX -= CharWidth(text[cursorIndex - 1]);
            std::memmove(text + cursorIndex - 1, text + cursorIndex,
                         size_t(length - cursorIndex) + 1);
            --cursorIndex;
            PlaceCaret();
            RedrawText();
        }
        return 0;
    case 10:
    case 13:
        // A line break would move the one-line field's text out of sight.
        return 0;
    case kTypedDelete:
        if (cursorIndex < length) {
            // Moves the characters after the removed one and the terminator: in "abc" with the
            // cursor at 1, two bytes move and "ac" remains.
            std::memmove(text + cursorIndex, text + cursorIndex + 1, size_t(length - cursorIndex));
            RedrawText();
        }
        return 0;
    case kTypedLeft:
        if (cursorIndex > 0) {
            // The index moves first here, so that it names the character stepped over; the step to
            // the right reads the width before moving.
            --cursorIndex;
            cursorX -= CharWidth(text[cursorIndex]);
            PlaceCaret();
            RedrawText();
        }
        return 0;
    case kTypedRight:
        if (cursorIndex < length) {
            cursorX += CharWidth(text[cursorIndex]);
            ++cursorIndex;
            PlaceCaret();
            RedrawText();
        }
        return 0;
    default:
        break;
    }
    if (code < 32 || code > 126) return 0;
    const char c = static_cast<char>(code);
    const int32_t w = CharWidth(c);
    int32_t tw = 0, th = 0;
    if (Font* face = GetFont()) face->GetTextSize(text, &tw, &th);
    // In a box 100 wide holding text 92 wide, a character of 8 still fits and one of 9 is refused.
    // InsertChar is tested last because it changes the text.
    if (w != 0 && GetWidth() >= tw + w && InsertChar(c)) {
        cursorX += w;
        PlaceCaret();
        RedrawText();
    }
    return 0;
}

// The result is also 1 when the panel's timer runs out, so it does not tell a finished entry from
// a timeout.
int TextEntryPanel::Update(int32_t elapsedMs, int32_t*) {
    int32_t code = 0;
    while (TakeTypedKey(&code))
        if (HandleKey(code)) return 1;
    bool childChanged = false;
    for (ChildNode* node = children; node; node = node->next) {
        int32_t flag = 0;
        if (node->panel->Update(elapsedMs, &flag) || flag) childChanged = true;
    }
    if (childChanged) boxRedraw = 1;
    const int expired = Panel::Update(elapsedMs, nullptr);
    if (childChanged) RedrawText();
    return expired;
}
