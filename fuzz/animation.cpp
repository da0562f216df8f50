// The animation readers: a binary script, a text script, or a script archive searched by
// stem, each then played by a mixer (plain and synchronised advances, seeks, blends). Input:
// one byte (the form, and the rate forced or left to the script), two bytes of the speed
// value the synchronised advance uses, then the file's bytes.
#include "fuzzSupport.h"
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/asAction.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void Play(AnimationScript* script, float speedValue) {
    if (script->frameCount <= 0) return;
    AnimationMixer mixer(2);
    if (!mixer.Add(script, 1.0f)) return;
    for (int i = 0; i < 8; ++i) {
        mixer.Advance(1.0f / 30.0f, speedValue, i & 1);
        mixer.Blend();
    }
    mixer.SeekToFrame(script, script->frameCount / 2);
    mixer.GetFrame(script);
    mixer.SetSpeed(script, -speedValue);
    mixer.Advance(1.0f / 30.0f, speedValue, 1);
    mixer.Blend();
    // The same script looping from its start.
    script->loopTime = script->startTime;
    mixer.Clear();
    mixer.Add(script, 0.5f);
    for (int i = 0; i < 8; ++i) {
        mixer.Advance(0.25f, speedValue, i & 1);
        mixer.Blend();
    }
}

// A read-only file over a copy of the bytes (kept in *copy while the file is open).
std::FILE* MemoryFile(const uint8_t* data, size_t size, std::unique_ptr<uint8_t[]>* copy) {
    if (size == 0) return nullptr;
    copy->reset(new uint8_t[size]);
    std::memcpy(copy->get(), data, size);
    return fmemopen(copy->get(), size, "rb");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::HeadlessProcess();
    InitAnimationLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InputBytes in{data, size};
    uint8_t form = 0;
    uint16_t speedBits = 0;
    if (!in.Byte(&form) || !in.U16(&speedBits)) return 0;
    const float speedValue = static_cast<float>(static_cast<int16_t>(speedBits)) / 16.0f;
    const float forcedRate = (form & 4) ? 0.0f : 30.0f;
    FreeScriptLabels();
    CreateScriptLabels();
    switch (form & 3) {
    case 0: {
        AnimationScript script(in.data, in.size, "fuzz", forcedRate);
        Play(&script, speedValue);
        break;
    }
    case 1: {
        std::unique_ptr<uint8_t[]> copy;
        std::FILE* file = MemoryFile(in.data, in.size, &copy);
        if (!file) return 0;
        AnimationScript script(file, "fuzz", forcedRate);
        std::fclose(file);
        Play(&script, speedValue);
        break;
    }
    default: {
        std::unique_ptr<uint8_t[]> copy;
        std::FILE* file = MemoryFile(in.data, in.size, &copy);
        if (!file) return 0;
        gScriptArchive = file;
        for (const char* stem : {"STAND", "JOG", "RIDEM1", "A"}) FindArchiveEntry(file, stem);
        const int id = (form >> 3) % kAnimationCount;
        AnimationScript script(kAnimationNames[id].file, forcedRate);
        gScriptArchive = nullptr;
        std::fclose(file);
        Play(&script, speedValue);
        break;
    }
    }
    return 0;
}
