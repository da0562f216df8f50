// A headless match inside this process, for recording replays: the model manager over a data
// tree, the phase lists, the animation library and the game's replay recorder; a level loaded
// as a match in which every rider (the player's too) has a computer controller; ticks run as
// the frame step runs them, without a picture.
#pragma once

#include <cstdint>
#include <string>

namespace mkdata {

class HeadlessMatch {
public:
    // Opens the game's systems over the data tree at root (the directory that holds "data"
    // and "levels"); false with a reason.
    bool Open(const std::string& root, std::string* error);
    // Unloads a level still loaded and closes what Open made; the globals come back.
    void Close();
    ~HeadlessMatch() { Close(); }

    // Loads the level (mode 0-2, circuit 1-based) as a match, recording, play started.
    bool Start(int mode, int circuit, int level, std::string* error);
    // Runs ticks in pairs, as the frame step does; the tick count at the end.
    int32_t RunTicks(int32_t ticks);
    // Runs single ticks until the last one recorded frame records (at most two).
    void RunToRecordTick();
    // Goals, gates and laps so far plus the riders that have left their cycles: it grows
    // whenever something happens.
    int32_t EventCount() const;
    // Saves a copy of the present window; false with a reason.
    bool SaveWindow(const std::string& path, std::string* error);
    void Stop();

private:
    bool open_ = false;
    void* scene_ = nullptr;
    void* recorder_ = nullptr;
    void* rider_ = nullptr;
    void* controller_ = nullptr;
    std::string savedRoot_, savedCdRom_;
    uint16_t savedType_ = 0;
};

} // namespace mkdata
