// fuzz_seeds DIR: writes each fuzz target's seed corpus into DIR/<target> with the game's
// own writers (messages, packets, high-score tables, sample levels, generated animation
// scripts and their archive, a recorded replay window), and a dictionary of the text
// scripts' keywords as DIR/animation.dict. Inputs that once found a fault are kept in the
// source tree as fuzz/seeds/<target>/<name> and copied in as they are.
#include "animationData.h"
#include "front/panels/highScoreBox.h"
#include "match/frontServices.h"
#include "platform/memoryStream.h"
#include "platform/network/netMessages.h"
#include "port/byteOrder.h"
#include "port/dplay/packetProbe.h"
#include "sampleLevels.h"
#include "world/animationScript.h"
#include "world/level.h"
#include "world/matchServices.h"
#include "world/replayRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path gOut;
int gWritten = 0;

void Put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(gOut / target);
    std::ofstream out(gOut / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target.c_str(), name.c_str());
        std::exit(1);
    }
    ++gWritten;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void NetworkMessages() {
    const uint8_t kinds[] = {kNetChat,       kNetJoinRequest, kNetJoinReply, kNetPlayerJoined,
                             kNetPlayerInfo, kNetSettings,    kNetFrame,     kNetReady,
                             kNetStart,      kNetQuit,        kNetNotReady,  kNetResend,
                             kNetPing};
    for (uint8_t kind : kinds) {
        NetMessage m;
        m.kind = kind;
        m.slot = 2;
        m.playerId = 7;
        std::snprintf(m.name, sizeof m.name, "Rider");
        std::snprintf(m.text, sizeof m.text, "hello");
        m.maxPlayers = 6;
        m.level = 1;
        m.value = 3;
        m.frame.kind = kNetFrame;
        m.frame.slot = 1;
        m.frame.count = 2;
        m.frame.words[0] = 0x01020304;
        m.frame.x = 1.5f;
        m.frame.frameNumber = 9;
        uint8_t out[kNetLargestMessage];
        int n = NetEncodeMessage(m, out);
        if (n > 0) Put("netMessage", "kind" + std::to_string(kind), {out, out + n});
    }
}

// The packet target's framing: the session byte, then per packet its flags and length.
void StandInPackets() {
    for (int host = 0; host < 2; ++host) {
        std::vector<uint8_t> all{uint8_t(host)};
        int i = 0;
        for (const std::vector<uint8_t>& p : port::dplay::PacketProbe::SamplePackets(host)) {
            std::vector<uint8_t> framed{uint8_t(host)};
            for (std::vector<uint8_t>* out : {&framed, &all}) {
                out->push_back(uint8_t(2 | (i & 1 ? 4 : 0)));
                port::AppendLe16(*out, uint16_t(p.size()));
                out->insert(out->end(), p.begin(), p.end());
            }
            Put("dplayPacket", std::string(host ? "host" : "joiner") + std::to_string(i++), framed);
        }
        Put("dplayPacket", std::string(host ? "host" : "joiner") + "All", all);
    }
}

void HighScores() {
    std::vector<HighScoreEntry> table;
    Put("highScores", "empty", EncodeHighScores(table));
    table.push_back({"Rider", 1200});
    Put("highScores", "one", EncodeHighScores(table));
    while (table.size() < size_t(kHighScoreEntries))
        table.push_back({"Rider " + std::to_string(table.size()), uint32_t(900 - table.size())});
    Put("highScores", "full", EncodeHighScores(table));
}

// The four smallest sample levels of different modes, and a network level.
void Levels() {
    std::vector<const mkdata::SampleLevel*> levels;
    for (const mkdata::SampleLevel& level : mkdata::SampleLevels()) levels.push_back(&level);
    std::vector<std::pair<size_t, const mkdata::SampleLevel*>> sized;
    for (const mkdata::SampleLevel* level : levels) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (level->file.Encode(&bytes, &error)) sized.push_back({bytes.size(), level});
    }
    std::sort(sized.begin(), sized.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    int modes[3] = {};
    bool network = false;
    for (const auto& [size, level] : sized) {
        int mode = int(level->plan.mode);
        if (level->plan.network ? network : modes[mode] >= 1) continue;
        if (level->plan.network)
            network = true;
        else
            ++modes[mode];
        std::vector<uint8_t> bytes;
        std::string error;
        level->file.Encode(&bytes, &error);
        Put("level", level->fileName, bytes);
    }
}

// Animation target input: form byte, 16-bit speed value (x16), then the bytes.
std::vector<uint8_t> AnimationInput(uint8_t form, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out{form, 16, 0};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

void Animations(const fs::path& scratch) {
    std::string error;
    if (!mkdata::WriteAnimations(scratch.string(), &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    const fs::path scripts = scratch / "data" / "scripts";
    std::vector<std::pair<uintmax_t, fs::path>> files;
    for (const fs::directory_entry& e : fs::directory_iterator(scripts))
        if (e.is_regular_file() && e.path().extension() == ".bas")
            files.push_back({e.file_size(), e.path()});
    std::sort(files.begin(), files.end());
    // The smallest few, and one of the longest.
    for (size_t i = 0; i < files.size() && i < 4; ++i)
        Put("animation", "bas-" + files[i].second.stem().string(),
            AnimationInput(0, ReadFile(files[i].second)));
    if (!files.empty())
        Put("animation", "bas-" + files.back().second.stem().string(),
            AnimationInput(0, ReadFile(files.back().second)));
    // The archive's first three entries, looked up for stand (id 0) and standin2 (id 2): the
    // whole archive is too long an input to mutate quickly.
    const std::vector<uint8_t> whole = ReadFile(scripts / "binary" / "scripts.bag");
    size_t end = 0;
    for (int entry = 0; entry < 3 && whole.size() - end >= 12; ++entry) {
        const size_t length = port::ReadLe32(whole.data() + end + 8);
        if (length > whole.size() - end - 12) break;
        end += 12 + length;
    }
    const std::vector<uint8_t> bag(whole.begin(), whole.begin() + std::ptrdiff_t(end));
    Put("animation", "bag-stand", AnimationInput(2, bag));
    Put("animation", "bag-standin2", AnimationInput(uint8_t(2 | (2 << 3)), bag));
    // A text script of the same commands.
    const std::string text = "BODY 0\nHEAD 1\nRATE 30\nTWEENABLE\nLABEL START\nPOSE\n"
                             "BODY TRANSLATE 0 0 1\nHEAD ROTATE 0 0 1 45\nPOSE\n"
                             "BODY SCALE 1 1 1\nSYNC\nLOOP\nVELOCITY 4\nGOTO START\n";
    Put("animation", "scr-two-parts", AnimationInput(1, {text.begin(), text.end()}));
    std::string dict;
    for (const auto& keyword : kScriptKeywords)
        if (keyword[0]) dict += "\"" + std::string(keyword) + "\"\n";
    std::ofstream(gOut / "animation.dict") << dict;
}

// A 30-tick window like a match's: a moving model's pose records, animation steps and a
// part detached, saved as the recorder saves a user replay.
void Replays() {
    gGameMode = 0;
    gCircuit = 2;
    gLevelNumber = 3;
    ReplayRecorder live;
    AddToReplayList(&live);
    live.recording = 1;
    const uint32_t body = 0x10005;
    for (int tick = 0; tick < 30; ++tick) {
        live.BeginTick();
        live.WriteWord(2);
        live.WritePose(body, Quat{1, 0, 0, 0}, Vec3{float(tick), 2, 3});
        live.WriteWord(0);
        live.WriteWord(24);
        live.WriteWord(0x1234);
        live.WriteWord(5);
        live.WriteWord(uint32_t(tick));
    }
    ReplayRecorder* copy = live.MakeCopy();
    if (!copy) {
        std::fprintf(stderr, "fuzz_seeds: the replay window does not copy\n");
        std::exit(1);
    }
    MemoryStream stream;
    if (copy->Save(&stream) != 1) std::exit(1);
    Put("replay", "window30", stream.bytes);
    delete copy;
    live.Clear();
    RemoveFromReplayList(&live);
}

// The kept inputs of every target, from the source tree's seed directories.
void FoundInputs() {
    const fs::path kept = VESKER_FUZZ_KEPT_SEEDS;
    std::error_code error;
    for (const fs::directory_entry& target : fs::directory_iterator(kept, error)) {
        if (!target.is_directory()) continue;
        for (const fs::directory_entry& input : fs::directory_iterator(target.path()))
            if (input.is_regular_file())
                Put(target.path().filename().string(), input.path().filename().string(),
                    ReadFile(input.path()));
    }
    if (error) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", kept.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    gOut = argv[1];
    const fs::path scratch = gOut / "scratch";
    fs::create_directories(scratch);
    NetworkMessages();
    StandInPackets();
    HighScores();
    Levels();
    Animations(scratch);
    Replays();
    FoundInputs();
    fs::remove_all(scratch);
    std::printf("fuzz_seeds: %d seeds in %s\n", gWritten, gOut.c_str());
    return 0;
}
