/*
 * Plays voices through DirectSound buffers, either duplicates of a loaded sample or ring buffers
 * fed from the wave file. TakeSoundChannel picks a channel, Start fills or duplicates its buffer,
 * Play runs it, and Release puts it back in its pool. While file data remains, a refill thread per
 * channel overwrites the part of the ring already played. That thread and the calling code share
 * the channel's positions and handles under gStreamLock, and Stop joins the thread without holding
 * that lock.
 */
#include "platform/sound/soundChannel.h"

#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/settings.h"
#include "port/byteOrder.h"
#include "port/win32/thread.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace port::dsound;
using namespace port::win32;
using port::winmm::WAVEFORMATEX;

SoundChannelList gBufferlessChannels;
SoundChannelList gStreamChannels;
SoundChannelList gDedicatedChannels;
CRITICAL_SECTION* gStreamLock = nullptr;

// Holds may nest within one thread, since a critical section can be entered again by its owner;
// Play relies on this when it calls StartRefillThread. While gStreamLock is null, the hold does
// nothing.
StreamLockHold::StreamLockHold() {
    if (gStreamLock) EnterCriticalSection(gStreamLock);
}

StreamLockHold::~StreamLockHold() {
    if (gStreamLock) LeaveCriticalSection(gStreamLock);
}

namespace {

constexpr uint32_t kStreamBufferFlags =
    DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY;

uint32_t FileBlock(const SoundSample* s) {
    return s->channels * s->bitsPerSample / 8;
}

// Buffer bytes (8-bit mono streams: frames) that hold `fileBytes` of the sample's data.
// Bytes per frame of a channel's buffer (1 for the 8-bit mono streams).
uint32_t BufferBlock(const SoundChannel* c) {
    WAVEFORMATEX format{};
    if (!c->buffer || Failed(c->buffer->GetFormat(&format)) || format.blockAlign == 0) return 1;
    return format.blockAlign;
}

uint32_t BufferBytesFor(const SoundSample* s, uint32_t fileBytes, uint32_t bufferBlock) {
    // Dividing first drops a partial frame. For a 16-bit stereo file and an 8-bit mono buffer,
    // 4096 file bytes are 1024 frames and so 1024 buffer bytes.
    return fileBytes / FileBlock(s) * bufferBlock;
}

int32_t ReadSample(const unsigned char* frame, uint32_t bits, uint32_t channel) {
    // 8-bit samples are unsigned around 128 and are scaled to the 16-bit range: 0 becomes -32768,
    // 128 becomes 0 and 255 becomes 32512. WriteSample reverses this.
    if (bits == 8) return (static_cast<int32_t>(frame[channel]) - 128) * 256;
    const unsigned char* p = frame + channel * 2;
    return static_cast<int16_t>(port::ReadLe16(p));
}

void WriteSample(unsigned char* out, uint32_t bits, int32_t value) {
    if (bits == 8) {
        *out = static_cast<unsigned char>((value >> 8) + 128);
    } else {
        port::WriteLe16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
}

// Converts whole frames of the sample's format into the buffer's format.
void ConvertFrames(const SoundSample* s, const unsigned char* in, uint32_t frames,
                   const WAVEFORMATEX& to, unsigned char* out) {
    uint32_t inBlock = FileBlock(s);
    for (uint32_t f = 0; f < frames; ++f) {
        const unsigned char* frame = in + f * inBlock;
        int32_t mono = 0;
        for (uint32_t c = 0; c < s->channels; ++c) mono += ReadSample(frame, s->bitsPerSample, c);
        // The average is used when the channel counts differ: stereo folds down to mono, and mono
        // is copied to each output channel.
        mono /= static_cast<int32_t>(s->channels);
        for (uint32_t c = 0; c < to.channels; ++c) {
            int32_t v = to.channels == s->channels ? ReadSample(frame, s->bitsPerSample, c) : mono;
            WriteSample(out + f * to.blockAlign + c * (to.bitsPerSample / 8), to.bitsPerSample, v);
        }
    }
}

struct RefillStart {
    SoundChannel* channel;
    HANDLE stop;
    HANDLE started;
    DWORD period;
};

DWORD StreamRefillThread(void* parameter) {
    // The parameter lives on the stack of StartRefillThread, so it is copied before the started
    // event lets that function return.
    RefillStart start = *static_cast<RefillStart*>(parameter);
    SoundChannel* channel = start.channel;
    DWORD period = start.period;
    SetEvent(start.started);
    for (;;) {
        WaitForSingleObject(start.stop, period);
        StreamLockHold hold;
        // The stop event may have been set while this thread waited for the lock, so it is tested
        // again before the channel is touched. Stop sets it and takes the thread handle under the
        // same lock.
        if (WaitForSingleObject(start.stop, 0) == WAIT_OBJECT_0) {
            // Stopped: the stopper has taken the thread handle and waits for us.
            CloseHandle(start.stop);
            if (channel->stopEvent == start.stop) channel->stopEvent = nullptr;
            return 0;
        }
        // The pass failed or the sound is over. The thread closes its own handles and clears them
        // under the lock, so that a later Stop neither waits on them nor closes them twice.
        if (!channel->RefillPass()) {
            CloseHandle(channel->stopEvent);
            channel->stopEvent = nullptr;
            CloseHandle(channel->refillThread);
            channel->refillThread = nullptr;
            return 0;
        }
        period = channel->RefillPeriod(); // the pitch may have changed
    }
}

} // namespace

// --- Buffers

int FillSoundBuffer(SoundSample* sample, IDirectSoundBuffer* buffer, uint32_t offset,
                    uint32_t bytes, uint32_t* filePosition, uint32_t* bytesRemaining,
                    uint32_t* previousPosition) {
    using namespace port::winmm;
    if (!sample->waveFile || !buffer) return 0;
    WAVEFORMATEX to{};
    if (Failed(buffer->GetFormat(&to)) || to.blockAlign == 0) return 0;
    // The seek is repeated for each fill, because the open file belongs to the sample while the
    // position belongs to the caller.
    if (mmioSeek(sample->waveFile, static_cast<LONG>(sample->dataStart + *filePosition), SEEK_SET) <
        0) {
        return 0;
    }
    unsigned char silence = to.bitsPerSample == 8 ? 0x80 : 0;
    bool same = to.channels == sample->channels && to.bitsPerSample == sample->bitsPerSample;
    void* parts[2] = {nullptr, nullptr};
    DWORD sizes[2] = {0, 0};
    // A region that runs over the end of the ring comes back in two parts: in a 1000-byte buffer,
    // 300 bytes from offset 900 give 100 bytes at the end and 200 at the start.
    HRESULT locked = buffer->Lock(offset, bytes, &parts[0], &sizes[0], &parts[1], &sizes[1], 0);
    if (locked == DSERR_BUFFERLOST) {
        buffer->Restore();
        locked = buffer->Lock(offset, bytes, &parts[0], &sizes[0], &parts[1], &sizes[1], 0);
    }
    if (Failed(locked)) return 0;
    uint32_t block = FileBlock(sample);
    // Counted in file bytes, not buffer bytes: 1000 bytes of an 8-bit mono buffer want 2000 bytes
    // of a 16-bit mono file, or whatever less remains.
    uint32_t wanted = bytes / to.blockAlign * block;
    if (wanted > *bytesRemaining) wanted = *bytesRemaining;
    uint32_t read = 0;
    std::vector<unsigned char> raw;
    for (int i = 0; i < 2 && parts[i]; ++i) {
        auto* out = static_cast<unsigned char*>(parts[i]);
        uint32_t fileBytes = sizes[i] / to.blockAlign * block;
        if (fileBytes > wanted - read) fileBytes = wanted - read;
        uint32_t filled = 0;
        if (fileBytes > 0) {
            LONG got;
            if (same) {
                got = mmioRead(sample->waveFile, reinterpret_cast<char*>(out),
                               static_cast<LONG>(fileBytes));
                if (got > 0) filled = static_cast<uint32_t>(got);
            } else {
                raw.resize(fileBytes);
                got = mmioRead(sample->waveFile, reinterpret_cast<char*>(raw.data()),
                               static_cast<LONG>(fileBytes));
                if (got > 0) {
                    uint32_t frames = static_cast<uint32_t>(got) / block;
                    ConvertFrames(sample, raw.data(), frames, to, out);
                    filled = frames * to.blockAlign;
                }
            }
            if (got > 0) read += static_cast<uint32_t>(got);
        }
        // Whatever the file did not fill becomes silence, so old data in the ring is not heard
        // again after a short read or the end of the sound.
        std::memset(out + filled, silence, sizes[i] - filled);
    }
    buffer->Unlock(parts[0], sizes[0], parts[1], sizes[1]);
    // A file one byte short is still accepted. A larger shortfall returns 0 and leaves the
    // caller's three counters as they were, although the buffer has been written.
    if (read != wanted && read + 1 != wanted) return 0;
    *previousPosition = *filePosition;
    *filePosition += wanted;
    *bytesRemaining -= wanted;
    return 1;
}

IDirectSoundBuffer* DuplicateSoundBuffer(IDirectSoundBuffer* loaded, IDirectSound3DBuffer* loaded3D,
                                         IDirectSound3DBuffer** out3D) {
    if (out3D) *out3D = nullptr;
    if (!gDirectSound || !loaded) return nullptr;
    IDirectSoundBuffer* copy = nullptr;
    if (Failed(gDirectSound->DuplicateSoundBuffer(loaded, &copy))) return nullptr;
    // The 3D interface is optional: if the query fails, the copy is still returned and out3D stays
    // null.
    if (loaded3D && out3D) {
        void* b3 = nullptr;
        if (!Failed(copy->QueryInterface(IID_IDirectSound3DBuffer, &b3))) {
            *out3D = static_cast<IDirectSound3DBuffer*>(b3);
            SetDefault3DParameters(*out3D);
        }
    }
    return copy;
}

// --- Pools

void CreateSoundChannels() {
    GAME_ASSERT_AT(!gBufferlessChannels.head && !gStreamChannels.head, "devAudio", 300);
    // One channel for each voice of the pool, 14 x 3 = 42. They get a buffer in Start, when a
    // loaded sample is duplicated.
    for (int i = 0; i < kHardwareChannelCount * kVoicesPerChannel; ++i) {
        auto* c = new (std::nothrow) SoundChannel;
        if (!c) break;
        c->Reset();
        gBufferlessChannels.Append(c);
    }
    uint32_t flags = kStreamBufferFlags | (gSoundListener ? DSBCAPS_CTRL3D : 0);
    // Streams are added until one more would pass the budget or a creation fails. Ending up with
    // few or none is not reported.
    while (gSoftwareSoundBytes + kStreamBufferBytes <= gSoundBudget) {
        WAVEFORMATEX format{port::winmm::WAVE_FORMAT_PCM, 1, kStreamRate, 0, 0, 8, 0};
        IDirectSound3DBuffer* b3 = nullptr;
        IDirectSoundBuffer* b = CreateSoundBuffer(&format, kStreamBufferBytes, flags, &b3);
        if (!b) break;
        auto* c = new (std::nothrow) SoundChannel;
        if (!c) {
            ReleaseSoundBuffer(b, b3, 0);
            break;
        }
        c->buffer = b;
        c->buffer3D = b3;
        c->bufferBytes = kStreamBufferBytes;
        // Reset is not called for these channels, because it asserts that a channel which is not
        // dedicated has no buffer.
        c->streaming = 1;
        gStreamChannels.Append(c);
    }
}

void DestroySoundChannels() {
    // Stream and bufferless channels leave their list while a voice has them, so they must be
    // released before this runs to be destroyed here. Dedicated ones stay listed while in use.
    for (SoundChannelList* list : {&gStreamChannels, &gBufferlessChannels, &gDedicatedChannels}) {
        while (SoundChannel* c = list->head) {
            list->Remove(c);
            c->Stop();
            if (c->buffer)
                ReleaseSoundBuffer(c->buffer, c->buffer3D, c->streaming || c->dedicated ? 0 : 1);
            delete c;
        }
    }
}

SoundChannel* CreateSoundChannel(uint32_t rate, uint32_t bitsPerSample) {
    if (!gDirectSound) return nullptr;
    WAVEFORMATEX format{port::winmm::WAVE_FORMAT_PCM,         1, rate, 0, 0,
                        static_cast<uint16_t>(bitsPerSample), 0};
    // One and a half seconds of mono sound, cut to whole samples: 11025 Hz at 16 bits gives 33075
    // bytes, rounded down to 33074.
    uint32_t bytes = rate * (bitsPerSample / 8) * 3 / 2;
    bytes -= bytes % (bitsPerSample / 8 ? bitsPerSample / 8 : 1);
    // Beyond the budget only when the streams took it all: the user still gets its channel.
    IDirectSoundBuffer* b = CreateSoundBuffer(
        &format, bytes, DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY, nullptr);
    if (!b) return nullptr;
    auto* c = new (std::nothrow) SoundChannel;
    if (!c) {
        ReleaseSoundBuffer(b, nullptr, 0);
        return nullptr;
    }
    c->buffer = b;
    c->bufferBytes = bytes;
    c->dedicated = 1;
    // Comes after buffer and dedicated are set, since Reset would otherwise assert on the buffer
    // and zero bufferBytes.
    c->Reset();
    gDedicatedChannels.Append(c);
    return c;
}

SoundChannel* TakeSoundChannel(SoundSample* sample) {
    if (SoundChannel* c = sample->dedicatedChannel) {
        GAME_ASSERT_AT(c->dedicated, "devAudio", 360);
        // Stop has to come first, because Reset asserts that no refill thread or stop event is
        // left.
        c->Stop();
        c->Reset();
        return c;
    }
    if (sample->loadedBuffer) {
        SoundChannel* c = gBufferlessChannels.head;
        if (!c) return nullptr;
        gBufferlessChannels.Remove(c);
        c->Reset();
        return c;
    }
    // Release appends at the tail, so this looks at the latest used streams first. A match keeps
    // its state, and Start can replay it without reading the file.
    for (SoundChannel* c = gStreamChannels.tail; c; c = c->previous) {
        if (c->HoldsWholeSample(sample)) {
            gStreamChannels.Remove(c);
            return c;
        }
    }
    // The head is the stream released longest ago, so recently played sounds stay in their buffers
    // for longer. Clearing wholeSound below keeps Start from taking the old contents for the new
    // sample.
    SoundChannel* c = gStreamChannels.head;
    if (!c) return nullptr;
    gStreamChannels.Remove(c);
    c->previousFilePosition = c->filePosition = c->bytesRemaining = c->lastPlayCursor = 0;
    c->wholeSound = c->dataEnded = c->refillFailed = 0;
    c->bytesToDataEnd = 0;
    return c;
}

// --- Channel

int SoundChannel::HoldsWholeSample(const SoundSample* s) const {
    return sample == s && wholeSound && buffer &&
           BufferBytesFor(s, s->dataLength, BufferBlock(this)) <= bufferBytes;
}

void SoundChannel::Reset() {
    if (!dedicated) {
        GAME_ASSERT_AT(buffer == nullptr, "devAudio", 400);
        bufferBytes = 0;
    } else if (buffer) {
        // The buffer must match the remembered volume and pitch of a fresh channel.
        buffer->SetVolume(0);
        buffer->SetFrequency(DSBFREQUENCY_ORIGINAL);
    }
    GAME_ASSERT_AT(refillThread == nullptr && stopEvent == nullptr, "devAudio", 405);
    lastPitch = 1.0f;
    voice = nullptr;
    sample = nullptr;
    currentVolume = 0;
    previousFilePosition = filePosition = bytesRemaining = lastPlayCursor = 0;
    currentPan = 0;
    playing = 0;
    looping = wholeSound = dataEnded = refillFailed = 0;
    bytesToDataEnd = 0;
}

namespace {

// Fills a region of a streaming or dedicated channel; a looping voice's file starts again
// in the same pass so the loop has no gap.
int FillRegion(SoundChannel* c, uint32_t offset, uint32_t bytes) {
    SoundSample* s = c->sample;
    while (bytes > 0) {
        // A looping sound with 300 buffer bytes left and a region of 1000 writes 300, rewinds to
        // the start of the data and writes 700 more. Without looping, one chunk covers the region
        // and FillSoundBuffer pads it with silence.
        if (c->bytesRemaining == 0 && c->looping) {
            c->bytesRemaining = s->dataLength;
            c->filePosition = 0;
        }
        uint32_t chunk = bytes;
        if (c->looping) {
            uint32_t left = BufferBytesFor(s, c->bytesRemaining, BufferBlock(c));
            if (left == 0) { // less than one frame left: start over
                c->bytesRemaining = 0;
                continue;
            }
            if (left < chunk) chunk = left;
        }
        if (!FillSoundBuffer(s, c->buffer, offset, chunk, &c->filePosition, &c->bytesRemaining,
                             &c->previousFilePosition)) {
            return 0;
        }
        offset = (offset + chunk) % c->bufferBytes;
        bytes -= chunk;
    }
    return 1;
}

void SetStreamFrequency(SoundChannel* c, const SoundSample* s) {
    c->lastPitch = 1.0f;
    c->buffer->SetFrequency(static_cast<DWORD>(FloatToNearestInt(s->frequency)));
}

} // namespace

SoundChannel* SoundChannel::Start(SoundVoice* v) {
    GAME_ASSERT_AT(v->state == kVoiceActive, "devAudio", 450);
    voice = v;
    SoundSample* s = v->Sample();
    // A dedicated channel keeps its own buffer and streams even a loaded sample: a
    // duplicate in its place would leak that buffer and be released as an original.
    if (s->loadedBuffer && !dedicated) {
        buffer = DuplicateSoundBuffer(s->loadedBuffer, s->loaded3D, &buffer3D);
        if (!buffer) {
            voice = nullptr;
            sample = nullptr;
            return nullptr;
        }
        sample = s;
        bufferBytes = s->loadedBytes;
        // With nothing left to read, Play starts no refill thread for a duplicate.
        filePosition = s->loadedBytes;
        bytesRemaining = 0;
        lastPlayCursor = 0;
        buffer->SetCurrentPosition(0);
        return this;
    }
    if (!buffer) {
        voice = nullptr;
        return nullptr;
    }
    StreamLockHold hold;
    looping = v->loop;
    // A looping voice is refilled instead, because the ring may hold silence after the data, which
    // would be heard as a gap at each turn.
    if (!v->loop && HoldsWholeSample(s)) {
        buffer->SetCurrentPosition(0);
        SetStreamFrequency(this, s);
        return this;
    }
    HANDLE self = GetCurrentThread();
    int priority = GetThreadPriority(self);
    // The priority is raised for the file read and the first fill, and is put back below on
    // success and failure alike.
    SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL);
    int ok = s->OpenWave();
    if (ok) {
        sample = s;
        previousFilePosition = filePosition = 0;
        bytesRemaining = s->dataLength;
        wholeSound = dataEnded = refillFailed = 0;
        buffer->Stop();
        ok = FillRegion(this, 0, bufferBytes);
        // The whole sound fitted, so the file can be closed and the buffer is marked for reuse by
        // a later voice with the same sample.
        if (ok && bytesRemaining == 0 && !looping) {
            s->CloseWave();
            wholeSound = 1;
        }
        buffer->SetCurrentPosition(0);
        lastPlayCursor = 0;
        SetStreamFrequency(this, s);
    }
    if (!ok) {
        s->CloseWave();
        voice = nullptr;
        sample = nullptr;
        wholeSound = 0;
    }
    SetThreadPriority(self, priority);
    return ok ? this : nullptr;
}

int SoundChannel::RefillPass() {
    if (!buffer || !sample || dataEnded == 2) return 0;
    DWORD cursor = 0;
    if (Failed(buffer->GetCurrentPosition(&cursor, nullptr))) {
        refillFailed = 1;
        return 0;
    }
    // The bytes played since the last pass, across the wrap: in a ring of 30000, going from 25000
    // to 5000 gives 10000. A full lap would look like no movement, so passes must come more often
    // than that.
    uint32_t region = (cursor + bufferBytes - lastPlayCursor) % bufferBytes;
    if (region == 0) return 1;
    if (!sample->waveFile && !sample->OpenWave(0)) {
        refillFailed = 1;
        return 0;
    }
    // Taken before the fill, which lowers bytesRemaining.
    uint32_t dataBefore = BufferBytesFor(sample, bytesRemaining, BufferBlock(this));
    // Past the data this writes silence, which the end of the ring may still play.
    if (!FillRegion(this, lastPlayCursor, region)) {
        refillFailed = 1;
        return 0;
    }
    if (dataEnded) {
        // The last of the sound is ahead of the cursor until it has travelled this far.
        if (region >= bytesToDataEnd) {
            buffer->Play(0, 0, 0); // on to the buffer's end, silent now, and stop
            dataEnded = 2;
            return 0;
        }
        bytesToDataEnd -= region;
    } else if (!looping && bytesRemaining == 0) {
        dataEnded = 1;
        uint32_t dataIn = dataBefore < region ? dataBefore : region;
        // Distance from the cursor to the end of the data. With a ring of 30000, a region of 10000
        // and 4000 bytes of data in it, that is 24000; passes of 10000 leave 14000, then 4000, and
        // the next one ends the sound.
        bytesToDataEnd = bufferBytes - region + dataIn;
        filePosition = 0;
    }
    lastPlayCursor = cursor;
    return 1;
}

// A third of the buffer at the rate it plays, so that a fast stream (a high pitch, a
// file above 22050 Hz) is refilled before its cursor laps the last refill; 500 ms for
// the 22050-Hz streams.
uint32_t SoundChannel::RefillPeriod() const {
    DWORD frequency = 0;
    WAVEFORMATEX format{};
    if (!buffer || Failed(buffer->GetFrequency(&frequency)) || frequency == 0 ||
        Failed(buffer->GetFormat(&format)) || format.blockAlign == 0) {
        return kRefillPeriodMs;
    }
    uint64_t frames = bufferBytes / format.blockAlign;
    // For example, 33075 one-byte frames at 44100 Hz give 33075000 / 132300 = 250 ms. The 64-bit
    // type keeps the product from overflowing, and the result is kept between 10 ms and
    // kRefillPeriodMs.
    uint64_t period = frames * 1000u / (3u * static_cast<uint64_t>(frequency));
    if (period > kRefillPeriodMs) period = kRefillPeriodMs;
    return period < 10 ? 10 : static_cast<DWORD>(period);
}

int SoundChannel::StartRefillThread() {
    GAME_ASSERT_AT(bytesRemaining > 0 && refillThread == nullptr, "devAudio", 520);
    if (refillThread) return 1;
    StreamLockHold hold;
    // Manual reset, because the thread tests the event twice, once as its timed wait and once
    // under the lock; an automatic reset would lose the signal at the first test.
    HANDLE stop = CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE started = CreateEvent(nullptr, 0, 0, nullptr);
    if (!stop || !started) {
        if (stop) CloseHandle(stop);
        if (started) CloseHandle(started);
        return 0;
    }
    stopEvent = stop;
    RefillStart start{this, stop, started, RefillPeriod()};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 8192, StreamRefillThread, &start, 0, &id);
    if (!thread) {
        CloseHandle(stop);
        CloseHandle(started);
        stopEvent = nullptr;
        return 0;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL + 1);
    // This cannot deadlock although the lock is held, since the thread signals before it first
    // asks for the lock. The lock also keeps it from clearing refillThread before the handle is
    // stored below.
    WaitForSingleObject(started, INFINITE);
    CloseHandle(started);
    refillThread = thread;
    return 1;
}

int SoundChannel::Play() {
    if (!buffer) return 0;
    if (playing) {
        // A buffer that was lost stopped with its memory: it is restored and played again.
        DWORD status = 0;
        if (Failed(buffer->GetStatus(&status)) || !(status & DSBSTATUS_BUFFERLOST)) return 1;
        playing = 0;
    }
    {
        StreamLockHold hold;
        if (bytesRemaining > 0 && !refillThread && !StartRefillThread()) return 0;
        // The ring has to loop while file data is still to come, even for a sound that plays once;
        // RefillPass later lets it run out.
        DWORD flags =
            (looping || (voice && voice->loop) || bytesRemaining > 0) ? DSBPLAY_LOOPING : 0;
        HRESULT result = buffer->Play(0, 0, flags);
        if (result == DSERR_BUFFERLOST && !Failed(buffer->Restore())) {
            // The memory came back empty: fill it again, from the file position reached.
            int refilled;
            // A duplicate is read again from the start of the sample's data, using local counters
            // so that the channel's own stay unchanged.
            if (sample && sample->loadedBuffer && !dedicated) {
                uint32_t position = 0, remaining = sample->loadedBytes, previous = 0;
                refilled = sample->OpenWave() && FillSoundBuffer(sample, buffer, 0, bufferBytes,
                                                                 &position, &remaining, &previous);
                sample->CloseWave();
            } else {
                refilled = sample && (sample->waveFile || sample->OpenWave()) &&
                           FillRegion(this, 0, bufferBytes);
            }
            result = refilled ? buffer->Play(0, 0, flags) : DSERR_BUFFERLOST;
        }
        if (!Failed(result)) {
            playing = 1;
            return 1;
        }
    }
    // Called after the lock is given up, because Stop waits for a thread that may need it.
    Stop();
    return 0;
}

void SoundChannel::Stop() {
    HANDLE thread = nullptr;
    {
        StreamLockHold hold; // a failing refill thread clears its handle under the lock
        if (!playing && !refillThread) return;
        if (buffer) buffer->Stop();
        if (stopEvent) SetEvent(stopEvent);
        thread = refillThread;
        // Taking the handle and setting the event under one lock hold leaves a single owner to
        // close the handle. The caller must not hold the stream lock, or the wait below would not
        // end.
        refillThread = nullptr;
    }
    // Outside the lock, so that the thread can finish its pass.
    if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    playing = 0;
}

void SoundChannel::Release() {
    Stop();
    voice = nullptr;
    // A dedicated channel keeps its buffer and its place in gDedicatedChannels.
    if (dedicated) return;
    if (streaming) {
        // The buffer, sample and wholeSound are kept, so that TakeSoundChannel can find this sound
        // again.
        gStreamChannels.Append(this);
        return;
    }
    if (buffer) ReleaseSoundBuffer(buffer, buffer3D, 1);
    buffer = nullptr;
    buffer3D = nullptr;
    sample = nullptr;
    bufferBytes = 0;
    gBufferlessChannels.Append(this);
}

void SoundChannel::SetPitch(float pitch, float baseFrequency) {
    // The comparison is with the last pitch applied, so small steps add up: from 1.00, a change to
    // 1.03 is ignored and one to 1.06 takes effect.
    if (std::fabs(pitch - lastPitch) <= 0.05f || !buffer) return;
    int32_t frequency = FloatToNearestInt(baseFrequency * pitch);
    // DirectSound accepts 100 to 100000 Hz; 22050 Hz at pitch 5 would be 110250 and is held at
    // 100000.
    if (frequency < 100) frequency = 100;
    if (frequency > 100000) frequency = 100000;
    buffer->SetFrequency(static_cast<DWORD>(frequency));
    lastPitch = pitch;
}

void SoundChannel::SetPosition(const Vec3& position, const Vec3& velocity, float distance) {
    enum { kPlain, kPanned, k3D } mode = kPlain;
    uint8_t flags = sample ? sample->flags : 0;
    if (gSoundRealism >= 4 && distance > gNearSoundDistance) {
        if (gSoundRealism >= 8 && (flags & kSoundPositional))
            mode = k3D;
        else if (flags & kSoundPanned)
            mode = kPanned;
    }
    if (buffer3D) {
        if (mode == k3D) {
            buffer3D->SetMode(DS3DMODE_NORMAL, DS3D_DEFERRED);
            // Z is negated here and in the velocity because DirectSound uses left-handed
            // coordinates. Deferred settings take effect when the listener's are committed.
            buffer3D->SetPosition(position.x, position.y, -position.z, DS3D_DEFERRED);
            buffer3D->SetVelocity(velocity.x, velocity.y, -velocity.z, DS3D_DEFERRED);
            return;
        }
        // With 3D processing off, the pan set below takes over. A sound chosen for 3D but without
        // a 3D buffer is panned instead.
        buffer3D->SetMode(DS3DMODE_DISABLE, DS3D_DEFERRED);
    } else if (mode == k3D) {
        mode = kPanned;
    }
    float s;
    if (mode == kPanned) {
        Vec3 d;
        Vec3SubInto(d, position, gListenerPosition);
        Vec3 side = gListenerSide;
        Vec3Normalize(d);
        Vec3Normalize(side);
        // Both vectors have unit length, so s lies between -0.75 and 0.75 and the farther side
        // keeps at least a quarter of its level.
        s = 0.75f * Vec3Dot(side, d);
    } else {
        s = voice ? voice->pan : 0.0f;
    }
    float v = 1.0f - std::fabs(s);
    // The level left for the farther side selects the step, and the sign of s selects the side:
    // -0.5 and 0.5 both give 0.5, with opposite pans.
    int step = SoundVolumeStep(v);
    int32_t pan = s < 0.0f ? kSoundVolumeSteps[step] : -kSoundVolumeSteps[step];
    if (pan != currentPan) {
        buffer->SetPan(pan);
        currentPan = pan;
    }
}
