/*
 * Encodes, writes and plays 8-bit animations whose frames store only the pixels that changed.
 * RleAnimation keeps the file open and uses its position as the play position. DecodeRleFrames
 * applies each delta to frameBuffer, and ShowFrame copies the result to the pixmap and remaps it.
 * Because each delta builds on the frame before, frames are decoded in sequence and a restart goes
 * back to the first one. Start sets the clock, Update advances by elapsed time, and Draw shows the
 * pixmap.
 */
#include "platform/display/rleAnimation.h"

#include "platform/core/devFile.h"
#include "platform/display/ddrwpmap.h"
#include "platform/display/displayDevice.h"
#include "port/byteOrder.h"
#include "port/win32/file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Limits how many frames one Update decodes after a long pause.
constexpr int kMaxCatchUpFrames = 5;

bool ReadExactly(std::FILE* f, void* out, std::size_t n) {
    return std::fread(out, 1, n, f) == n;
}

} // namespace

// Read as signed bytes, codes below 0 repeat the next byte, 0 ends a row, 1 to 63 copy that many
// bytes, and 64 up skip code - 64 pixels, which keep their old value. The bytes 2, 7, 8, 66, 253,
// 9, 0, 0 write 7 and 8, skip two pixels, write three 9s and end the frame.
const uint8_t* DecodeRleFrame(const uint8_t* codes, const uint8_t* end, uint8_t* buffer, int width,
                              int height) {
    const uint8_t* p = codes;
    for (int row = 0; p < end; ++row) {
        // Rows beyond the height are still parsed, so the returned position is right, but they
        // write nothing.
        uint8_t* line = row < height ? buffer + static_cast<std::size_t>(row) * width : nullptr;
        int x = 0;
        auto put = [&](uint8_t v) {
            if (line && x < width) line[x] = v;
            ++x;
        };
        while (p < end) {
            const auto code = static_cast<int8_t>(*p++);
            if (code < 0) {
                if (p >= end) return end;
                const uint8_t value = *p++;
                for (int k = 0; k < -code; ++k) put(value);
            } else if (code == 0) {
                // A second 0 ends the frame; otherwise the next row starts with that byte.
                if (p < end && *p == 0) return p + 1;
                break;
            } else if (code < 64) {
                for (int k = 0; k < code && p < end; ++k) put(*p++);
            } else {
                x += code - 64;
            }
        }
    }
    return p;
}

std::vector<uint8_t> EncodeRleFrame(const uint8_t* previous, const uint8_t* frame, int width,
                                    int height) {
    std::vector<uint8_t> codes;
    for (int r = 0; r < height; ++r) {
        const int pictureRow = height - 1 - r;
        const uint8_t* row = frame + static_cast<std::size_t>(pictureRow) * width;
        const uint8_t* before =
            previous ? previous + static_cast<std::size_t>(pictureRow) * width : nullptr;
        auto kept = [&](int x) { return before && before[x] == row[x]; };
        // Trailing pixels that stay as they were need no codes.
        int end = width;
        while (end > 0 && kept(end - 1)) --end;
        // An unchanged row gets a skip of zero pixels. A bare 0 here would follow the previous
        // row's 0 and end the frame early.
        if (end == 0) codes.push_back(64);
        int x = 0;
        while (x < end) {
            int n = 0;
            if (kept(x)) {
                while (x + n < end && kept(x + n) && n < 63) ++n;
                // 63 is the longest skip, as 64 + 63 = 127 is the largest positive signed byte.
                codes.push_back(static_cast<uint8_t>(64 + n));
            } else {
                while (x + n < end && row[x + n] == row[x] && n < 128) ++n;
                // A run costs two bytes, so a pair gains nothing over literals. Length 3 is stored
                // as 253, and 128 is the longest that a negative byte can hold.
                if (n >= 3) {
                    codes.push_back(static_cast<uint8_t>(-n));
                    codes.push_back(row[x]);
                } else {
                    // Literal pixels up to the next run of three or the next kept pixel.
                    n = 0;
                    while (x + n < end && n < 63 && !kept(x + n) &&
                           !(x + n + 2 < end && row[x + n] == row[x + n + 1] &&
                             row[x + n] == row[x + n + 2]))
                        ++n;
                    // Each pass has to consume at least one pixel, or the loop would not end.
                    if (n == 0) n = 1;
                    codes.push_back(static_cast<uint8_t>(n));
                    codes.insert(codes.end(), row + x, row + x + n);
                }
            }
            x += n;
        }
        codes.push_back(0);
    }
    // Together with the last row's 0 this forms the double 0 that ends the frame.
    codes.push_back(0);
    return codes;
}

// The file holds width and height as 16-bit words, the colour count less one, the colours, then
// each frame behind its size. Everything is built in memory first, so a null frame fails before
// the file is opened.
int WriteRleAnimation(const char* path, int width, int height, const uint8_t* colors,
                      int colorCount, const std::vector<const uint8_t*>& frames) {
    if (!path || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || !colors ||
        colorCount < 1 || colorCount > 256)
        return 0;
    std::vector<uint8_t> out;
    port::AppendLe16(out, static_cast<uint16_t>(width));
    port::AppendLe16(out, static_cast<uint16_t>(height));
    // Storing one less lets 256 colours fit in a byte.
    out.push_back(static_cast<uint8_t>(colorCount - 1));
    out.insert(out.end(), colors, colors + 3 * colorCount);
    const uint8_t* previous = nullptr;
    for (const uint8_t* frame : frames) {
        if (!frame) return 0;
        const std::vector<uint8_t> codes = EncodeRleFrame(previous, frame, width, height);
        // The size includes its own four bytes: 10 bytes of codes are stored as 14.
        const auto size = static_cast<uint32_t>(codes.size() + 4);
        port::AppendLe32(out, size);
        out.insert(out.end(), codes.begin(), codes.end());
        previous = frame;
    }
    std::FILE* f = port::win32::OpenFile(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written ? 1 : 0;
}

RleAnimation::RleAnimation(const char* filePath, int keyed) {
    file = OpenRequiredDataFile(nullptr, filePath, nullptr, "rb");
    if (!file) return;
    uint8_t header[5];
    bool ok = ReadExactly(file, header, sizeof header);
    if (ok) {
        width = port::ReadLe16(header);
        height = port::ReadLe16(header + 2);
        // The count byte stays in front of the colours because the pixmap code expects the triples
        // from byte 1.
        colorTable[0] = header[4];
        colorCount = header[4] + 1;
        ok = ReadExactly(file, colorTable + 1, 3 * static_cast<std::size_t>(colorCount));
    }
    // An empty picture would make the display hand out a pixmap of its own size; one larger
    // than the game can show can only come from a damaged header.
    if (!ok || !PictureSizeFits(width, height)) {
        // With file null and running still 0, Update, Start and DecodeRleFrames do nothing on this
        // object.
        std::fclose(file);
        file = nullptr;
        width = height = 0;
        return;
    }
    // The buffer starts zeroed, so pixels that the first frame skips are index 0.
    frameBuffer.reset(new uint8_t[static_cast<std::size_t>(width) * height]());
    // The first frame is decoded before the pixmap is created, so the pixmap starts out showing
    // it.
    DecodeRleFrames(1);
    if (gDisplay)
        pixmap = gDisplay->CreatePixmap(width, height, keyed, frameBuffer.get(), width, colorTable);
    framesSinceStart = 0;
    interval = kRleFrameInterval;
    // A negative count loops without end, since only positive counts are reduced.
    loopCount = -1;
    state = 0;
    running = 1;
}

RleAnimation::~RleAnimation() {
    if (file) std::fclose(file);
    delete pixmap;
}

// Continues from the current file position and wraps to the first frame at the end of the file.
// When the last loop ends, it sets state to 1 and leaves the final picture in the buffer.
uint8_t* RleAnimation::DecodeRleFrames(int count) {
    if (!file || !frameBuffer) return nullptr;
    // A frame holds at most a code per pixel plus its value, and row ends.
    const uint32_t maxFrame = 2u * width * height + 2u * height + 16u;
    std::vector<uint8_t> frame;
    for (int i = 0; i < count; ++i) {
        uint8_t sizeBytes[4];
        if (!ReadExactly(file, sizeBytes, 4)) {
            // Skips the 5 header bytes and the colours; with 16 colours the first frame is at 53.
            if (std::fseek(file, FirstFrameOffset(), SEEK_SET) != 0) return nullptr;
            if (!ReadExactly(file, sizeBytes, 4)) return nullptr;
            if (loopCount > 0 && --loopCount == 0) {
                state = 1;
                timeLeft = interval;
                return frameBuffer.get();
            }
        }
        const uint32_t size = port::ReadLe32(sizeBytes);
        // Rejects a damaged size before it is used for the allocation. At 100 x 50 the limit is
        // 10116 bytes.
        if (size < 4 || size - 4 > maxFrame) return nullptr;
        frame.resize(size - 4);
        if (!ReadExactly(file, frame.data(), frame.size())) return nullptr;
        DecodeRleFrame(frame.data(), frame.data() + frame.size(), frameBuffer.get(), width, height);
    }
    return frameBuffer.get();
}

bool RleAnimation::ShowFrame() {
    if (!pixmap || !pixmap->WritePixels(frameBuffer.get(), width, colorTable)) return false;
    // The remap applies to the pixmap; frameBuffer has to keep the file's own indices because the
    // next delta builds on them.
    if (gDisplay) gDisplay->RemapPixmap(gDisplay->currentPalette, pixmap);
    return true;
}

int RleAnimation::Update(uint32_t now) {
    // The signed difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32.
    const int32_t dt = static_cast<int32_t>(now - lastTime);
    if (!running || dt < 1) return state;
    lastTime = now;
    if (state == 1) return 1;
    timeLeft -= dt;
    if (timeLeft >= 1) return state;
    const int32_t over = -timeLeft;
    // With interval 66 and 140 overdue, 140 / 66 + 1 = 3 frames are due and the next follows in 66
    // - 8 = 58. At 400 overdue, 7 would be due but 5 are decoded and the rest of the delay is
    // dropped.
    const int frames = std::min(over / interval + 1, kMaxCatchUpFrames);
    framesSinceStart += frames;
    // Set before decoding, because DecodeRleFrames resets timeLeft itself when the last loop ends.
    timeLeft = interval - over % interval;
    if (!DecodeRleFrames(frames)) return state;
    if (!ShowFrame()) return state;
    // After the last loop loopCount is 0, so the caller gets the finished state instead of 2.
    return loopCount != 0 ? 2 : state;
}

void RleAnimation::Start(uint32_t now) {
    if (!running) return;
    lastTime = now;
    timeLeft = interval;
    // If no frame has advanced since the last start, the first one is still showing and no rewind
    // is needed.
    if (framesSinceStart > 0) {
        if (std::fseek(file, FirstFrameOffset(), SEEK_SET) == 0 && DecodeRleFrames(1)) ShowFrame();
        framesSinceStart = 0;
    }
}

void RleAnimation::Draw(Pixmap* target, int x, int y) {
    if (pixmap) pixmap->StretchTo(target, x, y, 0, 0, 0, 0, 0, 0);
}

int RleAnimation::GetWidth() {
    return pixmap ? pixmap->width : 0;
}
int RleAnimation::GetHeight() {
    return pixmap ? pixmap->height : 0;
}

void RleAnimation::SetColorKey(uint32_t value) {
    if (pixmap) pixmap->SetColorKey(value);
}
