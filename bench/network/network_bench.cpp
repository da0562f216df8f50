// Network play on loopback, against the 16 ms simulation tick: how many frame messages per
// tick the stand-in carries from one player to another, and how much one lockstep exchange
// (send the frame, wait for the peer's, check it) adds to a rendered frame. The peer is a
// second session object in this process that answers every frame with its own.
#include "platform/network/netSession.h"
#include "platform/worldServices.h"
#include "port/dplay/dplay.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace port::dplay;

constexpr double kTickSeconds = 0.016;

// Number 0 stands for no session found; Pair::Open fails on it after the enumeration.
struct Found {
    DWORD number = 0;
};

// Returning 0 ends a DirectPlay enumeration, so the first session reported is the one taken. On a
// timeout, or without a session, the number stays 0.
BOOL TakeSession(DPSESSIONDESC* session, void* context, DWORD*, DWORD flags) {
    if (flags & DPESC_TIMEDOUT || !session) return 0;
    static_cast<Found*>(context)->number = session->dwSession;
    return 0;
}

// Copies the first provider's GUID into the caller's variable and stops there.
BOOL TakeProvider(GUID* guid, const char*, DWORD, DWORD, void* context) {
    *static_cast<GUID*>(context) = *guid;
    return 0;
}

// A host and a joiner on loopback, each with one player.
struct Pair {
    IDirectPlay* host = nullptr;
    IDirectPlay* joiner = nullptr;
    DPID hostPlayer = 0;
    DPID joinPlayer = 0;
    HANDLE hostEvent = nullptr;
    HANDLE joinEvent = nullptr;

    // Order matters: the host's session and player exist before the joiner enumerates. On failure
    // it returns at once and leaves any object already made for the destructor to release.
    bool Open() {
        // Ports run from 30000 to 53976 in steps of 24, so runs that draw different numbers start
        // at least 24 apart; a draw of 5 gives 30120.
        const int port = 30000 + int(std::random_device{}() % 1000) * 24;
        setenv("VESKER_DPLAY_PORT", std::to_string(port).c_str(), 1);
        setenv("VESKER_DPLAY_ENUM_MS", "300", 1);
        GUID provider{};
        EnumerateDirectPlayProviders(TakeProvider, &provider);
        if (CreateDirectPlayObject(&provider, &host, nullptr) != DP_OK) return false;
        if (CreateDirectPlayObject(&provider, &joiner, nullptr) != DP_OK) return false;
        DPSESSIONDESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidSession = kNetApplicationGuid;
        desc.dwMaxPlayers = 6;
        desc.dwFlags = DPOPEN_CREATESESSION;
        std::strcpy(desc.szSessionName, "bench");
        if (host->Open(&desc) != DP_OK) return false;
        if (host->CreatePlayer(&hostPlayer, "host", "host", &hostEvent) != DP_OK) return false;
        Found found;
        joiner->EnumSessions(&desc, 3000, TakeSession, &found, DPENUMSESSIONS_AVAILABLE);
        if (!found.number) return false;
        // The host's description is reused: only the session number and the flags change to turn
        // creating into joining.
        desc.dwSession = found.number;
        desc.dwFlags = DPOPEN_OPENSESSION;
        if (joiner->Open(&desc) != DP_OK) return false;
        return joiner->CreatePlayer(&joinPlayer, "peer", "peer", &joinEvent) == DP_OK;
    }
    // Null pointers are skipped, so a caller may take over an object by clearing its field here.
    ~Pair() {
        if (joiner) joiner->Release();
        if (host) host->Release();
    }
};

void BM_FrameMessagesPerTick(benchmark::State& state) {
    Pair pair;
    if (!pair.Open()) {
        state.SkipWithError("no loopback session");
        return;
    }
    uint8_t frame[72] = {119};
    uint8_t buffer[kMaxMessageBytes];
    int64_t delivered = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A burst of frames, then every one of them read at the other end.
        constexpr int kBurst = 64;
        for (int i = 0; i < kBurst; ++i)
            pair.joiner->Send(pair.joinPlayer, pair.hostPlayer, 0, frame, 72);
        int got = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The two-second limit keeps a lost message from hanging the run; a burst cut short adds
        // just what arrived.
        while (got < kBurst && std::chrono::steady_clock::now() < until) {
            DPID from = 0, to = 0;
            // Receive overwrites the size with the message's length, so the full capacity is set
            // again before each call.
            DWORD size = sizeof buffer;
            if (pair.host->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size) == DP_OK) {
                // Sender 0 marks DirectPlay's system messages, such as a player joining; they are
                // drained but not counted.
                if (from != 0) ++got;
            } else {
                WaitForReceiveEvent(pair.hostEvent, 5);
            }
        }
        delivered += got;
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // Rate per second times the tick length: 64 messages in 0.004 s give 64 * 0.016 / 0.004 = 256
    // per tick.
    if (spent.count() > 0)
        state.counters["messages_per_tick"] = double(delivered) * kTickSeconds / spent.count();
}
BENCHMARK(BM_FrameMessagesPerTick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library may call this several times with growing iteration counts, so each call builds its
// own session and puts the network globals back at the end.
void BM_LockstepExchangeAgainstTick(benchmark::State& state) {
    auto* pair = new Pair;
    if (!pair->Open()) {
        state.SkipWithError("no loopback session");
        delete pair;
        return;
    }
    // This process is the host (slot 0); the joiner object plays slot 1.
    NetInit();
    {
        std::lock_guard<std::recursive_mutex> hold(gNetLock);
        gDirectPlay = pair->host;
        // Ownership moves to gDirectPlay, which is released below; clearing the field keeps the
        // destructor from releasing the host twice.
        pair->host = nullptr;
        gLocalPlayerId = pair->hostPlayer;
        gReceiveEvent = pair->hostEvent;
        gNetSlots[0].present = 1;
        gNetSlots[0].playerId = pair->hostPlayer;
        gNetSlots[1].present = 1;
        gNetSlots[1].playerId = pair->joinPlayer;
        gLocalPlayerIndex = 0;
        gNetPlayerCount = 2;
        gNetworkPlay = 1;
        gNetSessionOpen = 1;
        NetResetLockstep();
    }
    NetStartReceiveThread();
    std::atomic<bool> stop{false};
    IDirectPlay* peer = pair->joiner;
    const DPID peerId = pair->joinPlayer;
    HANDLE peerEvent = pair->joinEvent;
    // The peer answers each frame n with its own frame n (tick 0, as the host's is).
    std::thread answer([&] {
        uint8_t buffer[kMaxMessageBytes];
        while (!stop.load()) {
            DPID from = 0, to = 0;
            DWORD size = sizeof buffer;
            if (peer->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size) != DP_OK) {
                WaitForReceiveEvent(peerEvent, 5);
                continue;
            }
            // Skips system messages and anything but a 72-byte message of type 119, the kind
            // answered here.
            if (from == 0 || size != 72 || buffer[0] != 119) continue;
            // The received buffer is edited in place, so bytes not rewritten here, the frame
            // number among them, go back as they came.
            buffer[2] = 1; // slot 1
            buffer[46] = buffer[47] = 0;
            buffer[1] = 0;
            peer->Send(peerId, 0, 0, buffer, 72);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(NetExchangeFrame());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // The flag is set before the join; the bounded wait lets the peer's loop come round and see
    // it.
    stop.store(true);
    answer.join();
    // Mean exchange time as a fraction of a tick: 100 exchanges in 0.08 s are 0.0008 s each, or
    // 0.05.
    if (state.iterations())
        state.counters["exchange_per_tick"] =
            spent.count() / double(state.iterations()) / kTickSeconds;
    {
        // This scope ends before NetStopReceiveThread, so the lock is not held by this thread
        // while the receive thread is being stopped.
        std::lock_guard<std::recursive_mutex> hold(gNetLock);
        for (NetPlayerSlot& s : gNetSlots) s = NetPlayerSlot{};
        gNetSessionOpen = 0;
    }
    NetStopReceiveThread();
    {
        std::lock_guard<std::recursive_mutex> hold(gNetLock);
        // Released after the receive thread has been stopped; deleting the pair then releases the
        // joiner alone.
        gDirectPlay->Release();
        gDirectPlay = nullptr;
        gNetworkPlay = 0;
        gLocalPlayerIndex = -1;
    }
    delete pair;
}
// Real time is used because much of an exchange is spent waiting on other threads, which this
// thread's CPU time would leave out.
BENCHMARK(BM_LockstepExchangeAgainstTick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
