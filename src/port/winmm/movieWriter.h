// Writing a movie file: an AVI file of motion-JPEG pictures and 16-bit stereo PCM sound,
// made frame by frame from the caller's pictures and samples. The sample data uses it for
// the intro movie; the output is the same for the same input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace port::winmm {

struct MovieSpec {
    int width = 640;
    int height = 480;
    int frameRate = 15;
    int frames = 75;
    int sampleRate = 22050;
};

// Fills one picture: width x height x 3 bytes (RGB, rows packed).
using MoviePictureFn = std::function<void(int frame, std::uint8_t* rgb)>;
// Fills count stereo sample pairs starting at sample index first.
using MovieSoundFn = std::function<void(std::int64_t first, int count, std::int16_t* stereo)>;

// Writes the movie to path through a temporary file next to it, renamed when complete.
bool WriteMovie(const std::string& path, const MovieSpec& spec, const MoviePictureFn& picture,
                const MovieSoundFn& sound, std::string* error);

} // namespace port::winmm
