/*
 * Tests how animation scripts are parsed, loaded and mixed into poses. Bas and Moving build binary
 * scripts in memory, TextFile supplies the text form, and the parser tests read back frame counts,
 * keys and loop times. The library tests write such bytes below a temporary root and fetch them by
 * id. The mixer tests Add a script, Advance its time, Blend, and then read gPoseParts and
 * gPoseCounts, so each check has to follow its own Blend. Labels, animation slots and the root
 * directory are global as well, which is why the fixtures set them up and release them around each
 * test.
 */
#include "world/animationLibrary.h"
#include "world/animationScript.h"
#include "world/asAction.h"

#include "platform/core/devFile.h"
#include "port/win32/messages.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes binary scripts byte by byte.
struct Bas {
    std::vector<uint8_t> bytes;

    // Header first: a 16-bit part count, then one 16-bit number per part. Bas({0}) gives the bytes
    // 1, 0, 0, 0, which is one part numbered 0.
    explicit Bas(std::vector<uint16_t> parts) {
        U16(static_cast<uint16_t>(parts.size()));
        for (uint16_t p : parts) U16(p);
    }
    Bas& U16(uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bas& Code(uint8_t c) {
        bytes.push_back(c);
        return *this;
    }
    Bas& F(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(b >> (8 * i)));
        return *this;
    }
    Bas& Pose() { return Code(5); }
    // The operand is a position in the header's list, not a part number: after Bas({7, 9}),
    // Part(1) selects number 9.
    Bas& Part(uint16_t index) { return Code(0).U16(index); }
    Bas& Translate(float x) { return Code(14).F(x).F(0.0f).F(0.0f); }
    Bas& Line(uint8_t code, const char* text) {
        Code(code);
        for (const char* c = text; *c; ++c) bytes.push_back(static_cast<uint8_t>(*c));
        bytes.push_back('\n');
        return *this;
    }
    // The caller owns the result. A rate above 0 overrides the one set in the script; 0 leaves the
    // script's own rate in force.
    AnimationScript* Make(const char* stem = "test", float rate = 30.0f) const {
        return new AnimationScript(bytes.data(), bytes.size(), stem, rate);
    }
};

// n poses of one part moving along x from 0 by step per pose.
Bas Moving(int n, float step) {
    // Pose i puts the part at x = i * step, so a blended x tells which pose was used. Moving(3,
    // 3.0f) has keys 0, 3 and 6.
    Bas b({0});
    for (int i = 0; i < n; ++i) b.Pose().Part(0).Translate(step * static_cast<float>(i));
    return b;
}

// Labels outlive the script that defines them, so a registry shared between tests would let one
// test resolve names left by another.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { CreateScriptLabels(); }
    void TearDown() override { FreeScriptLabels(); }
};

// Ten poses fill ten intervals, not nine: the last key starts at 9/30 s and is held until 10/30 s.
// A key ends where the next one starts.
TEST_F(AnimationTest, TenPosesAtThirtyLastTenThirtiethsWithKeysFromStartToEnd) {
    AnimationScript* s = Moving(10, 1.0f).Make();
    ASSERT_EQ(s->frameCount, 10);
    EXPECT_FLOAT_EQ(s->duration, 10.0f / 30.0f);
    const KeyList& list = s->translationKeys[0];
    EXPECT_EQ(list.head->start, 0.0f);
    EXPECT_FLOAT_EQ(list.tail->start, 9.0f / 30.0f);
    EXPECT_FLOAT_EQ(list.tail->end, 10.0f / 30.0f);
    EXPECT_FLOAT_EQ(list.head->end, 1.0f / 30.0f);
    EXPECT_EQ(s->loopTime, kNoLoop);
    delete s;
}

TEST_F(AnimationTest, ForcedRateBeatsTheScriptsRate) {
    Bas b({0});
    b.Code(1).F(10.0f).Pose().Pose();
    AnimationScript* forced = b.Make("a", 30.0f);
    AnimationScript* own = b.Make("a", 0.0f);
    EXPECT_FLOAT_EQ(forced->duration, 2.0f / 30.0f);
    EXPECT_FLOAT_EQ(own->duration, 2.0f / 10.0f);
    delete forced;
    delete own;
}

// A rejected script is an empty object: the constructor finishes and both counts are 0, even where
// a valid POSE precedes the bad value, as in the infinity case.
TEST_F(AnimationTest, HostileOrBrokenScriptsAreEmpty) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<uint8_t>> cases = {
        {},                                              // nothing
        {1},                                             // half a part count
        Bas({1, 2}).bytes,                               // no POSE
        Bas(std::vector<uint16_t>(257, 0)).Pose().bytes, // too many parts
        Bas({256}).Pose().bytes,                         // part number out of range
        Bas({0}).Code(1).F(nan).Pose().bytes,            // non-finite rate
        Bas({0})
            .Pose()
            .Part(0)
            .Code(14)
            .F(1.0f)
            .F(std::numeric_limits<float>::infinity())
            .F(0)
            .bytes,
        Bas({0}).Part(0).Pose().bytes, // part selected before the first POSE
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        AnimationScript s(cases[i].data(), cases[i].size(), "x", 30.0f);
        EXPECT_EQ(s.frameCount, 0) << "case " << i;
        EXPECT_EQ(s.partCount, 0) << "case " << i;
    }
}

TEST_F(AnimationTest, ScriptEndsAtABadPartIndexOrATruncatedCommandKeepingWhatWasRead) {
    Bas bad = Moving(2, 1.0f);
    bad.Part(1).Pose().Pose(); // index 1 of a one-part script
    AnimationScript* s = bad.Make();
    EXPECT_EQ(s->frameCount, 2);
    delete s;
    Bas cut = Moving(3, 1.0f);
    // A Translate takes 13 bytes, so 8 remain of the last one: the code, x and three bytes of y.
    // Its POSE and part selection are intact, hence three frames but only two translation keys.
    cut.bytes.resize(cut.bytes.size() - 5);
    s = cut.Make();
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_FLOAT_EQ(s->translationKeys[0].tail->start, 1.0f / 30.0f); // third key cut off
    delete s;
}

TEST_F(AnimationTest, LabelsAndGoto) {
    // The label comes after the third pose and marks that pose's start, 2/30 s. Its registered
    // name is the stem, a colon and the text.
    Bas defining = Moving(3, 1.0f);
    defining.Line(9, "start").Pose();
    delete defining.Make("walk");
    // By full name, from another script; a line's feed is part of the name.
    Bas jumping = Moving(2, 1.0f);
    jumping.Line(8, "walk:start");
    AnimationScript* s = jumping.Make("other");
    EXPECT_FLOAT_EQ(s->loopTime, 2.0f / 30.0f);
    delete s;
    Bas undefined = Moving(2, 1.0f);
    // An unresolved jump leaves loopTime at kNoLoop but still stops parsing, so the two poses
    // behind it are not counted.
    undefined.Line(8, "nowhere").Pose().Pose();
    s = undefined.Make("walk");
    EXPECT_EQ(s->loopTime, kNoLoop);
    EXPECT_EQ(s->frameCount, 2); // GOTO ends the script
    delete s;
    // Seventy characters are too long for a label, so this definition is dropped and the registry
    // holds just the one from "walk".
    std::string longName(70, 'a');
    Bas overlong = Moving(1, 1.0f);
    overlong.Line(9, longName.c_str());
    delete overlong.Make("walk");
    int labels = 0;
    for (const ScriptLabel* l = gScriptLabels->head; l; l = l->next) ++labels;
    EXPECT_EQ(labels, 1);
}

// An entry is an 8-byte name, a 4-byte length and the body. The search ignores letter case and
// returns the length, or -1 without a match.
TEST_F(AnimationTest, ArchiveSearchStopsAtBadLengthsAndLongStems) {
    auto entry = [](std::FILE* f, const char* name, int32_t length,
                    const std::vector<uint8_t>& body) {
        // An 8-byte field, zero-padded and not terminated when the name fills it.
        char n[8] = {};
        std::memcpy(n, name, std::min<std::size_t>(std::strlen(name), sizeof n));
        std::fwrite(n, 1, 8, f);
        std::fwrite(&length, 4, 1, f); // the test host is little-endian
        if (!body.empty()) std::fwrite(body.data(), 1, body.size(), f);
    };
    std::vector<uint8_t> script = Moving(2, 1.0f).bytes;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    entry(f, "STAND", static_cast<int32_t>(script.size()), script);
    entry(f, "LONGNAME", static_cast<int32_t>(script.size()), script);
    // Writing has left the file position at the end, so the search has to return to the start by
    // itself.
    EXPECT_EQ(FindArchiveEntry(f, "stand"), static_cast<int32_t>(script.size()));
    EXPECT_EQ(FindArchiveEntry(f, "longname"), static_cast<int32_t>(script.size()));
    // Comparing only the eight characters that fit the field would wrongly match LONGNAME here.
    EXPECT_EQ(FindArchiveEntry(f, "longnamex"), -1);
    EXPECT_EQ(FindArchiveEntry(f, "jog"), -1);
    std::fclose(f);
    // A's body has 3 bytes. A length of -1 would step backwards and 1000 runs past the end of the
    // file, so the search gives up although a valid JOG entry follows.
    for (int32_t length : {-1, 1000}) {
        f = std::tmpfile();
        entry(f, "A", length, {1, 2, 3});
        entry(f, "JOG", static_cast<int32_t>(script.size()), script);
        EXPECT_EQ(FindArchiveEntry(f, "jog"), -1) << length;
        std::fclose(f);
    }
}

std::FILE* TextFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

// The axis has length 2 and must be normalised. A quaternion holds half the angle, so 90 degrees
// about z gives z = sin 45 and w = cos 45, both 0.7071, in the order x, y, z, w.
TEST_F(AnimationTest, TextScriptRotatesByAxisAndDegrees) {
    std::FILE* f = TextFile("# a comment\nbody 3 arm 4\nrate 10 pose arm rotate 0 0 2 90\n"
                            "translate 1 2 3 pose body scale 2 2 2\n");
    // Rate 0 leaves the script's 10 in force: two poses last 0.2 s and the second starts at 0.1 s.
    // Parsing is complete when the constructor returns, so the file can be closed at once.
    AnimationScript s(f, "t", 0.0f);
    std::fclose(f);
    ASSERT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.partCount, 2);
    EXPECT_EQ(s.partNumbers[1], 4);
    EXPECT_FLOAT_EQ(s.duration, 0.2f);
    const float* q = s.rotationKeys[1].head->value;
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_NEAR(q[2], 0.70710677f, 1e-6f);
    EXPECT_NEAR(q[3], 0.70710677f, 1e-6f);
    EXPECT_EQ(s.translationKeys[1].head->value[2], 3.0f);
    EXPECT_FLOAT_EQ(s.scaleKeys[0].head->start, 0.1f);
}

// An unknown word ends the script and keeps the poses before it. A # opens a comment only at the
// start of a token, and the comment stops at the line feed, so the last case counts the pose on
// its second line.
TEST_F(AnimationTest, TextScriptEndsAtAnUnknownPartOrAnOverlongToken) {
    struct Case {
        const char* text;
        int frames;
    } cases[] = {
        {"body 0 pose pose leg rotate 1 0 0 5 pose", 2},
        {"body 0 pose body# pose", 1}, // "body#" is one token, not a part name
        {"body 0 pose # pose\npose", 2},
    };
    for (const Case& c : cases) {
        std::FILE* f = TextFile(c.text);
        AnimationScript s(f, "t", 30.0f);
        std::fclose(f);
        EXPECT_EQ(s.frameCount, c.frames) << c.text;
    }
    std::FILE* f = TextFile("body 0 pose " + std::string(200, 'x') + " pose");
    AnimationScript s(f, "t", 30.0f);
    std::fclose(f);
    EXPECT_EQ(s.frameCount, 1);
}

TEST(AnimationNamesTest, TableFollowsTheNamingRule) {
    struct Case {
        int id;
        const char* file;
        int loops;
    } cases[] = {{0, "stand.bas", 1},     {1, "standin1.bas", 0}, {9, "sprint.bas", 1},
                 {28, "dive.bas", 0},     {37, "jerklp1.bas", 1}, {38, "jerk01.bas", 0},
                 {39, "stopped1.bas", 1}, {41, "ridem1.bas", 1},  {43, "rideml1.bas", 0},
                 {57, "jostr1.bas", 0},   {58, "vic1a.bas", 0},   {63, "vic1f.bas", 0},
                 {64, "acelb1.bas", 0},   {67, "ridem2.bas", 1},  {116, "acelb3.bas", 0}};
    for (const Case& c : cases) {
        EXPECT_STREQ(kAnimationNames[c.id].file, c.file) << c.id;
        EXPECT_EQ(kAnimationNames[c.id].loops, c.loops) << c.id;
    }
    // The total of 24 would expose a single wrong loops flag in a row that the cases above skip.
    int loops = 0;
    for (const AnimationName& n : kAnimationNames) loops += n.loops;
    EXPECT_EQ(loops, 12 + 3 * 4);
    EXPECT_EQ(GetAnimation(-1), nullptr);
    EXPECT_EQ(GetAnimation(kAnimationCount), nullptr);
}

class LibraryTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        root = testsupport::MakeTempDir("animations");
        std::filesystem::create_directories(std::filesystem::path(root) / "data/scripts/binary");
        savedRoot = gRootDirectory;
        savedType = gInstallationType;
        gRootDirectory = root;
        gInstallationType = 0;
        // Slots filled earlier would otherwise answer for scripts that the current test has not
        // written.
        FreeAnimations();
    }
    void TearDown() override {
        // Scripts are freed while the test's root and the label registry are still in place; the
        // base TearDown releases the labels last.
        FreeAnimations();
        gRootDirectory = savedRoot;
        gInstallationType = savedType;
        AnimationTest::TearDown();
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::ofstream out(std::filesystem::path(root) / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string root;
    decltype(gRootDirectory) savedRoot;
    decltype(gInstallationType) savedType;
};

TEST_F(LibraryTest, MissingScriptsFallBackToASeparateStandOrNothing) {
    // A failed lookup is not remembered: the same id succeeds below once stand.bas exists.
    EXPECT_EQ(GetAnimation(28), nullptr); // neither "dive.bas" nor "stand.bas"
    Write("data/scripts/stand.bas", Moving(3, 1.0f).bytes);
    AnimationScript* dive = GetAnimation(28);
    ASSERT_NE(dive, nullptr);
    EXPECT_EQ(dive->frameCount, 3);
    EXPECT_EQ(dive->loopTime, kNoLoop); // "dive.bas" does not loop, whatever it stands in for
    // Both scripts come from the same bytes, which hold no loop command. The loops flag of the id
    // decides between 0 and kNoLoop.
    AnimationScript* stand = GetAnimation(0);
    EXPECT_NE(stand, dive);
    EXPECT_EQ(stand->loopTime, 0.0f);
    EXPECT_EQ(GetAnimation(28), dive);
}

TEST_F(LibraryTest, EveryMissingAnimationSharesOneParsedStand) {
    Write("data/scripts/stand.bas", Moving(40, 1.0f).bytes);
    Write("data/scripts/jog.bas", Moving(5, 1.0f).bytes);
    std::vector<AnimationScript*> scripts;
    for (int32_t id = 0; id < kAnimationCount; ++id) scripts.push_back(GetAnimation(id));
    AnimationScript* stand = scripts[0];
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(scripts[8]->frameCount, 5); // jog has a script of its own
    EXPECT_NE(scripts[8]->translationKeys, stand->translationKeys);
    for (int32_t id = 0; id < kAnimationCount; ++id) {
        if (id == 8) continue;
        AnimationScript* s = scripts[size_t(id)];
        ASSERT_NE(s, nullptr) << id;
        // One parsed copy of the keys behind every slot, each slot a script of its own.
        EXPECT_EQ(s->translationKeys, stand->translationKeys) << id;
        EXPECT_EQ(s->partNumbers, stand->partNumbers) << id;
        EXPECT_EQ(s->frameCount, 40) << id;
        EXPECT_EQ(s->loopTime, kAnimationNames[id].loops ? 0.0f : kNoLoop) << id;
        EXPECT_TRUE(id == 0 || s != stand) << id;
    }
    // Two stand-ins play side by side in one mixer.
    AnimationMixer mixer(2);
    // Add refuses a script already in the mixer, so this works only because each slot has its own
    // object around the shared keys. After 1/30 s both stand at x = 1, and so does their blend.
    EXPECT_EQ(mixer.Add(scripts[1], 1.0f), 1);
    EXPECT_EQ(mixer.Add(scripts[2], 1.0f), 1);
    mixer.Advance(1.0f / 30.0f, 0.0f, 0);
    mixer.Blend();
    EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], 1.0f);
    // Freed once (the sanitizers see a second free or a leak).
    FreeAnimations();
    EXPECT_EQ(mixer.count, 0);
    EXPECT_EQ(gAnimationSlots[1], nullptr);
}

TEST_F(LibraryTest, AnArchivedStandOfTheLongestLengthIsSharedAndALongerOneRefused) {
    for (size_t extra : {size_t(0), size_t(1)}) {
        // Without this, scripts cached in the first pass would hide the refusal in the second.
        FreeAnimations();
        const std::vector<uint8_t> frames = Moving(1000, 1.0f).bytes;
        std::vector<uint8_t> stand(kMaxScriptBytes + extra, 16); // codes 16-254 carry nothing
        std::copy(frames.begin(), frames.end(), stand.begin());
        std::vector<uint8_t> bag = {'S', 'T', 'A', 'N', 'D', 0, 0, 0};
        for (int i = 0; i < 4; ++i) bag.push_back(static_cast<uint8_t>(stand.size() >> (8 * i)));
        bag.insert(bag.end(), stand.begin(), stand.end());
        Write("data/scripts/binary/scripts.bag", bag);
        // Both ends of the range are included. STAND is the only entry, so the other ids depend on
        // the fallback, and one byte too many leaves each slot null.
        PreloadAnimations(0, kAnimationCount - 1);
        for (int32_t id = 0; id < kAnimationCount; ++id) {
            AnimationScript* s = gAnimationSlots[id];
            if (extra) {
                EXPECT_EQ(s, nullptr) << id;
                continue;
            }
            ASSERT_NE(s, nullptr) << id;
            EXPECT_EQ(s->frameCount, 1000) << id;
            EXPECT_EQ(s->translationKeys, gAnimationSlots[0]->translationKeys) << id;
        }
    }
}

TEST_F(LibraryTest, PreloadReadsTheArchiveOnly) {
    // Preloading must ignore this copy in the file tree; GetAnimation picks it up at the end.
    Write("data/scripts/stand.bas", Moving(3, 1.0f).bytes);
    std::vector<uint8_t> jog = Moving(5, 1.0f).bytes;
    std::vector<uint8_t> bag = {'J', 'O', 'G', 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) bag.push_back(static_cast<uint8_t>(jog.size() >> (8 * i)));
    bag.insert(bag.end(), jog.begin(), jog.end());
    Write("data/scripts/binary/scripts.bag", bag);
    PreloadAnimations(7, 8); // hobble is not in the archive and there is no stand there either
    EXPECT_EQ(gScriptArchive, nullptr);
    ASSERT_NE(gAnimationSlots[8], nullptr);
    EXPECT_EQ(gAnimationSlots[8]->frameCount, 5);
    EXPECT_EQ(gAnimationSlots[7], nullptr);
    EXPECT_EQ(GetAnimation(7)->frameCount, 3); // later, from the file tree: the stand fallback
}

// The message posted beforehand must be gone after the preload, which shows that preloading pumps
// the queue.
TEST_F(LibraryTest, PreloadingKeepsTheWindowsMessagesFlowing) {
    port::win32::ResetMessageQueue();
    port::win32::PostMessage(nullptr, port::win32::WM_USER, 0, 0);
    PreloadAnimations(0, 0);
    port::win32::MSG msg;
    EXPECT_FALSE(port::win32::PeekMessage(&msg, nullptr, 0, 0, port::win32::PM_REMOVE));
}

class MixerTest : public AnimationTest {};

// With a single slot, b is refused while a holds it and accepted once a is removed. Add and Remove
// return 1 for a change and 0 for none; GetFrame gives kNoFrame for a script that is not in the
// mixer.
TEST_F(MixerTest, AddRefusesNullFullAndDuplicate) {
    AnimationScript* a = Moving(2, 1.0f).Make();
    AnimationScript* b = Moving(2, 1.0f).Make();
    AnimationMixer mixer(1);
    EXPECT_EQ(mixer.Add(nullptr, 1.0f), 0);
    EXPECT_EQ(mixer.Add(a, 1.0f), 1);
    EXPECT_EQ(mixer.Add(a, 1.0f), 0);
    EXPECT_EQ(mixer.Add(b, 1.0f), 0);
    EXPECT_EQ(mixer.Remove(b), 0);
    EXPECT_EQ(mixer.Remove(a), 1);
    EXPECT_EQ(mixer.Add(b, 1.0f), 1); // the slot's arrays are reused for the new script
    EXPECT_EQ(mixer.GetFrame(a), kNoFrame);
    delete a;
    delete b;
}

// Running 1 s into a 0.1 s script stops the time at the duration, so a Blend can still show the
// last pose, x = 2. The following Advance removes the entry.
TEST_F(MixerTest, NonLoopingEntryHoldsItsLastPoseOneAdvanceThenDrops) {
    AnimationScript* s = Moving(3, 1.0f).Make(); // 0.1 s
    AnimationMixer mixer(2);
    mixer.Add(s, 1.0f);
    EXPECT_EQ(mixer.Advance(1.0f, 0.0f, 0), 1);
    EXPECT_FLOAT_EQ(mixer.entries[0].time, s->duration);
    mixer.Blend();
    EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], 2.0f);
    EXPECT_EQ(mixer.Advance(1.0f / 30.0f, 0.0f, 0), 0);
    EXPECT_EQ(mixer.count, 0);
    delete s;
}

// loopTime 0 repeats the whole script. Five durations plus 2.5 frames wrap to 2.5 frames, inside
// pose 2, so x is 2 without interpolation.
TEST_F(MixerTest, LoopingEntryWrapsByWholeDurationsEitherWay) {
    AnimationScript* s = Moving(4, 1.0f).Make(); // 4/30 s
    s->loopTime = 0.0f;
    AnimationMixer mixer(2);
    mixer.Add(s, 1.0f);
    mixer.Advance(s->duration * 5.0f + 2.5f / 30.0f, 0.0f, 0);
    EXPECT_NEAR(mixer.entries[0].time, 2.5f / 30.0f, 1e-5f);
    mixer.Blend();
    EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], 2.0f);
    // Going back three whole durations lands on the same spot; a negative time has to be wrapped
    // up to 0 or above.
    mixer.SetSpeed(s, -1.0f);
    mixer.Advance(s->duration * 3.0f, 0.0f, 0);
    EXPECT_NEAR(mixer.entries[0].time, 2.5f / 30.0f, 1e-4f);
    EXPECT_GE(mixer.entries[0].time, 0.0f);
    delete s;
}

// The result is the weighted sum over the sum of weights: (1 * 0 + 1 * 4) / 2 = 2 and (0.25 * 0 +
// 0.75 * 4) / 1 = 3. gPoseCounts holds the number of entries that contributed to the part.
TEST_F(MixerTest, WeightsBlendInProportion) {
    Bas atZero({0});
    atZero.Pose().Part(0).Translate(0.0f);
    Bas atFour({0});
    atFour.Pose().Part(0).Translate(4.0f);
    AnimationScript* a = atZero.Make();
    AnimationScript* b = atFour.Make();
    struct Case {
        float wa, wb, x;
    } cases[] = {{1.0f, 1.0f, 2.0f}, {0.25f, 0.75f, 3.0f}};
    for (const Case& c : cases) {
        AnimationMixer mixer(2);
        mixer.Add(a, c.wa);
        mixer.Add(b, c.wb);
        mixer.Blend();
        EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], c.x);
        EXPECT_EQ(gPoseCounts[0], 2);
    }
    delete a;
    delete b;
}

// While frozen, the entry's clock runs on, but its key cursor stays at the head and Blend leaves
// it out.
TEST_F(MixerTest, FrozenEntryKeepsItsCursorsAndAddsNothing) {
    AnimationScript* s = Moving(4, 1.0f).Make();
    s->loopTime = 0.0f;
    AnimationMixer mixer(2);
    mixer.Add(s, 1.0f);
    mixer.SetFlags(kEntryFrozen);
    mixer.Advance(2.5f / 30.0f, 0.0f, 0);
    EXPECT_NEAR(mixer.entries[0].time, 2.5f / 30.0f, 1e-6f);
    EXPECT_EQ(mixer.entries[0].translationCursors[0], s->translationKeys[0].head);
    mixer.Blend();
    EXPECT_EQ(gPoseCounts[0], 0);
    // The time reaches 3.5 frames with the cursor still on the first key, so the next Advance has
    // to step over several keys to get to x = 3.
    mixer.ClearFlags(kEntryFrozen);
    mixer.Advance(1.0f / 30.0f, 0.0f, 0);
    mixer.Blend();
    EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], 3.0f);
    delete s;
}

// Four frames accept 0 to 3. The seek aims half a frame in, 0.5/30 s for frame 0, away from the
// key boundaries where rounding could select a neighbour.
TEST_F(MixerTest, SeekToFrameTakesTheMiddleOfTheFrameAndRefusesOthers) {
    AnimationScript* s = Moving(4, 1.0f).Make();
    AnimationMixer mixer(2);
    mixer.Add(s, 1.0f);
    EXPECT_EQ(mixer.SeekToFrame(s, 4), 0);
    EXPECT_EQ(mixer.SeekToFrame(s, -1), 0);
    ASSERT_EQ(mixer.SeekToFrame(s, 0), 1);
    EXPECT_FLOAT_EQ(mixer.entries[0].time, 0.5f / 30.0f);
    ASSERT_EQ(mixer.SeekToFrame(s, 3), 1);
    EXPECT_FLOAT_EQ(mixer.GetFrame(s), 3.5f);
    mixer.Blend();
    EXPECT_FLOAT_EQ(gPoseParts[0].translation[0], 3.0f);
    // For a tweenable script, half a frame in would show a pose between two keys, so the seek goes
    // to the key's own start: exactly 2.0.
    s->tweenable = 1;
    mixer.SeekToFrame(s, 2);
    EXPECT_FLOAT_EQ(mixer.GetFrame(s), 2.0f);
    delete s;
}

// Keys are 0, 3 and 6, so half a frame gives 1.5. At 2.5 frames there is no next key and the last
// slope carries on: 6 + 0.5 * 3 = 7.5.
TEST_F(MixerTest, TweenableScriptInterpolatesAndRunsOnPastTheLastKey) {
    Bas b = Moving(3, 3.0f);
    b.Code(3);
    AnimationScript* s = b.Make();
    AnimationMixer mixer(2);
    mixer.Add(s, 1.0f);
    mixer.Advance(0.5f / 30.0f, 0.0f, 0);
    mixer.Blend();
    EXPECT_NEAR(gPoseParts[0].translation[0], 1.5f, 1e-5f);
    mixer.Advance(2.0f / 30.0f, 0.0f, 0); // half way through the last frame
    mixer.Blend();
    EXPECT_NEAR(gPoseParts[0].translation[0], 7.5f, 1e-4f);
    delete s;
}

// A tiny velocity is raised to the minimum with its sign kept, a huge one is cut to the maximum,
// and exactly 0 stays 0.
TEST_F(MixerTest, ScriptVelocityIsHeldInRangeSoASynchronisedStepStaysFinite) {
    struct Case {
        float velocity;
        float held;
    } cases[] = {{1e-30f, kMinScriptVelocity},
                 {-1e-30f, -kMinScriptVelocity},
                 {1e30f, kMaxScriptVelocity},
                 {0.5f, 0.5f},
                 {0.0f, 0.0f}};
    for (const Case& c : cases) {
        Bas b({});
        b.Pose().Code(4).F(c.velocity).Code(7); // nine bytes: one looping frame
        ASSERT_EQ(b.bytes.size(), 9u);
        AnimationScript* s = b.Make();
        EXPECT_EQ(s->frameCount, 1);
        EXPECT_EQ(s->velocity, c.held) << c.velocity;
        delete s;
    }
    Bas tiny({});
    tiny.Pose().Code(4).F(1e-30f).Code(7);
    AnimationScript* s = tiny.Make();
    AnimationMixer mixer(1);
    mixer.Add(s, 1.0f);
    // 100.5 frames at the held velocity: the entry wraps to half a frame.
    mixer.Advance(1.0f / 30.0f, 0.1005f, 1);
    // With 1 as last argument, the speed value is divided by the script's velocity: 0.1005 / 0.001
    // = 100.5 frames. The script has one frame, so 100 whole loops drop out.
    EXPECT_NEAR(mixer.entries[0].time, 0.5f / 30.0f, 1e-4f);
    // A speed value or an entry speed far past any frame count still lands inside the script.
    mixer.Advance(1.0f / 30.0f, 1e38f, 1);
    // 1e38 / 0.001 exceeds the range of float. Wrapping an infinite time would give NaN, and both
    // comparisons fail for NaN.
    EXPECT_GE(mixer.entries[0].time, 0.0f);
    EXPECT_LT(mixer.entries[0].time, s->duration);
    mixer.SetSpeed(s, 3e38f);
    mixer.Advance(1.0f, 0.0f, 0);
    EXPECT_GE(mixer.entries[0].time, 0.0f);
    EXPECT_LT(mixer.entries[0].time, s->duration);
    delete s;
}

// An arccosine, the usual basis of a slerp, gives NaN for an argument above 1, and rounding can
// produce one even from unit quaternions.
TEST(QuatSlerpTest, NearlyEqualQuaternionsStayFinite) {
    float a[4] = {0.0f, 0.0f, 0.70710677f, 0.70710683f}; // a dot a rounds past 1
    float out[4];
    QuatSlerp(out, a, a, 0.5f);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(out[2], a[2], 1e-6f);
    float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float turned[4] = {0.0f, 0.0f, 0.0f, -1.0f}; // the same rotation, negated
    // The dot product is -1, so one sign has to be flipped before mixing; a plain average of the
    // two would be all zeros.
    QuatSlerp(out, identity, turned, 0.5f);
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

} // namespace
