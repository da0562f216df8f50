// What the player sees and hears of the cycle: flames and engine voices by engine state,
// coats, the per-frame model placement with the shadow, and the replay record of the cycle.
#include "match/matchHud.h"
#include "match/particlePool.h"
#include "match/rider.h"
#include "match/rocket.h"
#include "match/rocketModels.h"
#include "platform/core/floatMath.h"
#include "platform/core/settings.h"
#include "platform/input/forceFeedback.h"
#include "platform/sound/rAudio.h"
#include "world/frameLoop.h"
#include "world/frontServices.h"
#include "world/modelHandle.h"
#include "world/replayRecorder.h"
#include "world/smoke.h"
#include "world/vecOps.h"

#include <bit>
#include <cstdio>
#include <cstring>

// Turns engine state, coat and pose into flames, voices, spray, shadow and replay words. ApplyCoat
// starts or extends a coat and UpdateCoat counts it down; both call UpdateFlameModels so that the
// flame kind follows the coat. UpdateEngineEffects compares engineState with previousEngineState,
// so flames and jolts react once per change, and it starts a voice whenever its handle is null,
// which is why coat changes only stop voices. RecordFrame and PlayBackRocketFrame share one word
// layout and must change together.
const char* const kCoatNames[kCoatKindCount] = {
    "",           "Coolant!",   "Cable Repellent!", "Stealth-coat!",
    "Aero-coat!", "Acid Bath!", "Red Booster!",     "Blue Booster!",
};

const int32_t kCoatDurations[kCoatKindCount] = {0, 180, 3600, 3600, 3600, 180, 7200, 7200};

namespace {

// A quarter spread over the 180 ticks of coolant and acid bath. UpdateCoat decrements before it
// tests, so a fresh 180 applies the rate 179 times, about 0.2486 in total.
constexpr float kCoatRate = 0.25f / 180.0f;
constexpr int32_t kEngineSoundBase = 17;
constexpr int32_t kWindSound = 20;
constexpr float kShadowHeight = 0.02f;

// Takes the bits as they are, without numeric conversion: 0x3F800000 becomes 1.0.
float WordFloat(uint32_t word) {
    return std::bit_cast<float>(word);
}

// Takes the pointer by reference to null it, because a null handle is what lets
// UpdateEngineEffects start a new voice.
void StopVoice(Voice*& voice) {
    if (voice) voice->Stop();
    voice = nullptr;
}

// A null voice, or a sound without the pitch control flag, is left alone, so callers may pass
// their handle unchecked.
void SetVoicePitch(Voice* voice, float pitch) {
    if (voice && voice->resource && (voice->resource->flags & kSoundPitchControl)) {
        voice->pitch = pitch;
    }
}

// Places a shadow at the ground below (x, y), scaled in the ground plane and turned by the
// heading.
void PlaceShadow(ModelInstance* shadow, const Vec3& at, float scale, float heading) {
    PlaceModelByAngles(shadow, MakeVec3(at.x, at.y, kShadowHeight), MakeVec3(0.0f, 0.0f, heading),
                       MakeVec3(scale, scale, 1.0f));
}

// The shadow's scale at a height: 1 on the ground, changing linearly up to 2.8, where it
// has changed by change and stays.
float ShadowScale(float height, float change) {
    // With a change of -0.25, height 1.4 gives 1 - 0.25 * 1.4 / 2.8 = 0.875, and 2.8 or more gives
    // 0.75. Heights below zero count as on the ground.
    if (height >= 2.8f) return 1.0f + change;
    if (height > 0.0f) return 1.0f + change * height / 2.8f;
    return 1.0f;
}

// Heading of a forward axis in degrees about z (0 along +y).
float HeadingOf(const Vec3& forward) {
    // A forward axis of (-1, 0) gives 90 degrees, so headings grow counterclockwise seen from
    // above.
    return Atan2Degrees(-forward.x, forward.y);
}

} // namespace

// The countdown stands still while the engine is off, so a coat keeps its remaining ticks.
void Rocket::UpdateCoat() {
    if (coat == kCoatNone || engineState == kEngineOff) return;
    --coatTicksLeft;
    if (coatTicksLeft > 0) {
        if (gTickCount % 4 == 0 && coatSprayPool) {
            coatSprayPool->EmitSpray(this, position, velocity, 4);
        }
        if (coat == kCoatCoolant) {
            // The coolant passes the rate negated, to the rider as well. Acid bath charges only
            // the cycle here, since ApplyCoat took the rider's 0.25 at once.
            AddDamageAllZones(-kCoatRate);
            if (rider) rider->Damage(-kCoatRate);
        } else if (coat == kCoatAcidBath) {
            AddDamageAllZones(kCoatRate);
        }
        return;
    }
    // The coat must be cleared before UpdateFlameModels, which picks the flame kind from it. The
    // stopped voices come back through UpdateEngineEffects under the rules for no coat, so an
    // engine silenced by stealth is heard again.
    coat = kCoatNone;
    coatTicksLeft = 0;
    UpdateFlameModels();
    StopVoice(engineVoice);
    StopVoice(windVoice);
}

// The first half runs only when the engine state has changed, the voice half on every call.
void Rocket::UpdateEngineEffects() {
    if (engineState != previousEngineState) {
        const bool wasRunning = previousEngineState != kEngineOff;
        const bool running = engineState != kEngineOff;
        // Flames join or leave the body only when the engine goes between off and running; changes
        // among idle, cruise and full thrust just alter their length. Each step is also recorded,
        // so the replay shows the same parts.
        if (!wasRunning && running) {
            for (ModelInstance* flame : flameModels) {
                if (!flame || !bodyModel) continue;
                bodyModel->AttachChild(flame);
                RecordPartAttached(bodyModel, flame);
            }
        } else if (wasRunning && !running) {
            for (ModelInstance* flame : flameModels) {
                if (!flame || !bodyModel) continue;
                bodyModel->DetachChild(flame);
                RecordPartDetached(bodyModel, flame);
            }
        }
        switch (engineState) {
        case kEngineOff:
            flameLength = 0.0f;
            break;
        case kEngineIdle:
            flameLength = 0.1f;
            if (HasLocalFeedback()) PlayIdleJolt();
            break;
        case kEngineCruise:
            flameLength = 0.5f;
            break;
        case kEngineFullThrust:
            flameLength = 1.0f;
            if (HasLocalFeedback()) PlayThrustJolt();
            // Only a step up from idle or cruise surges; going straight from off to full thrust
            // does not.
            if ((previousEngineState == kEngineIdle || previousEngineState == kEngineCruise) &&
                rider) {
                thrustSurge = 120;
                if (coat == kCoatRedBooster) rider->RequestBoostAnimation();
            }
            break;
        }
    }

    const int32_t engineSound = kEngineSoundBase + kCycleTypeTable[cycleType].soundSet;
    if (engineState == kEngineOff) {
        StopVoice(engineVoice);
        // Other cycles sound at a fixed pitch of 1, and only when extra sounds are on. Stealth
        // blocks the start, while ApplyCoat has already stopped a voice that was playing.
        StopVoice(windVoice);
    } else if (!IsLocalPlayer()) {
        if (!engineVoice && coat != kCoatStealth && gExtraSounds) {
            engineVoice =
                StartPausableSound(PickSoundVariant(GetSoundEntry(engineSound)), this, 1.0f, 1.0f);
        }
    } else {
        // Speed over 30. The surge is decremented before use and rests at -1: at speed 30 a fresh
        // surge of 120 gives 119 * 0.008 + 1.08333 + 0.91667 = 2.952, and a spent one 1.992.
        const float s = Vec3Length(velocity) * 0.033333335f;
        if (thrustSurge > -1) --thrustSurge;
        float pitch = static_cast<float>(thrustSurge) * 0.008f + s * 1.08333f + 0.91667f;
        if (coat == kCoatBlueBooster) pitch *= 1.4f;
        if (!engineVoice) {
            if (coat != kCoatStealth) {
                engineVoice = StartPausableSound(PickSoundVariant(GetSoundEntry(engineSound)), this,
                                                 1.0f, pitch);
            }
        } else {
            SetVoicePitch(engineVoice, pitch);
        }
        // The wind pitch runs from 0.875 at rest to 1.25 at speed 30. The extra sounds setting is
        // asked only when the voice starts.
        if (gPerformanceRating > 15) {
            const float windPitch = s * 0.375f + 0.875f;
            if (!windVoice) {
                if (gExtraSounds) {
                    windVoice = StartPausableSound(PickSoundVariant(GetSoundEntry(kWindSound)),
                                                   this, 1.0f, windPitch);
                }
            } else {
                SetVoicePitch(windVoice, windPitch);
            }
        }
    }
    // Stored last, because the flame and surge decisions above need the old state.
    previousEngineState = engineState;
}

// Replaces the flames only when the coat calls for another kind. Going from coolant to stealth
// keeps kind 0 and touches nothing.
void Rocket::UpdateFlameModels() {
    const int32_t kind = coat == kCoatRedBooster ? 1 : coat == kCoatBlueBooster ? 2 : 0;
    if (kind == flameKind) return;
    flameKind = kind;
    // Flames hang on the body only while the engine runs.
    const bool attached = engineState != kEngineOff && bodyModel;
    const CycleTypeRecord& type = kCycleTypeTable[cycleType];
    for (int32_t i = 0; i < kMaxExhausts; ++i) {
        ModelInstance*& flame = flameModels[i];
        if (flame) {
            // The flame leaves the body before it is retired, so the body does not keep a retired
            // child. The slot is then nulled, since the other loops skip null flames.
            if (attached) {
                bodyModel->DetachChild(flame);
                RecordPartDetached(bodyModel, flame);
            }
            RetireRecorded(flame);
            flame = nullptr;
        }
        // Slots beyond the type's exhausts are emptied above but not refilled.
        if (i >= type.exhaustCount) continue;
        flame = CreateModelInstance(gModelScene, kModelFlame + kind, type.flameSize);
        if (!flame) continue;
        flame->SetPosition(type.exhausts[i][0], type.exhausts[i][1], type.exhausts[i][2]);
        if (attached) {
            bodyModel->AttachChild(flame);
            RecordPartAttached(bodyModel, flame);
        }
    }
}

// Kind 0 and kinds outside the tables are ignored. The same coat adds its time, so cable repellent
// with 100 ticks left goes to 3700; a different coat replaces the old one and its remaining time
// is lost.
void Rocket::ApplyCoat(int32_t newCoat) {
    if (newCoat <= kCoatNone || newCoat >= kCoatKindCount) return;
    if (newCoat == coat) {
        coatTicksLeft += kCoatDurations[newCoat];
    } else {
        coat = static_cast<CoatKind>(newCoat);
        coatTicksLeft = kCoatDurations[newCoat];
        if (coatSprayPool) coatSprayPool->coat = newCoat;
        UpdateFlameModels();
        // Stealth silences the engine but leaves the wind. Blue booster keeps a running engine
        // voice, whose pitch UpdateEngineEffects then raises. The other coats stop both, and the
        // next update may start them afresh.
        if (newCoat == kCoatStealth) {
            StopVoice(engineVoice);
        } else if (newCoat == kCoatBlueBooster) {
            StopVoice(windVoice);
        } else {
            StopVoice(engineVoice);
            StopVoice(windVoice);
        }
    }
    if (rider) {
        if (IsLocalPlayer()) ShowPickupMessage(kCoatNames[newCoat]);
        // Sound and damage come before FallOff, so they reach the rider whatever FallOff does to
        // the rider field.
        if (newCoat == kCoatAcidBath) {
            rider->PlaySound(32);
            rider->Damage(0.25f);
            rider->FallOff(1, nullptr);
        } else {
            rider->PlaySound(45);
        }
    }
    nextBoostTick = gTickCount;
}

void Rocket::RecordFrame() {
    // Runs before the recorder test, so smoke goes on when nothing is recorded.
    if (smokeEmitter) smokeEmitter->Update();
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder || !recorder->RecordsThisTick()) return;
    // After the tag come ten fixed words: body, four of orientation (w first), three of position,
    // shadow and flame length. The flame count and the flame handles follow.
    recorder->WriteWord(kRocketFrameRecord);
    recorder->WriteWord(ModelInstanceHandle(bodyModel));
    recorder->WriteFloat(orientation.w);
    recorder->WriteFloat(orientation.x);
    recorder->WriteFloat(orientation.y);
    recorder->WriteFloat(orientation.z);
    recorder->WriteVector(position);
    recorder->WriteWord(ModelInstanceHandle(shadowModel));
    recorder->WriteFloat(flameLength);
    // The count comes from the type table, not from the live flames. A null flame still takes its
    // word, so count and words agree.
    const int32_t count = kCycleTypeTable[cycleType].exhaustCount;
    recorder->WriteWord(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) recorder->WriteWord(ModelInstanceHandle(flameModels[i]));
}

void Rocket::PlaceModel() {
    // Comes first, so that the pose below goes to the body model that is shown afterwards.
    if (bodyState != shownBodyState) ShowDamagedBody();

    PlaceModelByPose(bodyModel, position, orientation, rotation);
    PlaceShadow(shadowModel, position, ShadowScale(position.z, -0.25f), HeadingOf(rotation.Row(1)));

    if (engineState != kEngineOff) {
        const int32_t size = kCycleTypeTable[cycleType].flameSize;
        for (ModelInstance* flame : flameModels) {
            if (!flame) continue;
            if (port::rwl::RwlClump* clump = flame->ChooseDetailClump()) {
                SetFlameLength(clump, flameLength, size);
            }
        }
    }

    if (dustPool && dustPool->liveCount > 0) dustPool->PlaceModels();
    if (coatSprayPool && coatSprayPool->liveCount > 0) coatSprayPool->PlaceModels();

    PlaceLauncherHooks();
}

// Expects the tag word to be consumed already. The flame words are read before any model is
// resolved, so a handle that resolves to nothing does not leave the stream in mid-record.
void PlayBackRocketFrame() {
    ReplayRecorder* recorder = gReplayRecorder;
    if (!recorder) return;
    uint32_t words[10];
    for (uint32_t& word : words) word = recorder->ReadWord();
    const uint32_t count = recorder->ReadWord();
    // A garbled record (from a replay file) may name more flames than a cycle has: the
    // record is not played and its flame words are left for the next tag to refuse.
    if (count > static_cast<uint32_t>(kMaxExhausts)) {
        std::fprintf(stderr, "Replay: cycle record with %u flames is refused.\n", count);
        return;
    }
    uint32_t flames[kMaxExhausts] = {};
    for (uint32_t i = 0; i < count; ++i) flames[i] = recorder->ReadWord();

    ModelInstance* body = ResolveModelInstanceHandle(words[0]);
    Quat orientation{WordFloat(words[1]), WordFloat(words[2]), WordFloat(words[3]),
                     WordFloat(words[4])};
    Vec3 position = MakeVec3(WordFloat(words[5]), WordFloat(words[6]), WordFloat(words[7]));
    Mat3 rotation;
    rotation.SetFromQuat(orientation);
    PlaceModelByPose(body, position, orientation, rotation);
    // Played back, the shadow grows with height where the live one shrinks.
    PlaceShadow(ResolveModelInstanceHandle(words[8]), position, ShadowScale(position.z, 0.25f),
                HeadingOf(rotation.Row(1)));

    const float length = WordFloat(words[9]);
    // The record holds no cycle type, so the body's variant stands in for it. Without a body, or
    // with a variant outside the table, type 0 supplies the flame size.
    int32_t type = body ? body->variant : 0;
    if (type < 0 || type >= kCycleTypeCount) type = 0;
    const int32_t size = kCycleTypeTable[type].flameSize;
    for (uint32_t i = 0; i < count; ++i) {
        ModelInstance* flame = ResolveModelInstanceHandle(flames[i]);
        if (!flame) continue;
        if (port::rwl::RwlClump* clump = flame->UpdateDetail()) SetFlameLength(clump, length, size);
    }
}
