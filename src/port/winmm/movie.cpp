/*
 * Opens movie files with FFmpeg and plays them into a window with SDL sound, blocking the caller
 * until the end or a break. MciOpenMovie stores a MovieDevice in the shared Devices table under a
 * new id, the setters change its window, size, break key and volume, and MciPlayWait decodes with
 * those settings. During play, PlayClock decides when a picture is due, AudioOut supplies the
 * sound it follows, and PumpUntilBreak keeps window messages moving. Playing does not rewind, so a
 * replay needs MciSeekToStart first.
 */
#include "port/winmm/movie.h"

#include "port/ddraw/ddraw.h"
#include "port/win32/file.h"
#include "port/win32/keys.h"
#include "port/win32/messageBox.h"
#include "port/win32/messages.h"
#include "port/winmm/time.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace port::winmm {
namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputBytesPerSecond = kOutputRate * 4; // stereo, 16 bits

// Owns the FFmpeg state of one file; a stream index of -1 means no such stream. A half-opened
// decoder can be destroyed too, because avcodec_free_context accepts a null context.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;

    ~Decoder() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) avformat_close_input(&format);
    }
};

// A breakKey of 0 means no break key, and a null breakWindow accepts the key from any window. The
// volumes are left and right, in thousandths.
struct MovieDevice {
    std::string path;
    std::unique_ptr<Decoder> decoder;
    win32::HWND window = nullptr;
    int breakKey = 0;
    win32::HWND breakWindow = nullptr;
    int destWidth = 0;
    int destHeight = 0;
    DWORD volume[2] = {1000, 1000};
};

struct Devices {
    std::mutex lock;
    std::map<MCIDEVICEID, std::unique_ptr<MovieDevice>> open;
    MCIDEVICEID next = 1;
    MoviePlayReport last;
};

Devices& GetDevices() {
    // Allocated once and never deleted, so static destructors do not tear down open movies at
    // exit.
    static Devices* devices = new Devices();
    return *devices;
}

// The table keeps ownership: the pointer is valid only until MciCloseMovie erases the id.
MovieDevice* Find(MCIDEVICEID id) {
    Devices& d = GetDevices();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.open.find(id);
    return it == d.open.end() ? nullptr : it->second.get();
}

AVCodecContext* OpenCodec(AVFormatContext* format, int stream) {
    const AVCodecParameters* params = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    if (avcodec_parameters_to_context(context, params) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Opens the file's best video stream (required) and audio stream (optional).
std::unique_ptr<Decoder> OpenDecoder(const std::string& path, MCIERROR* error) {
    av_log_set_level(AV_LOG_QUIET);
    auto d = std::make_unique<Decoder>();
    if (avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0) {
        d->format = nullptr;
        *error = MCIERR_FILE_NOT_FOUND;
        return nullptr;
    }
    *error = MCIERR_INVALID_FILE;
    // From here the preset MCIERR_INVALID_FILE covers each early return; only the end of the
    // function resets it.
    if (avformat_find_stream_info(d->format, nullptr) < 0) return nullptr;
    d->videoStream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d->videoStream < 0) return nullptr;
    d->video = OpenCodec(d->format, d->videoStream);
    if (!d->video || d->video->width <= 0 || d->video->height <= 0 || d->video->width > 4096 ||
        d->video->height > 4096)
        return nullptr;
    d->audioStream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (d->audioStream >= 0) {
        d->audio = OpenCodec(d->format, d->audioStream);
        // Sound that cannot be decoded does not fail the open: with -1 no packet matches the audio
        // stream, and the movie plays silently.
        if (!d->audio) d->audioStream = -1;
    }
    *error = MMSYSERR_NOERROR;
    return d;
}

// The sound output of one playback (absent headless or without an audio device).
struct AudioOut {
    SDL_AudioDeviceID device = 0;
    SwrContext* resampler = nullptr;
    std::uint64_t queuedBytes = 0;
    // True only when Open started the subsystem, so the destructor leaves one that was already
    // running alone.
    bool startedSubsystem = false;

    ~AudioOut() {
        if (device) SDL_CloseAudioDevice(device);
        swr_free(&resampler);
        if (startedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // A false result does not stop the playback: device stays 0, Queue then does nothing and Clock
    // answers -1.
    bool Open(AVCodecContext* audio) {
        if (!audio || win32::IsHeadless()) return false;
        if (!SDL_WasInit(SDL_INIT_AUDIO)) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
            startedSubsystem = true;
        }
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 2048;
        // No obtained format is asked for, so SDL converts from the wanted one itself if the
        // hardware differs. That lets Clock turn bytes into seconds with a fixed rate.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!device) return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in = audio->ch_layout;
        if (in.nb_channels <= 0) av_channel_layout_default(&in, 1);
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &in,
                                audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            SDL_CloseAudioDevice(device);
            device = 0;
            return false;
        }
        // SDL opens audio devices paused, so nothing would be heard without this.
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void Queue(const AVFrame* frame, const DWORD volume[2]) {
        if (!device) return;
        // An upper bound that includes samples held back in the resampler; got below is the number
        // really written.
        int outSamples = swr_get_out_samples(resampler, frame->nb_samples);
        if (outSamples <= 0) return;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(outSamples) * 2);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(samples.data());
        int got =
            swr_convert(resampler, &out, outSamples,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        if (got <= 0) return;
        for (int i = 0; i < got; ++i) {
            // A volume of 500 turns sample 20000 into 10000. Volumes stop at 1000, so the product
            // fits an int and the result fits 16 bits.
            samples[i * 2] =
                static_cast<std::int16_t>(samples[i * 2] * static_cast<int>(volume[0]) / 1000);
            samples[i * 2 + 1] =
                static_cast<std::int16_t>(samples[i * 2 + 1] * static_cast<int>(volume[1]) / 1000);
        }
        const Uint32 bytes = static_cast<Uint32>(got) * 4;
        // Counted only when SDL took the bytes, since Clock would otherwise run ahead of the
        // sound.
        if (SDL_QueueAudio(device, samples.data(), bytes) == 0) queuedBytes += bytes;
    }

    // Seconds of sound already heard; negative when there is no sound to go by.
    double Clock() const {
        if (!device || queuedBytes == 0) return -1.0;
        // With 352800 bytes queued in all and 176400 still pending, 176400 bytes at 176400 per
        // second give 1.0 second. The min keeps the unsigned subtraction from wrapping.
        const std::uint64_t pending = SDL_GetQueuedAudioSize(device);
        return static_cast<double>(queuedBytes - std::min<std::uint64_t>(pending, queuedBytes)) /
               kOutputBytesPerSecond;
    }
};

// Passes the window's messages on; true when the break key was pressed or the program quits.
bool PumpUntilBreak(const MovieDevice& m) {
    win32::MSG msg{};
    while (win32::PeekMessage(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
        if (msg.message == win32::WM_QUIT) {
            // Posted again, because taking the quit message out here would hide it from the
            // program's own message loop.
            win32::PostQuitMessage(static_cast<int>(msg.wParam));
            return true;
        }
        if (m.breakKey && msg.message == win32::WM_KEYDOWN &&
            static_cast<int>(msg.wParam) == m.breakKey &&
            (!m.breakWindow || msg.hwnd == m.breakWindow))
            return true;
        win32::TranslateMessage(&msg);
        win32::DispatchMessage(&msg);
    }
    return false;
}

// The movie's playback clock in seconds: the test clock when it runs, else the sound heard,
// else the wall clock.
struct PlayClock {
    bool testClock = UsingTestClock();
    DWORD testStart = timeGetTime();
    Uint64 wallStart = SDL_GetTicks64();

    double Now(const AudioOut& audio) const {
        if (testClock) return (timeGetTime() - testStart) / 1000.0;
        const double wall = (SDL_GetTicks64() - wallStart) / 1000.0;
        // With the wall clock at 5.0, sound heard up to 4.5 gives 4.75, and sound up to 4.9 gives
        // 4.9.
        const double heard = audio.Clock();
        // The sound leads while it plays; a gap in it never stops the pictures.
        return heard >= 0.0 ? std::max(heard, wall - 0.25) : wall;
    }

    // Waits until the time of a frame; false when the break key ends the wait.
    bool WaitUntil(double seconds, const MovieDevice& m, const AudioOut& audio) {
        if (testClock) {
            // With a start at 1000, a frame due at 0.04 seconds has target 1040, and the test
            // clock is moved there. The signed difference is negative for a late frame, so the
            // clock is not moved then, and it stays right when the counter wraps.
            const DWORD target = testStart + static_cast<DWORD>(std::lround(seconds * 1000.0));
            if (static_cast<std::int32_t>(target - timeGetTime()) > 0)
                AdvanceTestClock(target - timeGetTime());
            return !PumpUntilBreak(m);
        }
        // Headless without the test clock there is no waiting, so frames pass as fast as they
        // decode.
        if (win32::IsHeadless()) return !PumpUntilBreak(m);
        for (;;) {
            if (PumpUntilBreak(m)) return false;
            const double left = seconds - Now(audio);
            if (left <= 0.0) return true;
            // Sleeps in steps of 1 to 10 ms: with 200 ms left it sleeps 10, then pumps messages
            // again, so the break key is noticed soon.
            SDL_Delay(static_cast<Uint32>(std::clamp(left * 1000.0, 1.0, 10.0)));
        }
    }
};

} // namespace

MCIERROR MciOpenMovie(const char* path, MCIDEVICEID* device) {
    if (device) *device = 0;
    if (!path || !device) return MCIERR_FILE_NOT_FOUND;
    MCIERROR error = MMSYSERR_NOERROR;
    std::string resolved = win32::ResolvePath(path);
    auto decoder = OpenDecoder(resolved, &error);
    if (!decoder) return error;
    auto movie = std::make_unique<MovieDevice>();
    movie->path = resolved;
    movie->decoder = std::move(decoder);
    movie->destWidth = movie->decoder->video->width;
    movie->destHeight = movie->decoder->video->height;
    Devices& d = GetDevices();
    std::lock_guard<std::mutex> hold(d.lock);
    MCIDEVICEID id = d.next++;
    // Id 0 is skipped when the counter wraps, because a failed open reports 0.
    if (d.next == 0) d.next = 1;
    d.open[id] = std::move(movie);
    *device = id;
    return MMSYSERR_NOERROR;
}

MCIERROR MciSetMovieWindow(MCIDEVICEID device, win32::HWND window) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    m->window = window;
    return MMSYSERR_NOERROR;
}

MCIERROR MciSetBreakKey(MCIDEVICEID device, int virtualKey, win32::HWND window) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    m->breakKey = virtualKey;
    m->breakWindow = window;
    return MMSYSERR_NOERROR;
}

MCIERROR MciCanStretch(MCIDEVICEID device, BOOL* canStretch) {
    if (!Find(device)) return MCIERR_INVALID_DEVICE_ID;
    // The answer is fixed because MciPlayWait scales the pictures to the destination size.
    if (canStretch) *canStretch = 1;
    return MMSYSERR_NOERROR;
}

MCIERROR MciPutDestination(MCIDEVICEID device, int left, int top, int right, int bottom) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    // Both edges belong to the rectangle: left 0 and right 639 make a width of 640.
    const int width = right - left + 1, height = bottom - top + 1;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return MCIERR_OUTOFRANGE;
    m->destWidth = width;
    m->destHeight = height;
    return MMSYSERR_NOERROR;
}

MCIERROR MciSeekToStart(MCIDEVICEID device) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    Decoder& d = *m->decoder;
    // Stream -1 makes the time count in FFmpeg's own time base, and the backward flag picks a key
    // frame at or before it.
    av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BACKWARD);
    // Flushing drops frames of the old position and ends the drained state that a full playback
    // leaves, in which a decoder takes no more packets.
    avcodec_flush_buffers(d.video);
    if (d.audio) avcodec_flush_buffers(d.audio);
    return MMSYSERR_NOERROR;
}

MCIERROR MciSetAudioVolume(MCIDEVICEID device, int channel, DWORD volume) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    if (volume > 1000) return MCIERR_OUTOFRANGE;
    // The channel is a bit mask: both bits set both sides, and a value with neither changes
    // nothing but still succeeds.
    if (channel & kMovieAudioLeft) m->volume[0] = volume;
    if (channel & kMovieAudioRight) m->volume[1] = volume;
    return MMSYSERR_NOERROR;
}

MCIERROR MciPlayWait(MCIDEVICEID device) {
    MovieDevice* m = Find(device);
    if (!m) return MCIERR_INVALID_DEVICE_ID;
    Decoder& d = *m->decoder;
    MoviePlayReport report;
    report.volumeLeft = m->volume[0];
    report.volumeRight = m->volume[1];
    report.width = m->destWidth;
    report.height = m->destHeight;

    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AudioOut audio;
    audio.Open(d.audio);
    // Made after the sound is opened, so the time that takes does not count as playing time.
    PlayClock clock;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(m->destWidth) * m->destHeight * 3);
    const AVRational videoBase = d.format->streams[d.videoStream]->time_base;
    bool broken = false, ended = false;

    // Empties a decoder of its ready frames. Sound is queued at once while pictures wait for their
    // time, so the pictures set the pace at which the file is read.
    auto showFrames = [&](AVCodecContext* codec) {
        while (!broken && avcodec_receive_frame(codec, frame) == 0) {
            if (codec == d.audio) {
                audio.Queue(frame, m->volume);
                continue;
            }
            std::int64_t pts = frame->best_effort_timestamp;
            // A timestamp of 180000 in a time base of 1/90000 is due at 2.0 seconds. A missing,
            // negative or non-finite time becomes 0, which is due at once.
            double at = pts == AV_NOPTS_VALUE ? 0.0 : pts * av_q2d(videoBase);
            if (at < 0.0 || !std::isfinite(at)) at = 0.0;
            if (!clock.WaitUntil(at, *m, audio)) {
                broken = true;
                break;
            }
            // The scaler is reused until the frame's size or format changes. A picture that gets
            // no scaler is skipped and not counted.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), m->destWidth,
                                          m->destHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            if (!scaler) continue;
            std::uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
            int pitches[4] = {m->destWidth * 3, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
            ddraw::PresentRgbPicture(rgb.data(), m->destWidth, m->destHeight, m->window);
            ++report.framesShown;
        }
    };

    while (packet && frame && !broken && !ended) {
        int rc = av_read_frame(d.format, packet);
        if (rc < 0) {
            ended = true;
            break;
        }
        AVCodecContext* codec = packet->stream_index == d.videoStream   ? d.video
                                : packet->stream_index == d.audioStream ? d.audio
                                                                        : nullptr;
        // showFrames takes out what is ready after each packet, which makes room in the decoder
        // for the next one.
        if (codec && avcodec_send_packet(codec, packet) == 0) showFrames(codec);
        av_packet_unref(packet);
    }
    if (!broken && packet && frame) {
        // Frames still inside the decoders.
        avcodec_send_packet(d.video, nullptr);
        // The null packet marks the end of input, after which the decoder gives out the pictures
        // it held back for reordering.
        showFrames(d.video);
        if (d.audio) {
            avcodec_send_packet(d.audio, nullptr);
            showFrames(d.audio);
        }
    }
    // The sound plays out unless the movie was broken off.
    while (!broken && audio.device && SDL_GetQueuedAudioSize(audio.device) > 0) {
        // Messages are still pumped here, so the break key can also cut off the remaining sound.
        if (PumpUntilBreak(*m)) broken = true;
        SDL_Delay(5);
    }
    report.broken = broken;
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    Devices& all = GetDevices();
    std::lock_guard<std::mutex> hold(all.lock);
    // A broken playback is recorded too. Sound still queued then is dropped when audio is
    // destroyed on return.
    all.last = report;
    return MMSYSERR_NOERROR;
}

MCIERROR MciCloseMovie(MCIDEVICEID device) {
    Devices& d = GetDevices();
    std::lock_guard<std::mutex> hold(d.lock);
    return d.open.erase(device) ? MMSYSERR_NOERROR : MCIERR_INVALID_DEVICE_ID;
}

MoviePlayReport LastMoviePlay() {
    Devices& d = GetDevices();
    std::lock_guard<std::mutex> hold(d.lock);
    return d.last;
}

int OpenMovieCount() {
    Devices& d = GetDevices();
    std::lock_guard<std::mutex> hold(d.lock);
    return static_cast<int>(d.open.size());
}

// Opens a decoder of its own, so an open movie keeps its position. Frames are counted by decoding
// the whole file, so the time taken grows with its length.
bool ProbeMovie(const char* path, MovieInfo* info) {
    if (!path || !info) return false;
    MCIERROR error = MMSYSERR_NOERROR;
    auto d = OpenDecoder(win32::ResolvePath(path), &error);
    if (!d) return false;
    *info = MovieInfo{};
    info->width = d->video->width;
    info->height = d->video->height;
    info->hasAudio = d->audio != nullptr;
    AVRational rate = d->format->streams[d->videoStream]->avg_frame_rate;
    // Whole frames per second, rounded down: 30000/1001 gives 29. A zero denominator, meaning an
    // unknown rate, gives 0.
    info->frameRate = rate.den ? rate.num / rate.den : 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = packet && frame;
    while (ok && av_read_frame(d->format, packet) >= 0) {
        if (packet->stream_index == d->videoStream && avcodec_send_packet(d->video, packet) == 0) {
            while (avcodec_receive_frame(d->video, frame) == 0) ++info->frames;
        }
        av_packet_unref(packet);
    }
    if (ok) {
        // Without this drain, pictures still held in the decoder would be missing from the count.
        avcodec_send_packet(d->video, nullptr);
        while (avcodec_receive_frame(d->video, frame) == 0) ++info->frames;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return ok;
}

} // namespace port::winmm
