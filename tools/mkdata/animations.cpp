// Writes the riders' 117 keyframe scripts into "data/scripts" as binary ".bas" files and packed
// into "data/scripts/binary/scripts.bag", from short keyframe descriptions: per pose a rotation
// per joint of the rider skeleton and the pelvis's translation. Looping scripts are periodic,
// so their last pose runs on into the first; leans go monotonically from upright (first pose)
// to full lean (last pose), as they are scrubbed.
#include "animationData.h"

#include "platform/core/floatMath.h"
#include "port/byteOrder.h"
#include "port/win32/atomicFile.h"
#include "world/animationLibrary.h"
#include "world/animationSkeleton.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace mkdata {
namespace {

constexpr int kPartCount = kRiderPartCount;

// Joint angles in degrees: x pitches (forward swing of limbs), y rolls, z turns.
struct Joint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A pose is described as if the rider's body stood upright with its feet at the model's
// origin. Scripts played while the game pitches the body itself (lying and getting up: the
// body is turned by bodyPitch about its right axis) are written in that turned frame.
// Tumbling scripts are centred: the tumbling body's position is its middle.
struct Pose {
    std::array<Joint, kPartCount> joints{};
    float lift = 0.0f;      // pelvis height change
    float shift = 0.0f;     // pelvis sideways
    float forward = 0.0f;   // pelvis forwards
    float bodyPitch = 0.0f; // the body's own pitch the script is played in (degrees)
};

constexpr float kCentred = -1.0f; // the lift that puts the body's middle at the origin

using Frames = std::vector<Pose>;

struct Quat4 {
    float x, y, z, w;
};

Quat4 Mul(Quat4 a, Quat4 b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat4 Axis(float degrees, int axis) {
    float h = degrees * kPi / 360.0f;
    float s = std::sin(h);
    Quat4 q{0.0f, 0.0f, 0.0f, std::cos(h)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = s;
    return q;
}

Quat4 ToQuat(const Joint& j) {
    return Mul(Mul(Axis(j.z, 2), Axis(j.y, 1)), Axis(j.x, 0));
}

Pose Lerp(const Pose& a, const Pose& b, float f) {
    Pose p;
    for (int i = 0; i < kPartCount; ++i) {
        p.joints[i].x = a.joints[i].x + (b.joints[i].x - a.joints[i].x) * f;
        p.joints[i].y = a.joints[i].y + (b.joints[i].y - a.joints[i].y) * f;
        p.joints[i].z = a.joints[i].z + (b.joints[i].z - a.joints[i].z) * f;
    }
    p.lift = a.lift + (b.lift - a.lift) * f;
    p.shift = a.shift + (b.shift - a.shift) * f;
    p.forward = a.forward + (b.forward - a.forward) * f;
    p.bodyPitch = a.bodyPitch;
    return p;
}

// The frame's phase 0..1 (looping: never reaching 1, so the loop joins).
float Phase(int i, int n, bool loops) {
    return loops ? static_cast<float>(i) / static_cast<float>(n)
                 : (n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
}

Pose Stand() {
    Pose p;
    p.joints[kRiderUpperArmLeft].y = 8.0f;
    p.joints[kRiderUpperArmRight].y = -8.0f;
    p.joints[kRiderForearmLeft].x = 10.0f;
    p.joints[kRiderForearmRight].x = 10.0f;
    return p;
}

Pose LyingFace() {
    Pose p;
    p.joints[kRiderPelvis].x = -90.0f; // pitched forward: face down, head ahead
    p.forward = 0.95f;
    p.lift = -0.83f;
    p.bodyPitch = -90.0f; // as the game lays a rider face down
    p.joints[kRiderUpperArmLeft].x = 160.0f;
    p.joints[kRiderUpperArmRight].x = 160.0f;
    return p;
}

Pose LyingBack() {
    Pose p;
    p.joints[kRiderPelvis].x = 90.0f; // pitched back: face up, head behind
    p.forward = -0.95f;
    p.lift = -0.83f;
    p.bodyPitch = 90.0f;
    p.joints[kRiderUpperArmLeft].y = 40.0f;
    p.joints[kRiderUpperArmRight].y = -40.0f;
    return p;
}

// Seated on a cycle: thighs forward, shins down, hands forward to the bars; height 0 low-slung
// to 2 upright; lean -1..1 rolls with the cycle.
Pose Seated(int height, float lean, float forward) {
    Pose p;
    float torso = 40.0f - 15.0f * static_cast<float>(height) + forward;
    p.joints[kRiderPelvis].x = 0.0f;
    p.joints[kRiderPelvis].y = lean * 35.0f;
    p.shift = lean * 0.2f;
    p.lift = -0.5f + 0.1f * static_cast<float>(height);
    p.joints[kRiderWaist].x = torso;
    p.joints[kRiderHead].x = -torso * 0.6f;
    p.joints[kRiderThighLeft].x = 85.0f;
    p.joints[kRiderThighRight].x = 85.0f;
    p.joints[kRiderShinLeft].x = -90.0f;
    p.joints[kRiderShinRight].x = -90.0f;
    p.joints[kRiderUpperArmLeft].x = 70.0f + torso * 0.5f;
    p.joints[kRiderUpperArmRight].x = 70.0f + torso * 0.5f;
    p.joints[kRiderForearmLeft].x = 15.0f;
    p.joints[kRiderForearmRight].x = 15.0f;
    return p;
}

Frames Sampled(int n, bool loops, Pose (*at)(float, int), int variant) {
    Frames frames;
    for (int i = 0; i < n; ++i) frames.push_back(at(Phase(i, n, loops), variant));
    return frames;
}

Frames Blend(const Pose& a, const Pose& b, int n) {
    Frames frames;
    for (int i = 0; i < n; ++i) frames.push_back(Lerp(a, b, Phase(i, n, false)));
    return frames;
}

Pose Breathing(float t, int) {
    Pose p = Stand();
    p.joints[kRiderWaist].x = 2.0f * std::sin(2.0f * kPi * t);
    return p;
}

Pose Fidget(float t, int variant) {
    Pose p = Stand();
    float s = std::sin(kPi * t); // out and back
    switch (variant % 5) {
    case 0:
        p.joints[kRiderHead].z = 40.0f * s;
        break;
    case 1:
        p.joints[kRiderUpperArmRight].x = 120.0f * s;
        break;
    case 2:
        p.joints[kRiderWaist].x = 25.0f * s;
        break;
    case 3:
        p.joints[kRiderHead].x = 25.0f * s;
        p.joints[kRiderUpperArmLeft].y = 50.0f * s;
        break;
    default:
        p.joints[kRiderThighRight].x = 30.0f * s;
        break;
    }
    return p;
}

// Gait by variant: 0 limp, 1 hobble, 2 jog, 3 sprint (rising pace and swing).
Pose Gait(float t, int variant) {
    const float swing[4] = {15.0f, 22.0f, 35.0f, 50.0f};
    const float lean[4] = {5.0f, 8.0f, 10.0f, 18.0f};
    float a = swing[variant];
    float s = std::sin(2.0f * kPi * t);
    float c = std::cos(2.0f * kPi * t);
    Pose p = Stand();
    p.joints[kRiderWaist].x = lean[variant];
    p.joints[kRiderThighLeft].x = a * s * (variant == 0 ? 0.4f : 1.0f); // a limp drags the left leg
    p.joints[kRiderThighRight].x = -a * s;
    p.joints[kRiderShinLeft].x = -a * 0.8f * (0.5f - 0.5f * c);
    p.joints[kRiderShinRight].x = -a * 0.8f * (0.5f + 0.5f * c);
    p.joints[kRiderUpperArmLeft].x = -a * s;
    p.joints[kRiderUpperArmRight].x = a * s;
    p.joints[kRiderForearmLeft].x = 20.0f + a;
    p.joints[kRiderForearmRight].x = 20.0f + a;
    // A small bounce; bent knees lower the body a little.
    p.lift = 0.02f * std::fabs(s) * static_cast<float>(variant + 1) - 0.03f;
    return p;
}

Pose LyingFidget(float t, int variant) {
    Pose p = variant < 5 ? LyingFace() : LyingBack();
    float s = std::sin(kPi * t);
    switch (variant % 5) {
    case 0:
        p.joints[kRiderHead].z = 30.0f * s;
        break;
    case 1:
        p.joints[kRiderUpperArmLeft].y += 40.0f * s;
        break;
    case 2:
        p.joints[kRiderThighRight].x += 30.0f * s;
        break;
    case 3:
        p.joints[kRiderHead].x += 30.0f * s;
        break;
    default:
        p.joints[kRiderShinLeft].x = -60.0f * s;
        break;
    }
    return p;
}

Pose LyingBreath(float t, int variant) {
    Pose p = variant ? LyingBack() : LyingFace();
    p.joints[kRiderWaist].x = 1.5f * std::sin(2.0f * kPi * t);
    return p;
}

// Flailing limbs while tumbling; variant 1 is the limp "dead" version.
Pose Flail(float t, int variant) {
    float a = variant ? 12.0f : 70.0f;
    float s = std::sin(2.0f * kPi * t);
    float c = std::cos(2.0f * kPi * t);
    Pose p;
    p.lift = kCentred;
    p.joints[kRiderUpperArmLeft].x = 90.0f + a * s;
    p.joints[kRiderUpperArmRight].x = 90.0f - a * s;
    p.joints[kRiderUpperArmLeft].y = 30.0f + a * 0.5f * c;
    p.joints[kRiderUpperArmRight].y = -30.0f - a * 0.5f * c;
    p.joints[kRiderThighLeft].x = a * 0.6f * c;
    p.joints[kRiderThighRight].x = -a * 0.6f * c;
    p.joints[kRiderShinLeft].x = -40.0f;
    p.joints[kRiderShinRight].x = -40.0f;
    return p;
}

// Dragged on the back by the arms; variant 1 limp.
Pose Drag(float t, int variant) {
    Pose p;
    p.lift = kCentred;
    float a = variant ? 3.0f : 15.0f;
    p.joints[kRiderUpperArmLeft].x = -170.0f;
    p.joints[kRiderUpperArmRight].x = -170.0f;
    p.joints[kRiderThighLeft].x = a * std::sin(2.0f * kPi * t);
    p.joints[kRiderThighRight].x = -a * std::sin(2.0f * kPi * t);
    return p;
}

Pose JerkLoop(float t, int) {
    Pose p;
    p.lift = kCentred;
    float s = std::sin(2.0f * kPi * t);
    p.joints[kRiderWaist].x = 25.0f * s * s;
    p.joints[kRiderUpperArmLeft].x = -150.0f + 20.0f * s;
    p.joints[kRiderUpperArmRight].x = -150.0f - 20.0f * s;
    return p;
}

Pose Cheer(float t, int variant) {
    Pose p = Seated(1, 0.0f, 0.0f);
    float s = std::sin(kPi * t);
    float wave = std::sin(6.0f * kPi * t);
    switch (variant) {
    case 0:
        p.joints[kRiderUpperArmRight].x = 70.0f + 110.0f * s;
        break; // right fist up
    case 1:
        p.joints[kRiderUpperArmLeft].x = 70.0f + 110.0f * s;
        break;
    case 2:
        p.joints[kRiderUpperArmLeft].x = 70.0f + 110.0f * s;
        p.joints[kRiderUpperArmRight].x = 70.0f + 110.0f * s;
        break;
    case 3:
        p.joints[kRiderUpperArmRight].x = 70.0f + 110.0f * s;
        p.joints[kRiderUpperArmRight].y = -30.0f * wave * s;
        break;
    case 4:
        p.joints[kRiderWaist].x = 20.0f - 30.0f * s;
        p.joints[kRiderHead].x = -30.0f * s;
        break;
    default:
        p.joints[kRiderUpperArmLeft].x = 70.0f + 100.0f * s * (0.5f + 0.5f * wave);
        p.joints[kRiderUpperArmRight].x = 70.0f + 100.0f * s * (0.5f - 0.5f * wave);
        break;
    }
    return p;
}

// The binary script of frames at 30 per second; tweenable unless it is scrubbed.
std::vector<uint8_t> Encode(const Frames& frames, bool tweenable) {
    std::vector<uint8_t> out;
    auto u16 = [&](uint16_t v) { port::AppendLe16(out, v); };
    auto f32 = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        port::AppendLe32(out, bits);
    };
    u16(kPartCount);
    for (int i = 0; i < kPartCount; ++i) u16(static_cast<uint16_t>(i));
    out.push_back(1); // RATE
    f32(30.0f);
    if (tweenable) out.push_back(3);
    for (const Pose& pose : frames) {
        out.push_back(5); // POSE
        for (int i = 0; i < kPartCount; ++i) {
            out.push_back(0);
            u16(static_cast<uint16_t>(i));
            // The waist's bend is the whole torso's: half at the waist, half at the chest.
            Joint joint = pose.joints[i];
            if (i == kRiderWaist) {
                joint.x *= 0.5f;
            } else if (i == kRiderChest) {
                joint.x += 0.5f * pose.joints[kRiderWaist].x;
            }
            Quat4 q = ToQuat(joint);
            const float* at = kRiderSkeleton[i].offset;
            float t[3] = {at[0], at[1], at[2]};
            if (i == kRiderPelvis) {
                t[0] += pose.shift;
                t[1] += pose.forward;
                t[2] += pose.lift;
                if (pose.bodyPitch != 0.0f) {
                    // Into the frame of the pitched body: undo its pitch about the origin.
                    float c = std::cos(-pose.bodyPitch * kPi / 180.0f);
                    float sn = std::sin(-pose.bodyPitch * kPi / 180.0f);
                    float y = t[1] * c - t[2] * sn, z = t[1] * sn + t[2] * c;
                    t[1] = y;
                    t[2] = z;
                    q = Mul(Axis(-pose.bodyPitch, 0), q);
                }
            }
            out.push_back(13); // ROTATE x y z w
            f32(q.x);
            f32(q.y);
            f32(q.z);
            f32(q.w);
            // Posing replaces the part's transform: every part is put at its joint.
            out.push_back(14); // TRANSLATE
            f32(t[0]);
            f32(t[1]);
            f32(t[2]);
        }
    }
    out.push_back(255);
    return out;
}

// The frames of one animation id (names and ids as the library's table).
Frames FramesOf(int id, bool* tweenable) {
    *tweenable = true;
    if (id == 0) return Sampled(16, true, Breathing, 0);
    if (id <= 5) return Sampled(20, false, Fidget, id - 1);
    if (id <= 9) {
        const int lengths[4] = {20, 18, 14, 10};
        return Sampled(lengths[id - 6], true, Gait, id - 6);
    }
    if (id == 10) return Sampled(16, true, LyingBreath, 0);
    if (id <= 15) return Sampled(16, false, LyingFidget, id - 11);
    if (id == 16) return Sampled(16, true, LyingBreath, 1);
    if (id <= 21) return Sampled(16, false, LyingFidget, id - 17 + 5);
    if (id <= 27) {
        // Get-ups end in the stand pose; later variants take longer.
        Pose from = id <= 24 ? LyingFace() : LyingBack();
        // Kneeling over the feet on the right knee (the lying body's pitch is kept).
        Pose kneel = Stand();
        kneel.bodyPitch = from.bodyPitch;
        kneel.lift = -0.45f;
        kneel.joints[kRiderThighLeft].x = 90.0f;
        kneel.joints[kRiderShinLeft].x = -95.0f;
        kneel.joints[kRiderShinRight].x = -90.0f;
        kneel.joints[kRiderWaist].x = 30.0f;
        int n = 14 + 4 * ((id - 22) % 3);
        Frames a = Blend(from, kneel, n / 2);
        Frames b = Blend(kneel, Stand(), n - n / 2);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    Pose stand = Stand();
    switch (id) {
    case 28: { // dive (the game pitches the body forward): stretched out, arms ahead
        Pose from = stand;
        from.lift = kCentred;
        Pose stretched = from;
        stretched.joints[kRiderUpperArmLeft].x = stretched.joints[kRiderUpperArmRight].x = 170.0f;
        stretched.joints[kRiderForearmLeft].x = stretched.joints[kRiderForearmRight].x = 0.0f;
        stretched.joints[kRiderHead].x = -20.0f;
        return Blend(from, stretched, 14);
    }
    case 29:
        return Sampled(12, true, Flail, 0);
    case 30:
        return Sampled(16, true, Drag, 0);
    case 31:
        return Sampled(12, true, Flail, 1);
    case 32:
        return Sampled(16, true, Drag, 1);
    case 33:
    case 34: {
        Pose turned = stand;
        turned.joints[kRiderPelvis].z = id == 33 ? 90.0f : -90.0f;
        return Blend(stand, turned, 10);
    }
    case 35: { // jump: crouch, then stretch up
        Pose crouch = stand;
        crouch.lift = -0.3f;
        crouch.joints[kRiderThighLeft].x = crouch.joints[kRiderThighRight].x = 60.0f;
        crouch.joints[kRiderShinLeft].x = crouch.joints[kRiderShinRight].x = -90.0f;
        Pose up = stand;
        up.lift = 0.2f;
        up.joints[kRiderUpperArmLeft].x = up.joints[kRiderUpperArmRight].x = 150.0f;
        Frames a = Blend(stand, crouch, 5);
        Frames b = Blend(crouch, up, 7);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    case 36: {
        Pose crouch = stand;
        crouch.lift = -0.3f;
        crouch.joints[kRiderThighLeft].x = crouch.joints[kRiderThighRight].x = 60.0f;
        crouch.joints[kRiderShinLeft].x = crouch.joints[kRiderShinRight].x = -90.0f;
        return Blend(crouch, stand, 10);
    }
    case 37:
        return Sampled(10, true, JerkLoop, 0);
    case 38:
        return Sampled(10, false, JerkLoop, 0);
    default:
        break;
    }
    // Mounted sets: the set's height is its posture (0 low-slung, 1 medium, 2 upright).
    int set = (id - kOnFootAnimationCount) / kMountedSetSize;
    int k = (id - kOnFootAnimationCount) % kMountedSetSize;
    int h = set;
    if (k == 0) {
        Frames f;
        for (int i = 0; i < 16; ++i) {
            Pose p = Seated(h, 0.0f, -10.0f);
            p.joints[kRiderHead].z = 10.0f * std::sin(2.0f * kPi * Phase(i, 16, true));
            f.push_back(p);
        }
        return f;
    }
    if (k <= 3) { // riding low, medium, high: a slight bob
        Frames f;
        for (int i = 0; i < 12; ++i) {
            Pose p = Seated(k - 1, 0.0f, 0.0f);
            p.lift += 0.03f * std::sin(2.0f * kPi * Phase(i, 12, true));
            f.push_back(p);
        }
        return f;
    }
    if (k == 4) return Blend(Seated(1, 0.0f, 0.0f), Seated(0, 0.0f, 0.0f), 10);
    if (k == 5) return Blend(Seated(1, 0.0f, 0.0f), Seated(2, 0.0f, 0.0f), 10);
    if (k <= 11) {
        // Leans from upright to full lean; scrubbed, so never tweened. The rider leans with
        // the cycle: Lean Left makes the rider's lean positive, which plays "leanr", while the
        // cycle rolls to its left (-x); so "leanr" rolls the rider to -x and "leanl" to +x.
        *tweenable = false;
        int height = (k - 6) % 3;
        float side = k <= 8 ? 1.0f : -1.0f;
        return Blend(Seated(height, 0.0f, 0.0f), Seated(height, side, 0.0f), 16);
    }
    if (k <= 18) { // jostles: knocked from the front or side, then back
        const float pitch[7] = {-30.0f, -25.0f, -25.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        const float roll[7] = {0.0f, -15.0f, 15.0f, -20.0f, -35.0f, 20.0f, 35.0f};
        Pose hit = Seated(h, roll[k - 12] / 35.0f, pitch[k - 12]);
        Frames a = Blend(Seated(h, 0.0f, 0.0f), hit, 5);
        Frames b = Blend(hit, Seated(h, 0.0f, 0.0f), 9);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    if (k <= 24) return Sampled(30, false, Cheer, k - 19);
    // The boost brace: head down, arms in.
    Pose brace = Seated(h, 0.0f, 25.0f);
    brace.joints[kRiderHead].x = -35.0f;
    return Blend(Seated(h, 0.0f, 0.0f), brace, 8);
}

} // namespace

bool WriteAnimations(const std::string& dataDir, std::string* error) {
    const std::filesystem::path scripts = std::filesystem::path(dataDir) / "data" / "scripts";
    const std::filesystem::path binary = scripts / "binary";
    std::error_code ec;
    std::filesystem::create_directories(binary, ec);
    if (ec) {
        *error = "cannot create " + binary.string() + ": " + ec.message();
        return false;
    }
    std::vector<uint8_t> archive;
    for (int id = 0; id < kAnimationCount; ++id) {
        bool tweenable = true;
        Frames frames = FramesOf(id, &tweenable);
        std::vector<uint8_t> bytes = Encode(frames, tweenable);
        std::string file = kAnimationNames[id].file;
        if (!port::win32::WriteFileAtomically((scripts / file).string(), bytes.data(), bytes.size(),
                                              error))
            return false;
        // Archive entry: the stem upper-cased, zero-padded to 8; the length; the script.
        std::string stem = file.substr(0, file.size() - 4);
        char name[8] = {};
        for (size_t i = 0; i < stem.size() && i < 8; ++i)
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[i])));
        archive.insert(archive.end(), name, name + 8);
        uint32_t length = static_cast<uint32_t>(bytes.size());
        port::AppendLe32(archive, length);
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    return port::win32::WriteFileAtomically((binary / "scripts.bag").string(), archive.data(),
                                            archive.size(), error);
}

} // namespace mkdata
