// Screen items: things a front-end screen starts, updates with the clock and draws. The one
// kind is the RLE animation, an 8-bit animation of run-length-encoded delta frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class Pixmap;

class ScreenItem {
public:
    ScreenItem() = default;
    ScreenItem(const ScreenItem&) = delete;
    ScreenItem& operator=(const ScreenItem&) = delete;
    virtual ~ScreenItem() = default;

    // 1 finished, 2 a new frame is ready, 0 otherwise.
    virtual int Update(uint32_t) { return 1; }
    virtual void Draw(Pixmap*, int, int) {}
    virtual void Start(uint32_t) {}
    virtual int GetWidth() { return 0; }
    virtual int GetHeight() { return 0; }
    virtual Pixmap* GetPixmap() { return nullptr; }
    virtual void SetColorKey(uint32_t) {}
};

inline constexpr int kRleFrameInterval = 66;

// Decodes one frame's row codes (after its size word) into buffer rows of width bytes;
// writes stay inside width x height and reads inside [codes, end). Returns the position
// after the frame.
const uint8_t* DecodeRleFrame(const uint8_t* codes, const uint8_t* end, uint8_t* buffer, int width,
                              int height);

// Row codes of one frame (top picture row first) as a delta against the frame before it
// (null for the first frame, which defines every pixel). The pixmap shows the frame buffer's
// first row at the bottom, so code rows run from the picture's bottom row up.
std::vector<uint8_t> EncodeRleFrame(const uint8_t* previous, const uint8_t* frame, int width,
                                    int height);

// Writes an animation file (atomically): colorCount colours of red, green, blue, and frames
// of width x height pixels, top row first. 1 on success.
int WriteRleAnimation(const char* path, int width, int height, const uint8_t* colors,
                      int colorCount, const std::vector<const uint8_t*>& frames);

class RleAnimation : public ScreenItem {
public:
    RleAnimation(const char* filePath, int keyed);
    ~RleAnimation() override;

    int Update(uint32_t now) override;
    void Draw(Pixmap* target, int x, int y) override;
    void Start(uint32_t now) override;
    int GetWidth() override;
    int GetHeight() override;
    Pixmap* GetPixmap() override { return pixmap; }
    void SetColorKey(uint32_t value) override;

    // Decodes count frames in sequence; the frame buffer, or null after a read failure.
    uint8_t* DecodeRleFrames(int count);

    uint32_t lastTime = 0;
    int32_t timeLeft = 0;
    int32_t interval = kRleFrameInterval;
    int32_t state = 0;
    int32_t running = 0;
    int32_t loopCount = -1;
    std::FILE* file = nullptr;
    Pixmap* pixmap = nullptr;
    int32_t framesSinceStart = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t colorCount = 0;
    uint8_t colorTable[1 + 3 * 256] = {};
    std::unique_ptr<uint8_t[]> frameBuffer;

private:
    bool ShowFrame();
    long FirstFrameOffset() const { return 5 + 3L * colorCount; }
};
