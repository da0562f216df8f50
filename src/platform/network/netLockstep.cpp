// The lockstep of network play: the frame ring, the messages sent, players leaving, the
// receive thread, and the frame exchange every machine waits on at each frame.
#include "platform/network/netLockstep.h"

#include "platform/core/clock.h"
#include "platform/core/deterministicRandom.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "platform/display/displayDevice.h"
#include "platform/input/inputDevice.h"
#include "platform/input/rInput.h"
#include "platform/matchServices.h"
#include "platform/network/netLobby.h"
#include "platform/network/netLockstepInternal.h"
#include "platform/network/netSession.h"
#include "platform/shell/main.h"
#include "platform/worldServices.h"
#include "port/byteOrder.h"
#include "port/win32/messageBox.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using port::dplay::DP_OK;
using namespace netLockstep;

NetFrameRecord gNetFrameRing[kMaxNetPlayers][kNetRingLength];
uint32_t gNetFrameNumber = 1;
uint32_t gNetLastSentFrame = 0;
uint16_t gNetFrameWordCount = 0;
uint16_t gNetWordIndex = 0;
int32_t gNetStartLatched = 0;
int32_t gNetMatchOver = 0;
int32_t gNetJoinRefused = 0;
int32_t gNetInMatch = 0;

namespace {

constexpr uint32_t kResendAfterMs = 1000;
constexpr int kResendLimit = 5;
constexpr uint32_t kEventWaitMs = 50;
// The pacing step waits at most this often for the input ring (its poller may be held up).
constexpr int kPaceWaitLimit = 10;

std::thread gReceiveThread;
std::atomic<bool> gReceiveStop{false};
// The slots the host has announced as gone (host only); sticky for its later frames.
uint16_t gLeftMask = 0;
// Set when the host's own player left during a match.
int32_t gHostLost = 0;
// The local player ends the match: its next frame says so.
int32_t gQuitPending = 0;
// The slots whose riders the local check found out of step at the last frame: the next local
// frame names them (a claim from a joiner; the decision, that stops every machine, from the
// host).
uint8_t gFoundOutOfStep = 0;

// At this frame the host ends the match as the End Game command does (test setting).
uint32_t QuitFrame() {
    static const uint32_t frame = [] {
        const char* text = std::getenv("VESKER_NET_QUIT_FRAME");
        return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0u;
    }();
    return frame;
}

// Boxes the game thread shows once it holds no lock.
std::mutex gBoxLock;
std::vector<std::pair<std::string, std::string>> gPendingBoxes;

} // namespace

void NetQueueBox(const char* caption, const std::string& text) {
    std::lock_guard<std::mutex> hold(gBoxLock);
    gPendingBoxes.emplace_back(caption, text);
}
namespace netLockstep {

int SlotOfPlayer(uint32_t id) {
    if (id == 0) return -1;
    for (int s = 0; s < kMaxNetPlayers; ++s)
        if (gNetSlots[s].present && gNetSlots[s].playerId == id) return s;
    return -1;
}

bool LocalIsHost() {
    return gLocalPlayerIndex == 0;
}

// The sender is the hosting machine's player (the session tells, before slot 0 is known).
bool FromHost(uint32_t sender) {
    if (LocalIsHost() || !gDirectPlay || !gDirectPlay->IsSessionHost(sender)) return false;
    return !gNetSlots[0].present || gNetSlots[0].playerId == sender;
}

bool LocalSlotValid() {
    return gLocalPlayerIndex >= 0 && gLocalPlayerIndex < kMaxNetPlayers;
}

bool LobbyOpen() {
    return gLobbyDialog != nullptr;
}

void RedLine(const std::string& text) {
    if (LobbyOpen()) NetQueueChatLine(text.c_str(), kChatRed);
}

std::string Format(const char* format, const char* a, const char* b) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
} // namespace netLockstep

namespace {

// Input hooks: the input manager unless a test replaces them.
int (*gWaitingHook)() = nullptr;
uint32_t (*gReadHook)() = nullptr;

int InputWaiting() {
    if (gWaitingHook) return gWaitingHook();
    if (!gInputManager) return 0;
    InputLockHold hold;
    return int((gInputManager->writeIndex - gInputManager->readIndex) &
               uint32_t(InputManager::kRingSize - 1));
}

uint32_t ReadWord() {
    if (gReadHook) return gReadHook();
    return gInputManager ? gInputManager->ReadControlWord() : 0;
}

// From that frame on this process reports its rider one bit off in y (test setting).
uint32_t PerturbFrame() {
    static const uint32_t frame = [] {
        const char* text = std::getenv("VESKER_NET_PERTURB");
        return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0u;
    }();
    return frame;
}

} // namespace

namespace netLockstep {

// Completes the local record of frame f (first time only) and sends the stored record.
int SendFrame(uint32_t to, uint32_t f) {
    if (!LocalSlotValid()) return 0;
    NetFrameRecord& r = gNetFrameRing[gLocalPlayerIndex][f % kNetRingLength];
    if (f > gNetLastSentFrame) {
        NetPlayerSlot& local = gNetSlots[gLocalPlayerIndex];
        r.kind = kNetFrame;
        r.slot = uint16_t(gLocalPlayerIndex);
        r.startFlag = uint32_t(local.input.startFlag);
        r.tick = gTickCount;
        r.x = r.y = r.z = 0.0f;
        GetNetworkRiderPosition(local.rider, &r.x, &r.y, &r.z);
        if (PerturbFrame() && f >= PerturbFrame()) {
            uint32_t bits;
            std::memcpy(&bits, &r.y, 4);
            bits ^= 1u;
            std::memcpy(&r.y, &bits, 4);
        }
        r.leftSlots = LocalIsHost() ? gLeftMask : 0;
        r.quit = gQuitPending ? 1 : 0;
        r.outOfStep = gFoundOutOfStep;
        r.frameNumber = f;
        gNetLastSentFrame = f;
    } else if (r.frameNumber != f) {
        // No longer in the ring.
        return 1;
    }
    uint8_t bytes[72];
    NetEncodeFrame(r, bytes);
    if (!gDirectPlay) return 0;
    if (gDirectPlay->Send(gLocalPlayerId, to, 0, bytes, sizeof bytes) != DP_OK) return 0;
    return 1;
}
} // namespace netLockstep

namespace {

void SendFailed() {
    RedLine(Format("%s: Error Sending Message!", "Host"));
    NetQueueBox("Network", "DirectPlay Send error");
}

// The frame the host has marked slot s as gone in (s takes no part from it on).
bool AnnouncedGone(int s, uint32_t f) {
    const NetFrameRecord& h = gNetFrameRing[0][f % kNetRingLength];
    return h.frameNumber == f && (h.leftSlots & (1u << s));
}

// Applies a leave at the current frame: the rider bails out once and then stands.
void ApplyLeave(int s) {
    NetPlayerSlot& slot = gNetSlots[s];
    if (!slot.present) return;
    slot.present = 0;
    --gNetPlayerCount;
    slot.input.passInput = 0;
    slot.input.bailRequest = 1;
    slot.input.left = 1;
    std::fprintf(stderr, "network: %s has left the game (frame %u)\n", slot.name, gNetFrameNumber);
    RetireNetworkRider(slot.rider);
}

// Each present remote slot's record of frame f; the first one missing, or -1.
int FirstMissing(uint32_t f) {
    int missing = -1;
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        if (!gNetSlots[s].present || s == gLocalPlayerIndex || AnnouncedGone(s, f)) continue;
        const NetFrameRecord& r = gNetFrameRing[s][f % kNetRingLength];
        if (r.frameNumber != f) {
            if (missing < 0) missing = s;
            continue;
        }
        if (r.count > gNetFrameWordCount) gNetFrameWordCount = r.count;
    }
    return missing;
}

// The host marks a gone player whose frame never came in its own record and sends it again.
bool HostAmend(uint32_t f) {
    if (!LocalIsHost()) return false;
    bool amended = false;
    NetFrameRecord& mine = gNetFrameRing[0][f % kNetRingLength];
    for (int s = 1; s < kMaxNetPlayers; ++s) {
        if (!gNetSlots[s].present || !gNetSlots[s].gone) continue;
        gLeftMask |= uint16_t(1u << s);
        if (gNetFrameRing[s][f % kNetRingLength].frameNumber == f || (mine.leftSlots & (1u << s)))
            continue;
        mine.leftSlots |= uint16_t(1u << s);
        amended = true;
    }
    if (amended) SendFrame(0, f);
    return amended;
}

void ReceiveLoop() {
    while (!gReceiveStop.load()) {
        if (!gNetSessionOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Short waits, so that leaving the session never waits long for this thread.
        NetReceiveOnce(100);
    }
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, 4) == 0;
}

// Slot s's record of frame f agrees with the local copy of its rider and the local tick (a
// slot without a record of the frame, or without a rider, has nothing to disagree with).
bool InStep(int s, uint32_t f) {
    const NetFrameRecord& r = gNetFrameRing[s][f % kNetRingLength];
    if (r.frameNumber != f) return true;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!GetNetworkRiderPosition(gNetSlots[s].rider, &x, &y, &z)) return r.tick == gTickCount;
    return r.tick == gTickCount && SameBits(r.x, x) && SameBits(r.y, y) && SameBits(r.z, z);
}

// The text of the error box for slot s at frame f: its record against the local copy.
std::string DescribeStep(int s, uint32_t f) {
    const NetFrameRecord& r = gNetFrameRing[s][f % kNetRingLength];
    float x = 0.0f, y = 0.0f, z = 0.0f;
    GetNetworkRiderPosition(gNetSlots[s].rider, &x, &y, &z);
    char text[256];
    std::snprintf(text, sizeof text,
                  "Player %d\nSimTime %ld to %ld\nPos (%f, %f, %f) to (%f, %f, %f)", s,
                  long(r.tick), long(gTickCount), double(r.x), double(r.y), double(r.z), double(x),
                  double(y), double(z));
    return text;
}

} // namespace

uint32_t NetSystemTicks() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void NetSetInputHooks(int (*waiting)(), uint32_t (*read)()) {
    gWaitingHook = waiting;
    gReadHook = read;
}

uint32_t NetTakeControllerWord(NetPlayerInput* input) {
    if (!input) return 0;
    if (!gNetMatchOver && !input->passInput) {
        if (input->bailRequest) {
            input->bailRequest = 0;
            input->receivedWord = kNetBailWord;
        } else {
            input->receivedWord = 0;
        }
    }
    return input->receivedWord;
}

void NetResetLockstep() {
    Lock hold(gNetLock);
    for (auto& row : gNetFrameRing)
        for (NetFrameRecord& r : row) r = NetFrameRecord{};
    gNetFrameNumber = 1;
    gNetFrameWordCount = 0;
    gNetWordIndex = 0;
    gNetStartLatched = 0;
    gNetMatchOver = 0;
    gNetLastSentFrame = 0;
    gLeftMask = 0;
    gHostLost = 0;
    gQuitPending = 0;
    gFoundOutOfStep = 0;
}

int NetSendMessage(uint32_t to, uint8_t kind, const void* argument) {
    Lock hold(gNetLock);
    if (!NetMessageSize(kind)) {
        AssertionFailed("devComms", __LINE__);
        return 0;
    }
    if (kind == kNetFrame) {
        const int sent = SendFrame(to, argument ? *static_cast<const uint32_t*>(argument) : 0);
        if (!sent) SendFailed();
        return sent;
    }
    NetMessage m;
    m.kind = kind;
    const int arg = argument ? *static_cast<const int*>(argument) : 0;
    auto fillSlot = [&](int s) {
        if (s < 0 || s >= kMaxNetPlayers) return false;
        m.slot = uint16_t(s);
        m.playerId = gNetSlots[s].playerId;
        NetCopyName(m.name, gNetSlots[s].name, sizeof gNetSlots[s].name, kNetNameLength);
        m.riderType = uint16_t(gNetSlots[s].riderType);
        m.cycleType = uint16_t(gNetSlots[s].cycleType);
        m.team = uint16_t(gPlayerTeams[s]);
        return true;
    };
    switch (kind) {
    case kNetChat:
        NetCopyName(m.text, argument ? static_cast<const char*>(argument) : "", kNetChatLength,
                    kNetChatLength);
        break;
    case kNetJoinRequest:
        m.slot = LocalSlotValid() ? uint16_t(gLocalPlayerIndex) : 0xFFFF;
        m.playerId = gLocalPlayerId;
        NetCopyName(m.name, gLocalPlayerName, sizeof gLocalPlayerName, kNetNameLength);
        m.riderType = uint16_t(gRiderType);
        m.cycleType = uint16_t(gCycleType);
        m.rating = gPerformanceRating;
        break;
    case kNetJoinReply:
        m.slot = uint16_t(arg);
        m.team = arg >= 0 && arg < kMaxNetPlayers ? uint16_t(gPlayerTeams[arg]) : 0;
        m.maxPlayers = uint16_t(gNetMaxPlayers);
        break;
    case kNetPlayerJoined:
    case kNetPlayerInfo:
        if (!fillSlot(arg)) return 0;
        break;
    case kNetSettings:
        m.lobbyMode = uint16_t(gNetLobbyMode);
        m.level = uint16_t(gNetLevelIndex);
        m.value = uint16_t(kNetLobbyModes[gNetLobbyMode % 6].laps ? gNetLaps : gNetTimeLimit);
        break;
    case kNetReady:
    case kNetNotReady:
        m.slot = uint16_t(gLocalPlayerIndex);
        break;
    case kNetStart:
        m.seed = ElapsedMilliseconds();
        gRandomSeed = m.seed;
        break;
    case kNetResend:
        m.frameNumber = uint32_t(arg);
        break;
    case kNetPing:
        if (argument) {
            const auto* echo = static_cast<const NetMessage*>(argument);
            m.playerId = echo->playerId;
            m.pingTick = echo->pingTick;
        } else {
            m.playerId = gLocalPlayerId;
            m.pingTick = NetSystemTicks();
        }
        break;
    default:
        break;
    }
    uint8_t bytes[kNetLargestMessage];
    const int size = NetEncodeMessage(m, bytes);
    const uint32_t flags = NetMessageGuaranteed(kind) ? port::dplay::DPSEND_GUARANTEED : 0;
    if (!gDirectPlay ||
        gDirectPlay->Send(gLocalPlayerId, to, flags, bytes, uint32_t(size)) != DP_OK) {
        SendFailed();
        return 0;
    }
    return 1;
}

void NetApplyAllReady() {
    Lock hold(gNetLock);
    bool any = false;
    for (const NetPlayerSlot& s : gNetSlots) {
        // A player the session lost before the match started is waited for no more.
        if (!s.present || s.gone) continue;
        any = true;
        if (!s.ready) return;
    }
    if (!any) return;
    for (NetPlayerSlot& s : gNetSlots) s.ready = 0;
    // Only the host starts; a joiner whose host is gone was sent back when the host left.
    if (LocalIsHost()) {
        NetSendMessage(0, kNetStart, nullptr);
        NetQueueLobbyClose();
    }
}

void NetPlayerDeleted(uint32_t playerId) {
    Lock hold(gNetLock);
    const int s = SlotOfPlayer(playerId);
    if (s < 0) return;
    NetPlayerSlot& slot = gNetSlots[s];
    if (gNetInMatch && !LobbyOpen()) {
        // Applied at a lockstep frame on every machine (the host names it in its frames).
        slot.gone = 1;
        if (s == 0) gHostLost = 1;
        std::fprintf(stderr, "network: the session lost %s\n", slot.name);
        gFrameArrivedEvent.Set();
        if (NetReadyWaitOpen()) {
            // Nobody has played yet: the host's leaving ends the wait for the others at once,
            // and the others no longer wait for a joiner who left.
            if (s == 0 && !LocalIsHost())
                NetQueueHostGone();
            else
                NetApplyAllReady();
        }
        return;
    }
    slot.present = 0;
    --gNetPlayerCount;
    RedLine(Format("%s: %s has left the game...", "Host", slot.name));
    NetQueueRefreshLists();
    if (s == 0 && !LocalIsHost()) {
        // Joiners reach one another only through the host: without it nobody can start and
        // nothing sent arrives, so the lobby (or the wait for the others) ends here.
        RedLine("The Host has left...the game cannot be played.");
        NetQueueHostGone();
        return;
    }
    NetApplyAllReady();
}

int NetReceiveOnce(uint32_t waitMs) {
    port::win32::HANDLE event = nullptr;
    {
        Lock hold(gNetLock);
        event = gReceiveEvent;
    }
    if (!event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    if (!port::dplay::WaitForReceiveEvent(event, waitMs)) return 0;
    Lock hold(gNetLock);
    if (!gDirectPlay) return 0;
    uint8_t buffer[256];
    port::dplay::DPID from = 0, to = 0;
    port::dplay::DWORD size = sizeof buffer;
    if (gDirectPlay->Receive(&from, &to, port::dplay::DPRECEIVE_ALL, buffer, &size) != DP_OK)
        return 0;
    if (from == 0) {
        uint32_t type = 0, id = 0;
        if (size >= 8) {
            type = port::ReadLe32(buffer);
            id = port::ReadLe32(buffer + 4);
        }
        if (type == port::dplay::DPSYS_DELETEPLAYER) NetPlayerDeleted(id);
        return 1;
    }
    if (to == gLocalPlayerId) NetDispatchMessage(from, buffer, size);
    return 1;
}

void NetStartReceiveThread() {
    if (gReceiveThread.joinable()) return;
    gReceiveStop.store(false);
    gReceiveThread = std::thread(ReceiveLoop);
}

void NetStopReceiveThread() {
    if (!gReceiveThread.joinable()) return;
    gReceiveStop.store(true);
    gReceiveThread.join();
    gReceiveStop.store(false);
}

void NetShowPendingBoxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    {
        std::lock_guard<std::mutex> hold(gBoxLock);
        boxes.swap(gPendingBoxes);
    }
    // Owned by the game window, so that the box stays above it and takes the keyboard.
    for (const auto& [caption, text] : boxes)
        port::win32::MessageBox(gMainWindow, text.c_str(), caption.c_str(),
                                port::win32::MB_ICONSTOP);
}

int NetRequestMissingFrame() {
    Lock hold(gNetLock);
    const uint32_t f = gNetFrameNumber;
    HostAmend(f);
    const int missing = FirstMissing(f);
    if (missing < 0) return -1;
    const int ask = gNetSlots[missing].gone ? 0 : missing;
    const int frame = int(f);
    if (gNetSlots[ask].present && !gNetSlots[ask].gone)
        NetSendMessage(gNetSlots[ask].playerId, kNetResend, &frame);
    return missing;
}

namespace {

// One lockstep frame. A closing frame carries the local quit: it and every frame any player
// ends the match with run no ticks, so all machines stop at the same state; after the end
// the world runs no more lockstep ticks (the end-of-match replay takes over).
// Paces and gathers the local record of frame f from the words polled, and sends it.
void SendLocalFrame(Lock& hold, uint32_t f) {
    NetFrameRecord& mine = gNetFrameRing[gLocalPlayerIndex][f % kNetRingLength];
    // Pace: enough words polled for about as many as the last frame used.
    for (int waits = 0; waits < kPaceWaitLimit && InputWaiting() < 3 * gNetFrameWordCount / 4;
         ++waits) {
        hold.unlock();
        gFrameArrivedEvent.Wait(kEventWaitMs);
        hold.lock();
    }
    // Gather.
    int n = 0;
    mine.words[n++] = ReadWord();
    while (n < kNetFrameWords && InputWaiting() > 0) mine.words[n++] = ReadWord();
    for (int i = n; i < kNetFrameWords; ++i) mine.words[i] = 0;
    mine.count = uint16_t(n);
    NetSendMessage(0, kNetFrame, &f);
    gNetFrameWordCount = uint16_t(n);
}

// Waits for everybody's record of frame f: a missing one is asked for again, and after the
// last resend the synchronising dialog waits (its cancel ends the match); the match also ends
// when the host is lost.
void AwaitFrames(Lock& hold, uint32_t f) {
    uint32_t deadline = NetSystemTicks() + kResendAfterMs;
    int resends = 0;
    while (!gNetMatchOver) {
        if (gHostLost) {
            // Every other machine's frames came through the host: the match cannot go on.
            std::fprintf(stderr, "network: the host %s has left; the match ends at frame %u\n",
                         gNetSlots[0].name, f);
            if (gNetSlots[0].present) ApplyLeave(0);
            gNetMatchOver = 1;
            // Told at once (the box below, before anything else is shown), not after the
            // results.
            NetQueueHostGone();
            break;
        }
        HostAmend(f);
        const int missing = FirstMissing(f);
        if (missing < 0) break;
        if (int32_t(NetSystemTicks() - deadline) >= 0) {
            if (resends++ < kResendLimit) {
                const int resendFrame = int(f);
                // A player the session lost cannot answer; the host's record names its leave.
                const int ask = gNetSlots[missing].gone ? 0 : missing;
                if (gNetSlots[ask].present && !gNetSlots[ask].gone)
                    NetSendMessage(gNetSlots[ask].playerId, kNetResend, &resendFrame);
                deadline = NetSystemTicks() + kResendAfterMs;
            } else {
                hold.unlock();
                NetShowPendingBoxes();
                if (gDisplay) gDisplay->ShowCursor();
                const int synced = NetRunDialog(kNetSyncDialog);
                if (gDisplay) gDisplay->HideCursor();
                hold.lock();
                if (!synced) {
                    gNetMatchOver = 1;
                    NetSendMessage(0, kNetQuit, nullptr);
                }
            }
        }
        hold.unlock();
        gFrameArrivedEvent.Wait(kEventWaitMs);
        hold.lock();
    }
}

// The slots the other players' records of frame f name as out of step about themselves. A
// player may name itself; a claim about anyone else stands only when this machine saw that
// disagreement too (it names it itself then).
uint8_t SelfNamedSlots(uint32_t f) {
    const uint8_t seenHere = gFoundOutOfStep;
    uint8_t selfNamed = 0;
    for (int s = 1; s < kMaxNetPlayers; ++s) {
        const NetFrameRecord& r = gNetFrameRing[s][f % kNetRingLength];
        if (!gNetSlots[s].present || r.frameNumber != f || !r.outOfStep) continue;
        for (int t = 0; t < kMaxNetPlayers; ++t) {
            const uint8_t bit = uint8_t(1u << t);
            if (!(r.outOfStep & bit)) continue;
            if (t == s)
                selfNamed |= bit;
            else if (!(seenHere & bit))
                std::fprintf(stderr,
                             "network: ignored %s's claim that slot %d is out of step (frame "
                             "%u): nothing here disagrees\n",
                             gNetSlots[s].name, t, f);
        }
    }
    return selfNamed;
}

// Frame f complete and nobody named out of step by the host: applies the host's leave notices
// and checks every rider against its player's record.
void CheckAgreement(uint32_t f, uint8_t selfNamed, bool quitHere,
                    std::vector<std::string>* errors) {
    const NetFrameRecord& h = gNetFrameRing[0][f % kNetRingLength];
    if (h.frameNumber == f)
        for (int s = 1; s < kMaxNetPlayers; ++s)
            if (h.leftSlots & (1u << s)) ApplyLeave(s);
    // Agreement: every rider stands where its player says, at the same tick (the local
    // record against the local world too). What this machine finds goes out in its next
    // frame: from a joiner as its claim, from the host as the decision, which then also
    // takes up the players that named themselves. A frame that ends the match stops
    // here anyway and shows what was found at once.
    gFoundOutOfStep = LocalIsHost() ? selfNamed : 0;
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        if (!gNetSlots[s].present || InStep(s, f)) continue;
        std::fprintf(stderr, "network: %s is out of step at frame %u\n", gNetSlots[s].name, f);
        gFoundOutOfStep |= uint8_t(1u << s);
        if (quitHere) {
            errors->push_back(DescribeStep(s, f));
            std::fprintf(stderr, "network: out of step with %s at frame %u\n", gNetSlots[s].name,
                         f);
        }
    }
}

// Every record of frame f is in: whether one of them ends the match with it (the texts of
// the error boxes go into errors).
bool SettleFrame(uint32_t f, std::vector<std::string>* errors) {
    // The end of the match: any player's frame may carry it, the own one included. Riders
    // out of step: the host's frame names them, decided from what it checked itself and
    // from players naming themselves; that stops the match here on every machine.
    bool quitHere = false;
    uint8_t named = 0;
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        const NetFrameRecord& r = gNetFrameRing[s][f % kNetRingLength];
        if (!gNetSlots[s].present || r.frameNumber != f) continue;
        quitHere = quitHere || r.quit;
        if (s == 0) named = r.outOfStep;
    }
    if (!named) {
        CheckAgreement(f, SelfNamedSlots(f), quitHere, errors);
        return quitHere;
    }
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        if (!(named & (1u << s)) || !gNetSlots[s].present) continue;
        errors->push_back(DescribeStep(s, f));
        std::fprintf(stderr, "network: out of step with %s at frame %u\n", gNetSlots[s].name, f);
    }
    gNetMatchOver = 1;
    return quitHere;
}

uint16_t Exchange(bool closing) {
    Lock hold(gNetLock);
    if (!LocalSlotValid() || gNetMatchOver) return 0;
    const uint32_t f = ++gNetFrameNumber;
    if (closing || (QuitFrame() && f == QuitFrame() && LocalIsHost())) gQuitPending = 1;
    SendLocalFrame(hold, f);
    AwaitFrames(hold, f);
    std::vector<std::string> errors;
    const bool quitHere = !gNetMatchOver && SettleFrame(f, &errors);
    if (quitHere && !gNetMatchOver) {
        std::fprintf(stderr, "network: the match ends at frame %u\n", f);
        gNetMatchOver = 1;
    }
    gNetWordIndex = 0;
    const uint16_t count = gNetMatchOver ? 0 : gNetFrameWordCount;
    hold.unlock();
    for (const std::string& text : errors) {
        port::win32::MessageBox(nullptr, text.c_str(), "Multiplayer Error!",
                                port::win32::MB_ICONSTOP);
        AssertionFailed("devComms", __LINE__);
    }
    if (!gReadHook && gInputManager) gInputManager->MergeQueued();
    NetShowPendingBoxes();
    return count;
}

} // namespace

uint16_t NetExchangeFrame() {
    return Exchange(false);
}

uint32_t NetApplyFrameWords(int32_t started) {
    Lock hold(gNetLock);
    const uint32_t at = gNetFrameNumber % kNetRingLength;
    if (!gNetStartLatched) {
        bool all = false;
        for (int s = 0; s < kMaxNetPlayers; ++s) {
            if (!gNetSlots[s].present) continue;
            const NetFrameRecord& r = gNetFrameRing[s][at];
            all = r.frameNumber == gNetFrameNumber && r.startFlag;
            if (!all) break;
        }
        if (all) {
            gNetStartLatched = 1;
            hold.unlock();
            StartNetworkMatch();
            hold.lock();
        }
    }
    uint32_t localWord = 0;
    const bool watching = LocalRiderWatching() != 0;
    for (int s = 0; s < kMaxNetPlayers; ++s) {
        NetPlayerSlot& slot = gNetSlots[s];
        if (!slot.present) continue;
        const NetFrameRecord& r = gNetFrameRing[s][at];
        uint32_t word = 0;
        if (started && r.count > 0 && r.count <= kNetFrameWords)
            word = gNetWordIndex < r.count ? r.words[gNetWordIndex] : r.words[r.count - 1];
        if (s == gLocalPlayerIndex) {
            localWord = word;
            slot.input.receivedWord = watching ? 0 : word;
        } else {
            slot.input.receivedWord = word;
            slot.input.startFlag = int32_t(r.startFlag);
        }
        slot.input.tick = r.tick;
        slot.input.position[0] = r.x;
        slot.input.position[1] = r.y;
        slot.input.position[2] = r.z;
    }
    ++gNetWordIndex;
    return localWord;
}

void NetSignalStartReady() {
    Lock hold(gNetLock);
    if (LocalSlotValid()) gNetSlots[gLocalPlayerIndex].input.startFlag = 1;
}

void NetQuitGame() {
    Lock hold(gNetLock);
    if (!gNetworkPlay || gNetMatchOver) return;
    // In a match the quit travels in one more frame, so that every machine stops at the
    // same one.
    if (gNetInMatch && LocalSlotValid() && gNetSlots[gLocalPlayerIndex].present) {
        hold.unlock();
        Exchange(true);
        return;
    }
    gNetMatchOver = 1;
    if (gNetSessionOpen) NetSendMessage(0, kNetQuit, nullptr);
}

int NetHostLost() {
    Lock hold(gNetLock);
    return gHostLost;
}

int NetIsQuitting() {
    return gNetMatchOver;
}

void StopNetworkInput(Controller* controller) {
    Lock hold(gNetLock);
    for (NetPlayerSlot& s : gNetSlots)
        if (controller && s.controller == controller) s.input.passInput = 0;
}

int NetControllerHasLeft(Controller* controller) {
    Lock hold(gNetLock);
    for (NetPlayerSlot& s : gNetSlots)
        if (controller && s.controller == controller) return s.input.left;
    return 0;
}

Rider* NetPickRandomRider(uint32_t salt) {
    Lock hold(gNetLock);
    int candidates[kMaxNetPlayers];
    int n = 0;
    for (int s = 0; s < kMaxNetPlayers; ++s)
        if (gNetSlots[s].inMatch && gNetSlots[s].rider) candidates[n++] = s;
    if (n == 0) return nullptr;
    return gNetSlots[candidates[DeterministicRandom(salt) % uint32_t(n)]].rider;
}
