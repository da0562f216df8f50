// Keyframe animation scripts of jointed models: per part three key lists (scale, rotation,
// translation) over time, read from the compiled binary form (single ".bas" files or entries
// of the script archive). Labels collect across every script loaded since start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One key: a value held from start to end (rotation: quaternion x, y, z, w).
struct AnimationKey {
    AnimationKey* next = nullptr;
    AnimationKey* previous = nullptr;
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float start = 0.0f;
    float end = 0.0f;
    float inverseLength = 0.0f;
};

struct KeyList {
    AnimationKey* head = nullptr;
    AnimationKey* tail = nullptr;
};

inline constexpr float kNoLoop = -9999999.0f;
inline constexpr int32_t kMaxScriptParts = 256;
inline constexpr size_t kScriptLabelNameSize = 64; // 63 characters and the terminator

class AnimationScript {
public:
    // Loads the script (".bas": binary; from the archive while one is open). An unreadable,
    // hostile or empty script has frame count 0.
    AnimationScript(const char* name, float forcedRate);
    // Reads a text script from an open file (stem names its labels).
    AnimationScript(std::FILE* text, const char* stem, float forcedRate);
    // Reads a binary script from memory (stem names its labels).
    AnimationScript(const uint8_t* data, size_t size, const char* stem, float forcedRate);
    // A script of its own over another's parsed parts and keys (which must outlive it and
    // are not freed with it): the same frames, its own loop time.
    static AnimationScript* SharingKeysOf(const AnimationScript& owner);
    ~AnimationScript();
    AnimationScript(const AnimationScript&) = delete;
    AnimationScript& operator=(const AnimationScript&) = delete;

    int32_t* partNumbers = nullptr;
    int32_t partCount = 0;
    float rate = 20.0f;
    float startTime = 0.0f;
    int32_t frameCount = 0;
    float duration = 0.0f;
    float inverseDuration = 9999999.0f;
    float stride = 0.0f;
    float velocity = 0.0f;
    int32_t tweenable = 0;
    KeyList* scaleKeys = nullptr;
    KeyList* rotationKeys = nullptr;
    KeyList* translationKeys = nullptr;
    float loopTime = kNoLoop;

private:
    AnimationScript() = default;
    void Initialise(float forcedRate);
    void ReadBinary(const uint8_t* data, size_t size, const char* stem);
    void ReadText(std::FILE* file, const char* stem);
    // The shared command steps of both forms.
    void Pose();
    // TWEENABLE, POSE, SYNC or LOOP: the codes without an operand.
    void BareCode(int code);
    void AddKey(int channel, const float* value);
    void Label(const char* stem, const char* text, bool jump);
    // RATE, STRIDE or VELOCITY; false for a rate that gives no frame time.
    bool SetNumber(int code, float value);
    // Closes the key lists at the duration, or empties a hostile or frameless script.
    void Finish(bool hostile);
    void MakeEmpty();

    float forcedRate_ = 0.0f;
    float frameTime_ = 0.05f;
    float poseTime_ = 0.0f;
    int32_t part_ = -1;
    bool ownsKeys_ = true;
};

struct ScriptLabel {
    ScriptLabel* next = nullptr;
    char name[kScriptLabelNameSize] = {};
    float time = 0.0f;
};

struct ScriptLabelList {
    ScriptLabel* head = nullptr;
    ScriptLabel* tail = nullptr;
};

extern ScriptLabelList* gScriptLabels;

void CreateScriptLabels();
void FreeScriptLabels();
// The label's time, or null when the list does not hold it.
const ScriptLabel* FindScriptLabel(const char* name);

// The archive the binary reader searches while it is open (the animation library opens it).
extern std::FILE* gScriptArchive;

// The magnitude a script's VELOCITY is held to (world units per second the animation plays at
// speed 1): a synchronised step divides by it, so a vanishing one would make the step endless.
// 0 stays 0 (no synchronisation).
inline constexpr float kMinScriptVelocity = 1.0e-3f;
inline constexpr float kMaxScriptVelocity = 1.0e6f;

// Longest binary script or archive entry read (a longer one is refused as hostile).
inline constexpr size_t kMaxScriptBytes = 1u << 20;

// Positions the archive at the entry of stem (upper-cased compare, 8 characters at most) and
// returns its length; -1 when it is not there or the archive is malformed.
int32_t FindArchiveEntry(std::FILE* archive, const char* stem);

// ---- text script tokens
inline constexpr size_t kScriptTokenSize = 64; // longest token, terminator included

// Command names by number (0: no keyword).
extern const char kScriptKeywords[16][16];

// Reads one token into buffer (bufferSize bytes; "#" after white space starts a comment to the
// line end). With lookUp the token is upper-cased and *keyword is its keyword number (0 for
// none). Returns 1 when a token was read; 0 at the end of the file or for a token too long for
// the buffer.
int ReadScriptToken(std::FILE* file, int* keyword, char* buffer, size_t bufferSize, int lookUp);
// Reads a word or a double-quoted string on the current line; 0 when the line ended first.
int ReadScriptString(std::FILE* file, char* buffer, size_t bufferSize);
// 1 and the index when name is one of the count names.
int FindPartName(const char* name, int32_t* index, int32_t count, const char (*names)[64]);
// Occurrences of c in s; *length (when given) gets the length of s.
int32_t CountChar(char c, const char* s, int32_t* length = nullptr);
void StripSuffix(char* s, const char* suffix);
void UpperCase(char* s);
