/*
 * Implements the DirectSound device, sound buffers, 3D buffers and listener on top of one shared
 * software mixer. A buffer's settings and play position live in a BufferState held jointly by the
 * buffer object, any 3D interface made from it and, for secondary buffers, the mixer's list. The
 * mixer's lock guards that state, and calls that change playback first run CatchUpLocked so that
 * sound already due is mixed with the old values. A client calls DirectSoundCreate, then
 * SetCooperativeLevel, then CreateSoundBuffer, which refuses to work while no level is set. The
 * hooks at the end let other code render, capture or lose sound without going through the
 * interfaces.
 */
#include "port/dsound/dsound.h"

#include "port/byteOrder.h"
#include "port/dsound/mixer.h"
#include "port/winmm/waveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace port::dsound {
namespace {

using Hold = std::lock_guard<std::mutex>;

// The one live device, or null. DirectSoundCreate sets it and refuses a second device while it is
// set; the device's destructor clears it, both under the mixer's lock.
IDirectSound* gDevice = nullptr;
// The one listener, handed out again with another reference on later queries. It may outlive the
// device, so its own destructor clears this pointer, not the device's.
IDirectSound3DListener* gListener = nullptr;

// An unset variable never matches, and the comparison is exact: "01" does not count as "1".
bool EnvironmentSays(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// Writes what VESKER_SOUND_CAPTURE has recorded so far (mixer locked).
void WriteRecordingLocked(Mixer& m) {
    // Without a path no recording was asked for, and without a channel count no header could be
    // written.
    if (m.recordPath.empty() || m.recordChannels == 0) return;
    WAVEFORMATEX format{winmm::WAVE_FORMAT_PCM,
                        static_cast<winmm::WORD>(m.recordChannels),
                        m.recordRate,
                        0,
                        0,
                        16,
                        0};
    std::vector<std::uint8_t> bytes(m.recorded.size() * 2);
    // WAV samples are stored low byte first whatever the machine: a sample of -2 is 0xFFFE and
    // becomes the bytes FE FF.
    for (size_t i = 0; i < m.recorded.size(); ++i) {
        WriteLe16(&bytes[2 * i], static_cast<std::uint16_t>(m.recorded[i]));
    }
    if (!winmm::WriteWaveFile(m.recordPath, format, bytes)) {
        std::fprintf(stderr, "sound capture: cannot write %s\n", m.recordPath.c_str());
    }
    // The flag is cleared once reported, so a later write warns again only if the format has
    // changed again.
    if (m.recordFormatChanged) {
        std::fprintf(stderr, "sound capture: output in a second format left out of %s\n",
                     m.recordPath.c_str());
        m.recordFormatChanged = false;
    }
}

// A null GUID counts as all zero, which is how DirectSoundCreate accepts both ways of asking for
// the default device.
bool AllZero(const GUID* guid) {
    if (!guid) return true;
    for (auto b : guid->bytes) {
        if (b != 0) return false;
    }
    return true;
}

// Block alignment and byte rate are not checked, because Completed works them out again from the
// fields tested here. A null format is refused.
bool FormatMixable(const WAVEFORMATEX* f) {
    return f && f->formatTag == winmm::WAVE_FORMAT_PCM && (f->channels == 1 || f->channels == 2) &&
           (f->bitsPerSample == 8 || f->bitsPerSample == 16) &&
           f->samplesPerSec >= DSBFREQUENCY_MIN && f->samplesPerSec <= DSBFREQUENCY_MAX;
}

// Derives the dependent fields instead of trusting the caller's: 2 channels of 16 bits at 22050 Hz
// give a block of 4 bytes and 88200 bytes a second. The extra size is 0 because plain PCM carries
// no extra data.
WAVEFORMATEX Completed(const WAVEFORMATEX& f) {
    WAVEFORMATEX c = f;
    c.blockAlign = static_cast<winmm::WORD>(c.channels * c.bitsPerSample / 8);
    c.avgBytesPerSec = c.samplesPerSec * c.blockAlign;
    c.size = 0;
    return c;
}

// 8-bit PCM is unsigned, so its middle value 0x80 is silence; 16-bit PCM is signed, and two zero
// bytes make a zero sample.
std::uint8_t Silence(const WAVEFORMATEX& f) {
    return f.bitsPerSample == 8 ? 0x80 : 0;
}

// Changes a buffer's deferred 3D settings; immediately in effect unless deferred.
template <typename Change> HRESULT Change3D(BufferState& state, DWORD apply, Change change) {
    Hold hold(TheMixer().lock);
    change(state.pending3D);
    // The whole pending set is copied, so an immediate change also brings in this buffer's earlier
    // deferred ones: a deferred SetPosition followed by an immediate SetVelocity puts both into
    // effect.
    if (apply == DS3D_IMMEDIATE) state.current3D = state.pending3D;
    return DS_OK;
}

// Changes a playing parameter once what played before the change is mixed.
template <typename Change> HRESULT ChangeBuffer(BufferState& state, Change change) {
    Mixer& m = TheMixer();
    // The lock is held from the catch-up through the change, so no mixing can slip in between the
    // two.
    Hold hold(m.lock);
    CatchUpLocked(m);
    change(state);
    return DS_OK;
}

} // namespace

// --- 3D buffer

IDirectSound3DBuffer::IDirectSound3DBuffer(std::shared_ptr<BufferState> state)
    : state_(std::move(state)) {}

HRESULT IDirectSound3DBuffer::SetPosition(float x, float y, float z, DWORD apply) {
    return Change3D(*state_, apply, [&](Params3D& q) { q.position = {x, y, z}; });
}

HRESULT IDirectSound3DBuffer::SetVelocity(float x, float y, float z, DWORD apply) {
    return Change3D(*state_, apply, [&](Params3D& q) { q.velocity = {x, y, z}; });
}

HRESULT IDirectSound3DBuffer::SetMode(DWORD mode, DWORD apply) {
    // The mode is unsigned and DS3DMODE_DISABLE is the highest one, so a single comparison covers
    // the range.
    if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
    return Change3D(*state_, apply, [&](Params3D& q) { q.mode = mode; });
}

HRESULT IDirectSound3DBuffer::SetMinDistance(float distance, DWORD apply) {
    // Written as a negated test so that NaN is refused along with zero and negative distances.
    if (!(distance > 0.0f)) return DSERR_INVALIDPARAM;
    return Change3D(*state_, apply, [&](Params3D& q) { q.minDistance = distance; });
}

HRESULT IDirectSound3DBuffer::SetMaxDistance(float distance, DWORD apply) {
    if (!(distance > 0.0f)) return DSERR_INVALIDPARAM;
    return Change3D(*state_, apply, [&](Params3D& q) { q.maxDistance = distance; });
}

HRESULT IDirectSound3DBuffer::SetAllParameters(const DS3DBUFFER* p, DWORD apply) {
    // Everything is checked before anything is stored, so a refused call leaves the old settings
    // whole.
    if (!p || p->mode > DS3DMODE_DISABLE || !(p->minDistance > 0.0f) || !(p->maxDistance > 0.0f)) {
        return DSERR_INVALIDPARAM;
    }
    return Change3D(*state_, apply, [&](Params3D& q) {
        q.position = p->position;
        q.velocity = p->velocity;
        q.minDistance = p->minDistance;
        q.maxDistance = p->maxDistance;
        q.mode = p->mode;
    });
}

HRESULT IDirectSound3DBuffer::GetAllParameters(DS3DBUFFER* p) {
    if (!p) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    // Reports the settings in effect; a deferred change does not show here until it is committed.
    const Params3D& q = state_->current3D;
    *p = DS3DBUFFER{};
    p->size = sizeof(DS3DBUFFER);
    p->position = q.position;
    p->velocity = q.velocity;
    // Cones are not kept by SetAllParameters, so a full circle is reported whatever was passed in:
    // the sound goes out equally in all directions.
    p->insideConeAngle = 360;
    p->outsideConeAngle = 360;
    p->coneOrientation = {0.0f, 0.0f, 1.0f};
    p->minDistance = q.minDistance;
    p->maxDistance = q.maxDistance;
    p->mode = q.mode;
    return DS_OK;
}

// --- Listener

namespace {

// The listener's counterpart of Change3D: the change goes into the pending set, and an immediate
// call puts the whole set into effect, earlier deferred changes included.
template <typename Change> HRESULT ChangeListener(DWORD apply, Change change) {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    change(m.pendingListener);
    if (apply == DS3D_IMMEDIATE) m.listener = m.pendingListener;
    return DS_OK;
}

} // namespace

HRESULT IDirectSound3DListener::SetPosition(float x, float y, float z, DWORD apply) {
    return ChangeListener(apply, [&](ListenerParams& l) { l.position = {x, y, z}; });
}

HRESULT IDirectSound3DListener::SetVelocity(float x, float y, float z, DWORD apply) {
    return ChangeListener(apply, [&](ListenerParams& l) { l.velocity = {x, y, z}; });
}

HRESULT IDirectSound3DListener::SetOrientation(float fx, float fy, float fz, float tx, float ty,
                                               float tz, DWORD apply) {
    // Front and top change together under one lock, so the mixer never sees one new vector beside
    // one old one. They are stored as given, without being normalised.
    return ChangeListener(apply, [&](ListenerParams& l) {
        l.front = {fx, fy, fz};
        l.top = {tx, ty, tz};
    });
}

HRESULT IDirectSound3DListener::SetDistanceFactor(float factor, DWORD apply) {
    if (!(factor > 0.0f)) return DSERR_INVALIDPARAM;
    return ChangeListener(apply, [&](ListenerParams& l) { l.distanceFactor = factor; });
}

HRESULT IDirectSound3DListener::SetDopplerFactor(float factor, DWORD apply) {
    if (factor < 0.0f || factor > 10.0f) return DSERR_INVALIDPARAM;
    return ChangeListener(apply, [&](ListenerParams& l) { l.dopplerFactor = factor; });
}

HRESULT IDirectSound3DListener::SetRolloffFactor(float factor, DWORD apply) {
    // Zero is allowed here, unlike for the distance factor, which must be above zero.
    if (factor < 0.0f || factor > 10.0f) return DSERR_INVALIDPARAM;
    return ChangeListener(apply, [&](ListenerParams& l) { l.rolloffFactor = factor; });
}

// Only the object goes away. The listener's parameters live in the mixer and are not reset here.
IDirectSound3DListener::~IDirectSound3DListener() {
    Hold hold(TheMixer().lock);
    gListener = nullptr;
    TheMixer().listenerMade = false;
}

HRESULT IDirectSound3DListener::CommitDeferredSettings() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m); // what played before the commit keeps the old settings
    m.listener = m.pendingListener;
    // Buffers with nothing deferred are unaffected, since their pending and current settings are
    // already equal. The list holds secondary buffers only.
    for (auto& b : m.buffers) b->current3D = b->pending3D;
    return DS_OK;
}

// --- Buffers

IDirectSoundBuffer::IDirectSoundBuffer(std::shared_ptr<BufferState> state)
    : state_(std::move(state)) {}

// Mixes what this buffer has played so far, then takes it out of the mixer. The state itself lives
// on while a 3D interface holds it, and the samples while a duplicate shares them. After the
// device is gone the list is empty and the erase does nothing.
IDirectSoundBuffer::~IDirectSoundBuffer() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    auto& list = m.buffers;
    list.erase(std::remove(list.begin(), list.end(), state_), list.end());
}

// Offers two interfaces, both only for buffers created with DSBCAPS_CTRL3D: the listener from a
// primary buffer and the 3D settings from a secondary one. The result is nulled first, so a failed
// query leaves no stale pointer.
HRESULT IDirectSoundBuffer::QueryInterface(REFIID iid, void** object) {
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (!(state_->flags & DSBCAPS_CTRL3D)) return DSERR_NOINTERFACE;
    if (iid == IID_IDirectSound3DListener && state_->primary) {
        Mixer& m = TheMixer();
        Hold hold(m.lock);
        // The test and the creation happen under one lock, so two callers cannot each make a
        // listener.
        if (gListener) {
            gListener->AddRef();
        } else {
            gListener = new (std::nothrow) IDirectSound3DListener();
            if (!gListener) return DSERR_OUTOFMEMORY;
            m.listenerMade = true;
        }
        *object = gListener;
        return DS_OK;
    }
    if (iid == IID_IDirectSound3DBuffer && !state_->primary) {
        // Each query makes a new object, but all of them share this buffer's state, so they see
        // each other's changes.
        auto* buffer = new (std::nothrow) IDirectSound3DBuffer(state_);
        if (!buffer) return DSERR_OUTOFMEMORY;
        *object = buffer;
        return DS_OK;
    }
    return DSERR_NOINTERFACE;
}

HRESULT IDirectSoundBuffer::GetCaps(DSBCAPS* caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    // Mixing is done in software, so that is the location reported even if the caller asked for
    // hardware.
    caps->flags = (state_->flags & ~DSBCAPS_LOCHARDWARE) | DSBCAPS_LOCSOFTWARE;
    caps->bufferBytes = state_->primary ? 0 : static_cast<DWORD>(state_->data->size());
    caps->unlockTransferRate = 0;
    caps->playCpuOverhead = 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!state_->primary) return DSERR_INVALIDCALL;
    if (!FormatMixable(format)) return DSERR_BADFORMAT;
    Mixer& m = TheMixer();
    bool reopen;
    {
        Hold hold(m.lock);
        if (!gDevice) return DSERR_INVALIDCALL;
        // Sound due so far is mixed in the old format before the output changes. The primary
        // buffer's copy of the format and the mixer's are then set together.
        CatchUpLocked(m);
        m.output = Completed(*format);
        state_->format = m.output;
        m.clockStarted = false;
        CatchUpLocked(m);
        // Noted under the lock but acted on after its release: std::mutex cannot be taken twice by
        // one thread, and RenderMix takes this same lock. A headless mixer has no output to
        // reopen.
        reopen = !m.headless;
    }
    if (reopen && !OpenOutput(m)) return DSERR_GENERIC;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
    if (!format) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    *format = state_->primary ? TheMixer().output : state_->format;
    return DS_OK;
}

// Hands out a copy of the wanted bytes, not the sound data itself, so the mixer goes on playing
// the old contents until Unlock writes the copy back. The mixer's lock is not held between the two
// calls; locked_ keeps a second Lock from replacing the copy meanwhile.
HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1,
                                 void** part2, DWORD* bytes2, DWORD) {
    if (!part1 || !bytes1 || state_->primary) return DSERR_INVALIDPARAM;
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    if (state_->lost) return DSERR_BUFFERLOST;
    auto size = static_cast<DWORD>(state_->data->size());
    if (locked_ || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // A range running past the end wraps to the start: with 1000 bytes, offset 900 and 300 wanted,
    // the first part is 100 bytes and the second 200.
    DWORD first = std::min(bytes, size - offset);
    DWORD second = bytes - first;
    // A wrapped range needs somewhere to report its second part; refusing here leaves the buffer
    // unlocked.
    if (second > 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    const auto& data = *state_->data;
    lockCopy_.assign(data.begin() + offset, data.begin() + offset + first);
    lockCopy_.insert(lockCopy_.end(), data.begin(), data.begin() + second);
    lockOffset_ = offset;
    locked_ = true;
    *part1 = lockCopy_.data();
    *bytes1 = first;
    // Both parts lie one after the other in the copy, so the second begins right where the first
    // ends.
    if (part2) *part2 = second ? lockCopy_.data() + first : nullptr;
    if (bytes2) *bytes2 = second;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* part1, DWORD bytes1, void*, DWORD bytes2) {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    // The first pointer must be the one Lock gave out. The second is ignored, since its place
    // follows from the first part's length.
    if (!locked_ || part1 != lockCopy_.data() || bytes1 + bytes2 > lockCopy_.size()) {
        return DSERR_INVALIDPARAM;
    }
    locked_ = false;
    // Sound played before this moment must still come from the old bytes, so it is mixed before
    // they are overwritten.
    CatchUpLocked(m);
    auto& data = *state_->data;
    auto size = static_cast<DWORD>(data.size());
    DWORD first = std::min<DWORD>(bytes1, size - lockOffset_);
    // Undoes the split made by Lock: in its example 100 bytes go back to offset 900, and the
    // remaining 200 to the start of the buffer.
    std::memcpy(data.data() + lockOffset_, lockCopy_.data(), first);
    if (bytes2) std::memcpy(data.data(), lockCopy_.data() + first, bytes2);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
    // The primary buffer is never in the mixer's list and has no samples of its own, so there is
    // nothing to start.
    if (state_->primary) return DS_OK;
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    if (state_->lost) return DSERR_BUFFERLOST;
    // The position is left alone, so playing resumes where Stop left it, and calling Play on a
    // playing buffer only updates its looping.
    state_->playing = true;
    state_->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
    return ChangeBuffer(*state_, [](BufferState& b) { b.playing = false; });
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    *status = 0;
    if (state_->lost) *status |= DSBSTATUS_BUFFERLOST;
    // Losing a buffer does not clear its playing flag, so the lost state is tested as well to keep
    // it from being reported as playing.
    if (state_->playing && !state_->lost) {
        *status |= DSBSTATUS_PLAYING;
        if (state_->looping) *status |= DSBSTATUS_LOOPING;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) {
    if (state_->primary) return DSERR_INVALIDCALL;
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    auto size = static_cast<DWORD>(state_->data->size());
    // The position is fixed point, with whole frames in the upper 32 bits and the fraction in the
    // lower. Frame 100 of a 16-bit stereo sound is byte 400.
    DWORD play = static_cast<DWORD>(state_->position >> 32) * state_->format.blockAlign;
    if (play >= size) play = 0;
    DWORD rate = state_->frequency ? state_->frequency : state_->format.samplesPerSec;
    // The write cursor runs about 10 ms ahead, but at most half the buffer: 16-bit stereo at 22050
    // Hz gives 220 frames, or 880 bytes, which a 1000-byte buffer cuts to 500.
    DWORD lead = std::min<DWORD>((rate / 100) * state_->format.blockAlign, size / 2);
    if (playCursor) *playCursor = play;
    // The lead wraps round the end: play cursor 800 plus lead 500 in a 1000-byte buffer gives 300.
    // A stopped buffer reports both cursors at the same place.
    if (writeCursor) *writeCursor = state_->playing ? (play + lead) % size : play;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
    if (state_->primary) return DSERR_INVALIDCALL;
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    // The byte offset is rounded down to a whole frame, so byte 10 with 4-byte frames means frame
    // 2. The shift below then clears the fraction.
    DWORD frame = position / state_->format.blockAlign;
    if (frame >= state_->FrameCount()) return DSERR_INVALIDPARAM;
    state_->position = static_cast<std::uint64_t>(frame) << 32;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
    // The control must have been asked for when the buffer was created; this comes before the
    // range check, as in SetPan and SetFrequency.
    if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    return ChangeBuffer(*state_, [&](BufferState& b) { b.volume = volume; });
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    *volume = state_->volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
    if (!(state_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    return ChangeBuffer(*state_, [&](BufferState& b) { b.pan = pan; });
}

HRESULT IDirectSoundBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    *pan = state_->pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency) {
    if (!(state_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL lies outside the normal range and is let through on its own. It is
    // stored as zero, which the getters read as the format's own rate.
    if (frequency != DSBFREQUENCY_ORIGINAL &&
        (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
        return DSERR_INVALIDPARAM;
    }
    return ChangeBuffer(*state_, [&](BufferState& b) { b.frequency = frequency; });
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    Hold hold(TheMixer().lock);
    *frequency = state_->frequency ? state_->frequency : state_->format.samplesPerSec;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    // A buffer that was not lost keeps its contents; restoring it changes nothing.
    if (state_->lost && state_->data) {
        // The memory went with the device: it comes back silent.
        std::fill(state_->data->begin(), state_->data->end(), Silence(state_->format));
    }
    state_->lost = false;
    return DS_OK;
}

// --- Device

IDirectSound::~IDirectSound() {
    Mixer& m = TheMixer();
    {
        Hold hold(m.lock);
        // Without a real output, mixing goes forward only when something catches it up, so the
        // last stretch is mixed here to be part of the recording.
        if (m.headless) CatchUpLocked(m);
    }
    // The output stops before the recording is written, so nothing mixes into it meanwhile.
    CloseOutput(m);
    {
        Hold hold(m.lock);
        // Buffer objects may outlive the device. They are stopped before leaving the list, so that
        // they do not go on reporting themselves as playing.
        for (auto& b : m.buffers) b->playing = false;
        m.buffers.clear();
        m.open = false;
        gDevice = nullptr;
        WriteRecordingLocked(m);
    }
}

HRESULT IDirectSound::GetCaps(DSCAPS* caps) {
    if (!caps || caps->size < 8) return DSERR_INVALIDPARAM;
    DWORD size = caps->size;
    *caps = DSCAPS{};
    caps->size = size;
    caps->flags =
        DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT;
    return DS_OK;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND, DWORD level) {
    // Other levels are refused and leave the old one in place. The level kept here decides whether
    // CreateSoundBuffer and Compact are allowed.
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY) return DSERR_INVALIDPARAM;
    level_ = level;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* description,
                                        IDirectSoundBuffer** buffer, void*) {
    if (!description || !buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (level_ == 0) return DSERR_INVALIDCALL;
    auto state = std::make_shared<BufferState>();
    state->flags = description->flags;
    if (description->flags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer stands for the mixer's output, so it has no size or format of its
        // own: it takes over the current output format, and SetFormat changes it later.
        if (description->bufferBytes != 0 || description->format) return DSERR_INVALIDPARAM;
        state->primary = true;
        state->data = std::make_shared<std::vector<std::uint8_t>>();
        Hold hold(TheMixer().lock);
        state->format = TheMixer().output;
    } else {
        if (!FormatMixable(description->format)) return DSERR_BADFORMAT;
        state->format = Completed(*description->format);
        // The size is cut down to whole frames, so playback never meets half a frame: 1003 bytes
        // with 4-byte frames become 1000.
        DWORD bytes =
            description->bufferBytes - description->bufferBytes % state->format.blockAlign;
        if (bytes < 4 || description->bufferBytes > 0x0FFFFFFFu) return DSERR_INVALIDPARAM;
        // An allocation failure is turned into a result code, since callers of this interface
        // expect an HRESULT and not an exception.
        try {
            state->data =
                std::make_shared<std::vector<std::uint8_t>>(bytes, Silence(state->format));
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
    }
    auto* made = new (std::nothrow) IDirectSoundBuffer(state);
    if (!made) return DSERR_OUTOFMEMORY;
    // The state joins the mixer's list only once its object exists, because that object's
    // destructor is what takes it out again.
    if (!state->primary) {
        Hold hold(TheMixer().lock);
        TheMixer().buffers.push_back(state);
    }
    *buffer = made;
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                           IDirectSoundBuffer** duplicate) {
    if (!original || !duplicate || original->state_->primary) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    auto state = std::make_shared<BufferState>();
    {
        Hold hold(TheMixer().lock);
        const BufferState& from = *original->state_;
        state->flags = from.flags;
        state->format = from.format;
        // Only the pointer is copied: both buffers play the same samples, and what is written
        // through one is heard in the other. The play position and 3D settings are not carried
        // over.
        state->data = from.data;
        state->volume = from.volume;
        state->pan = from.pan;
        state->frequency = from.frequency;
    }
    auto* made = new (std::nothrow) IDirectSoundBuffer(state);
    if (!made) return DSERR_OUTOFMEMORY;
    Hold hold(TheMixer().lock);
    TheMixer().buffers.push_back(state);
    *duplicate = made;
    return DS_OK;
}

HRESULT IDirectSound::GetSpeakerConfig(DWORD* config) {
    if (!config) return DSERR_INVALIDPARAM;
    *config = speakers_;
    return DS_OK;
}

HRESULT IDirectSound::SetSpeakerConfig(DWORD config) {
    speakers_ = config;
    return DS_OK;
}

HRESULT IDirectSound::Compact() {
    // There is no sound card memory to tidy, so only the required level is checked.
    return level_ == DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED;
}

HRESULT DirectSoundCreate(const GUID* device, IDirectSound** object, void*) {
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    Mixer& m = TheMixer();
    {
        Hold hold(m.lock);
        if (m.noDevice || EnvironmentSays("VESKER_SOUND", "none")) return DSERR_NODRIVER;
        if (!AllZero(device)) return DSERR_NODRIVER; // only the default device exists
        // The mixer and its output are shared by the whole program, so a second device is refused
        // until the first is destroyed.
        if (gDevice) return DSERR_ALLOCATED;
        m.headless = EnvironmentSays("VESKER_HEADLESS", "1");
        // The starting format is 8-bit stereo at 22050 Hz, which Completed fills in with 2-byte
        // frames and 44100 bytes a second. A primary buffer can change it through SetFormat.
        m.output = Completed({winmm::WAVE_FORMAT_PCM, 2, 22050, 0, 0, 8, 0});
        m.pendingListener = ListenerParams{};
        m.listener = ListenerParams{};
        // A listener kept from an earlier device is still valid, so the flag follows the pointer
        // instead of starting as false.
        m.listenerMade = gListener != nullptr;
        m.clockStarted = false;
        m.capture.clear();
        m.capturing = false;
        const char* record = std::getenv("VESKER_SOUND_CAPTURE");
        std::string path = record ? record : "";
        // Reopening the device with the same path keeps the samples recorded so far, so the next
        // write holds both sessions; a new path starts an empty recording.
        if (path != m.recordPath) {
            m.recordPath = path;
            m.recorded.clear();
        }
    }
    if (!m.headless && !OpenOutput(m)) return DSERR_NODRIVER;
    auto* made = new (std::nothrow) IDirectSound();
    if (!made) {
        // The output was opened before the object was made, so it has to be closed again on this
        // way out.
        CloseOutput(m);
        return DSERR_OUTOFMEMORY;
    }
    Hold hold(m.lock);
    m.open = true;
    gDevice = made;
    CatchUpLocked(m);
    *object = made;
    return DS_OK;
}

// --- Hooks

void SetNoSoundDevice(bool none) {
    // This affects later calls to DirectSoundCreate only; a device that is already open keeps
    // working.
    Hold hold(TheMixer().lock);
    TheMixer().noDevice = none;
}

void RenderMix(std::int16_t* out, DWORD frames) {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    // Rendering can be asked for before any device has set an output format, so a 16-bit stereo
    // one is filled in then.
    if (m.output.channels == 0)
        m.output = Completed({winmm::WAVE_FORMAT_PCM, 2, 22050, 0, 0, 16, 0});
    MixLocked(m, out, frames);
}

void StartCapture() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    // Sound due before this point is mixed first, so that it stays out of the new capture.
    CatchUpLocked(m);
    m.capture.clear();
    m.capturing = true;
}

std::vector<std::int16_t> TakeCapture() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    std::vector<std::int16_t> taken;
    // The swap leaves the mixer's capture empty but still running, so repeated calls return
    // successive stretches of sound.
    taken.swap(m.capture);
    return taken;
}

DWORD OutputRate() {
    Hold hold(TheMixer().lock);
    return TheMixer().output.samplesPerSec;
}

DWORD OutputChannels() {
    Hold hold(TheMixer().lock);
    // This can be 0 until DirectSoundCreate or RenderMix has set a format.
    return TheMixer().output.channels;
}

void LoseAllBuffers() {
    Mixer& m = TheMixer();
    Hold hold(m.lock);
    CatchUpLocked(m);
    // From here on Lock and Play answer DSERR_BUFFERLOST until Restore is called on each buffer.
    // Primary buffers are not in the list and so are never lost.
    for (auto& b : m.buffers) b->lost = true;
}

} // namespace port::dsound
