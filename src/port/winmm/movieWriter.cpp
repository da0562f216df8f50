/*
 * Turns caller-supplied pictures and samples into an AVI file through FFmpeg. WriteMovie checks
 * the spec, lets Encode fill the atomic writer's temporary by name, and commits only when Encode
 * succeeded. Encode sets up the container and both encoders, then alternates one picture with one
 * frame's worth of sound, each passing through Drain to the muxer. The order matters: encoders
 * open before their parameters go to the streams, the header precedes the packets, and both
 * encoders are flushed before the trailer.
 */
#include "port/winmm/movieWriter.h"

#include "port/win32/atomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace port::winmm {
namespace {

// Owns the FFmpeg objects of one encode, so Encode can return at any step without its own cleanup.
// The two streams belong to the format context and are freed with it.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;

    // The FFmpeg free calls accept null, so a half-built Encoder is fine here. The file is closed
    // before the format context goes, because the pointer to it lives in that context.
    ~Encoder() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        if (format) {
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Returns false so that a caller can report and leave in one statement; a null error drops the
// text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Sends a frame (null: the end) and writes every packet the encoder gives back.
bool Drain(Encoder& e, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
        int rc = avcodec_receive_packet(codec, e.packet);
        // EAGAIN means the encoder wants another frame, EOF that the flush after a null frame is
        // complete. Both are the normal end; since the output is emptied here each time, the next
        // send finds room.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // The muxer may choose another stream time base when the header is written, so encoder
        // timestamps are converted: 30 in units of 1/15 s is 2 s, or 2000 in units of 1/1000 s.
        av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
        e.packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so one packet serves
        // the whole movie.
        if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
    }
}

bool Encode(const std::string& temp, const MovieSpec& spec, const MoviePictureFn& picture,
            const MovieSoundFn& sound, std::string* error) {
    // This setting is process-wide and stays in force after the encode.
    av_log_set_level(AV_LOG_QUIET);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "avi", temp.c_str()) < 0 || !e.format)
        return Fail(error, "no movie container");
    // Together with the other bit-exact flags, this keeps volatile data such as library version
    // text out of the file, so equal input gives equal output.
    e.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!mjpeg || !pcm) return Fail(error, "no movie encoders");
    e.video = avcodec_alloc_context3(mjpeg);
    e.audio = avcodec_alloc_context3(pcm);
    if (!e.video || !e.audio) return Fail(error, "out of memory");
    e.video->width = spec.width;
    e.video->height = spec.height;
    // One tick is one frame, so a picture's timestamp is simply its frame number.
    e.video->time_base = AVRational{1, spec.frameRate};
    e.video->framerate = AVRational{spec.frameRate, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // QSCALE makes the encoder hold the constant quality set in global_quality (quantizer 3, in
    // lambda units) instead of aiming at a bit rate.
    e.video->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
    e.video->global_quality = FF_QP2LAMBDA * 3;
    e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    e.audio->sample_rate = spec.sampleRate;
    e.audio->time_base = AVRational{1, spec.sampleRate};
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&e.audio->ch_layout, &stereo);
    e.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    // Has to be decided before the encoders open, since that is when they place their headers.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) {
        e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(e.video, mjpeg, nullptr) < 0 || avcodec_open2(e.audio, pcm, nullptr) < 0)
        return Fail(error, "cannot open the movie encoders");
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.audioStream = avformat_new_stream(e.format, nullptr);
    if (!e.videoStream || !e.audioStream) return Fail(error, "out of memory");
    avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
    avcodec_parameters_from_context(e.audioStream->codecpar, e.audio);
    e.videoStream->time_base = e.video->time_base;
    e.audioStream->time_base = e.audio->time_base;
    if (avio_open(&e.format->pb, temp.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write " + temp);
    e.fileOpen = true;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "bitexact", 0);
    int rc = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (rc < 0) return Fail(error, "cannot write the movie header");

    e.picture = av_frame_alloc();
    e.sound = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.picture || !e.sound || !e.packet) return Fail(error, "out of memory");
    e.picture->format = e.video->pix_fmt;
    e.picture->width = spec.width;
    e.picture->height = spec.height;
    if (av_frame_get_buffer(e.picture, 0) < 0) return Fail(error, "out of memory");
    e.scaler =
        sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                       e.video->pix_fmt, SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!e.scaler) return Fail(error, "no picture converter");
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(spec.width) * spec.height * 3);
    // Sound per picture in stereo pairs: 22050 / 15 = 1470 pairs, hence 2940 values in the buffer.
    const int samplesPerFrame = spec.sampleRate / spec.frameRate;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(samplesPerFrame) * 2);

    for (int f = 0; f < spec.frames; ++f) {
        // Cleared each time, so whatever the callback leaves unwritten is black and not the
        // previous picture.
        std::fill(rgb.begin(), rgb.end(), 0);
        picture(f, rgb.data());
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame its own copy in that case.
        if (av_frame_make_writable(e.picture) < 0) return Fail(error, "out of memory");
        const std::uint8_t* planes[1] = {rgb.data()};
        const int pitches[1] = {spec.width * 3};
        sws_scale(e.scaler, planes, pitches, 0, spec.height, e.picture->data, e.picture->linesize);
        e.picture->pts = f;
        if (!Drain(e, e.video, e.videoStream, e.picture))
            return Fail(error, "cannot encode a picture");

        std::fill(samples.begin(), samples.end(), 0);
        sound(static_cast<std::int64_t>(f) * samplesPerFrame, samplesPerFrame, samples.data());
        // Unref drops the old buffer and resets the fields too, so format, rate, layout and count
        // are set again for each frame.
        av_frame_unref(e.sound);
        e.sound->format = AV_SAMPLE_FMT_S16;
        e.sound->sample_rate = spec.sampleRate;
        av_channel_layout_copy(&e.sound->ch_layout, &stereo);
        e.sound->nb_samples = samplesPerFrame;
        if (av_frame_get_buffer(e.sound, 0) < 0) return Fail(error, "out of memory");
        std::copy(samples.begin(), samples.end(),
                  reinterpret_cast<std::int16_t*>(e.sound->data[0]));
        // Sound timestamps count sample pairs: at the default rates frame 15 starts at 15 * 1470 =
        // 22050, one second in.
        e.sound->pts = static_cast<std::int64_t>(f) * samplesPerFrame;
        if (!Drain(e, e.audio, e.audioStream, e.sound))
            return Fail(error, "cannot encode the sound");
    }
    if (!Drain(e, e.video, e.videoStream, nullptr) || !Drain(e, e.audio, e.audioStream, nullptr))
        return Fail(error, "cannot finish the movie");
    if (av_write_trailer(e.format) < 0) return Fail(error, "cannot finish the movie");
    // Closed here and not left to the destructor, because closing writes out buffered bytes and
    // its result is the last chance to notice a failed write.
    if (avio_closep(&e.format->pb) < 0) return Fail(error, "cannot write " + temp);
    e.fileOpen = false;
    return true;
}

} // namespace

bool WriteMovie(const std::string& path, const MovieSpec& spec, const MoviePictureFn& picture,
                const MovieSoundFn& sound, std::string* error) {
    // Width and height must be even because the encoded 4:2:0 format halves the colour planes in
    // both directions.
    if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 || spec.height % 2 ||
        spec.frameRate <= 0 || spec.frames <= 0 || spec.sampleRate <= 0)
        return Fail(error, "bad movie size");
    // The encoder writes the atomic writer's temporary by its name; the commit syncs and
    // renames it (an abandoned writer removes it).
    win32::AtomicFileWriter writer(path);
    if (!writer.File()) return writer.Commit(error);
    if (!Encode(writer.TemporaryPath(), spec, picture, sound, error)) return false;
    return writer.Commit(error);
}

} // namespace port::winmm
