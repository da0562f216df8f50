// The SDL audio output of the mixer. Headless runs and the "no device" mode open none.
#include "port/dsound/mixer.h"

#include <SDL.h>

namespace port::dsound {
namespace {

void FillFromMixer(void* userData, Uint8* stream, int length) {
    auto* mixer = static_cast<Mixer*>(userData);
    std::lock_guard<std::mutex> hold(mixer->lock);
    DWORD channels = mixer->output.channels ? mixer->output.channels : 2;
    DWORD frames = static_cast<DWORD>(length) / (2 * channels);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    MixLocked(*mixer, samples, frames);
    RecordMixedLocked(*mixer, samples, static_cast<size_t>(frames) * channels);
}

} // namespace

bool OpenOutput(Mixer& mixer) {
    CloseOutput(mixer);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        want.freq = static_cast<int>(mixer.output.samplesPerSec);
        want.channels = static_cast<Uint8>(mixer.output.channels);
    }
    want.format = AUDIO_S16SYS;
    want.samples = 512;
    want.callback = FillFromMixer;
    want.userdata = &mixer;
    // SDL converts our rate and channels to whatever the device takes.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        mixer.device = device;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void CloseOutput(Mixer& mixer) {
    SDL_AudioDeviceID device;
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        device = mixer.device;
        mixer.device = 0;
    }
    // Closing waits for the callback, which takes the mixer lock: never close under it.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

} // namespace port::dsound
