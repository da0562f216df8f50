/*
 * Parses binary or text keyframe scripts into linked lists of scale, rotation and translation keys
 * for each part. Both readers first fill the part table, then act on one code at a time: the
 * selected part and the pose time carry over between codes, and each key is added to that part at
 * that time. Finish then closes the lists, or empties a script that was refused or has no poses.
 * Labels live in one program-wide list, so a jump can take its loop time from a script parsed
 * earlier. Constructors report no errors; callers look at frameCount.
 */
#include "world/animationScript.h"

#include "platform/core/devFile.h"
#include "platform/core/floatMath.h"
#include "port/byteOrder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

ScriptLabelList* gScriptLabels = nullptr;
std::FILE* gScriptArchive = nullptr;

namespace {

// Text scripts use the same numbers: the tokenizer returns an index into kScriptKeywords, so that
// table's order must match these values.
enum ScriptCode : uint8_t {
    kCodeSelectPart = 0,
    kCodeRate = 1,
    kCodeStride = 2,
    kCodeTweenable = 3,
    kCodeVelocity = 4,
    kCodePose = 5,
    kCodeSync = 6,
    kCodeLoop = 7,
    kCodeGoto = 8,
    kCodeLabel = 9,
    kCodeBranch = 10,
    kCodeSignal = 11,
    kCodeScale = 12,
    kCodeRotate = 13,
    kCodeTranslate = 14,
    kCodeSound = 15,
    kCodeEnd = 255,
};

constexpr size_t kMaxLabelLine = 254;

// Bounded little-endian reads over the script's bytes.
struct ByteCursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Byte(uint8_t* out) {
        if (at >= size) return false;
        *out = data[at++];
        return true;
    }
    // A word read by read, when its bytes are all left.
    template <class Word> bool Take(Word* out, Word (*read)(const uint8_t*)) {
        // at never passes size, so the unsigned subtraction can't wrap.
        if (size - at < sizeof(Word)) return false;
        *out = read(data + at);
        at += sizeof(Word);
        return true;
    }
    bool U16(uint16_t* out) { return Take(out, port::ReadLe16); }
    bool U32(uint32_t* out) { return Take(out, port::ReadLe32); }
    // 0 at the end; -1 for a non-finite value; else 1.
    int Float(float* out) {
        uint32_t bits = 0;
        if (!U32(&bits)) return 0;
        // All exponent bits set means infinity or NaN; 1.0f is 0x3f800000 and passes. On failure
        // *out is left as it was.
        if ((bits & 0x7f800000u) == 0x7f800000u) return -1;
        std::memcpy(out, &bits, sizeof(float));
        return 1;
    }
    // A line up to and including its line feed, at most kMaxLabelLine bytes, upper-cased.
    bool Line(char* out, size_t outSize) {
        size_t n = 0;
        uint8_t c = 0;
        bool any = false;
        while (n < kMaxLabelLine && Byte(&c)) {
            any = true;
            // Bytes that don't fit are dropped but still consumed, so the cursor moves past them
            // whatever the buffer size.
            if (n + 1 < outSize) {
                out[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
            }
            ++n;
            if (c == '\n') break;
        }
        // n counts the bytes consumed and can exceed the buffer, hence the fallback to the last
        // slot.
        out[n + 1 < outSize ? n : outSize - 1] = 0;
        return any;
    }
};

// Cuts the text to outSize - 1 characters and terminates it, so outSize must be at least 1.
void UpperCaseCopy(char* out, size_t outSize, const char* in) {
    size_t n = 0;
    for (; in[n] && n + 1 < outSize; ++n) {
        char c = in[n];
        out[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    out[n] = 0;
}

bool EndsWith(const char* s, const char* suffix) {
    size_t a = std::strlen(s);
    size_t b = std::strlen(suffix);
    return a >= b && std::strcmp(s + a - b, suffix) == 0;
}

// The label's full name: the text when it holds a colon, else stem ":" text. False when it
// would not fit 63 characters.
bool FullLabelName(char* out, const char* stem, const char* text) {
    // With stem JOG, "TOP" becomes "JOG:TOP", while "RUN:TOP" is kept and names a label of another
    // script. snprintf returns the length the full text needs, so a cut name shows as a result of
    // at least the buffer size.
    int written = std::strchr(text, ':')
                      ? std::snprintf(out, kScriptLabelNameSize, "%s", text)
                      : std::snprintf(out, kScriptLabelNameSize, "%s:%s", stem, text);
    return written >= 0 && static_cast<size_t>(written) < kScriptLabelNameSize;
}

void AppendKey(KeyList& list, float t, const float* value, int count) {
    if (AnimationKey* last = list.tail) {
        last->end = t;
        float length = t - last->start;
        last->inverseLength = length > 0.0f ? 1.0f / length : 0.0f;
    }
    AnimationKey* key = new AnimationKey;
    for (int i = 0; i < count; ++i) key->value[i] = value[i];
    key->start = t;
    key->end = t;
    key->previous = list.tail;
    if (list.tail)
        list.tail->next = key;
    else
        list.head = key;
    list.tail = key;
}

// The last key has no successor to end it, so it holds until the script's duration. An empty list
// stays empty.
void CloseList(KeyList& list, float duration) {
    if (AnimationKey* last = list.tail) {
        last->end = duration;
        float length = duration - last->start;
        last->inverseLength = length > 0.0f ? 1.0f / length : 0.0f;
    }
}

void FreeList(KeyList& list) {
    AnimationKey* key = list.head;
    while (key) {
        AnimationKey* next = key->next;
        delete key;
        key = next;
    }
    list.head = list.tail = nullptr;
}

bool ReadAll(std::FILE* file, size_t limit, std::vector<uint8_t>* out) {
    uint8_t chunk[4096];
    for (;;) {
        size_t want = sizeof(chunk);
        // Asking for no more than the remainder keeps out within limit, so the subtraction can't
        // wrap. With a limit of 5000 the reads are 4096 and 904 bytes, then one byte is probed: a
        // file of exactly 5000 passes, a longer one fails.
        if (limit - out->size() < want) want = limit - out->size();
        if (want == 0) {
            // Anything further makes the script oversized.
            return std::fgetc(file) == EOF;
        }
        size_t got = std::fread(chunk, 1, want, file);
        out->insert(out->end(), chunk, chunk + got);
        if (got < want) return true;
    }
}

} // namespace

// Walks the entries from the start of the archive: eight name bytes, a little-endian 32-bit
// length, then the data. On success the file position is at the entry's data, so the caller must
// read it before moving the file. A failed search returns -1.
int32_t FindArchiveEntry(std::FILE* archive, const char* stem) {
    if (!archive || std::strlen(stem) > 8) return -1;
    if (std::fseek(archive, 0, SEEK_END) != 0) return -1;
    long fileSize = std::ftell(archive);
    if (fileSize < 0 || std::fseek(archive, 0, SEEK_SET) != 0) return -1;
    char wanted[9] = {};
    UpperCaseCopy(wanted, sizeof(wanted), stem);
    long at = 0;
    while (fileSize - at >= 12) {
        uint8_t head[12];
        if (std::fread(head, 1, sizeof(head), archive) != sizeof(head)) return -1;
        at += 12;
        // The ninth byte stays zero and terminates a name that fills all eight.
        char name[9] = {};
        for (int i = 0; i < 8; ++i) {
            char c = static_cast<char>(head[i]);
            name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
        int32_t length = static_cast<int32_t>(port::ReadLe32(head + 8));
        // A negative length or one past the end ends the search.
        if (length < 0 || length > fileSize - at) return -1;
        if (std::strcmp(name, wanted) == 0) return length;
        // An entry at 0 with 100 data bytes puts the next header at 112. The length check above
        // keeps at within the file.
        at += length;
        if (std::fseek(archive, at, SEEK_SET) != 0) return -1;
    }
    return -1;
}

// A forced rate of 0 means none: the script then starts at 20 frames per second, a frame time of
// 0.05, until it sets its own rate.
void AnimationScript::Initialise(float forcedRate) {
    forcedRate_ = forcedRate;
    rate = forcedRate != 0.0f ? forcedRate : 20.0f;
    frameTime_ = 1.0f / rate;
}

AnimationScript::AnimationScript(const char* name, float forcedRate) {
    Initialise(forcedRate);
    char upper[kPathBufferSize];
    UpperCaseCopy(upper, sizeof(upper), name ? name : "");
    bool binary = EndsWith(upper, ".BAS");
    // Both suffixes are four characters long. The bare name that remains, STAND for "stand.bas",
    // finds the file or archive entry and also prefixes the script's labels.
    if (binary || EndsWith(upper, ".SCR")) upper[std::strlen(upper) - 4] = 0;
    // A name with neither suffix is read as text too.
    if (!binary) {
        std::FILE* file = OpenDataFile("data\\scripts", upper, "scr", "r");
        if (!file) return;
        ReadText(file, upper);
        std::fclose(file);
        return;
    }
    std::vector<uint8_t> bytes;
    // An open archive is the only source for binary scripts: an entry missing from it leaves the
    // script empty, with no try at a separate file. The read below relies on FindArchiveEntry
    // having left the position at the entry's data.
    if (gScriptArchive) {
        int32_t length = FindArchiveEntry(gScriptArchive, upper);
        if (length < 0 || static_cast<size_t>(length) > kMaxScriptBytes) return;
        bytes.resize(static_cast<size_t>(length));
        if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), gScriptArchive) != bytes.size())
            return;
    } else {
        std::FILE* file = OpenDataFile("data\\scripts", upper, "bas", "rb");
        if (!file) return;
        bool fits = ReadAll(file, kMaxScriptBytes, &bytes);
        std::fclose(file);
        if (!fits) return;
    }
    ReadBinary(bytes.data(), bytes.size(), upper);
}

// The bytes are used only during construction; the script keeps no pointer to them.
AnimationScript::AnimationScript(const uint8_t* data, size_t size, const char* stem,
                                 float forcedRate) {
    Initialise(forcedRate);
    char upper[kScriptLabelNameSize];
    UpperCaseCopy(upper, sizeof(upper), stem ? stem : "");
    ReadBinary(data, size, upper);
}

AnimationScript* AnimationScript::SharingKeysOf(const AnimationScript& owner) {
    // The key lists and part table are copied as pointers, so the owner must outlive the result.
    // Plain values such as loopTime are separate and can be changed on one script alone. A field
    // added to the class needs copying here as well.
    AnimationScript* script = new AnimationScript;
    script->partNumbers = owner.partNumbers;
    script->partCount = owner.partCount;
    script->rate = owner.rate;
    script->startTime = owner.startTime;
    script->frameCount = owner.frameCount;
    script->duration = owner.duration;
    script->inverseDuration = owner.inverseDuration;
    script->stride = owner.stride;
    script->velocity = owner.velocity;
    script->tweenable = owner.tweenable;
    script->scaleKeys = owner.scaleKeys;
    script->rotationKeys = owner.rotationKeys;
    script->translationKeys = owner.translationKeys;
    script->loopTime = owner.loopTime;
    script->forcedRate_ = owner.forcedRate_;
    script->frameTime_ = owner.frameTime_;
    script->poseTime_ = owner.poseTime_;
    // Keeps the destructor from freeing lists that belong to the owner.
    script->ownsKeys_ = false;
    return script;
}

AnimationScript::~AnimationScript() {
    if (ownsKeys_) MakeEmpty();
}

void AnimationScript::MakeEmpty() {
    for (int32_t i = 0; i < partCount; ++i) {
        // The part count is set before the first pose makes the lists, so a script that stops in
        // between has parts but null lists.
        if (scaleKeys) FreeList(scaleKeys[i]);
        if (rotationKeys) FreeList(rotationKeys[i]);
        if (translationKeys) FreeList(translationKeys[i]);
    }
    delete[] scaleKeys;
    delete[] rotationKeys;
    delete[] translationKeys;
    delete[] partNumbers;
    scaleKeys = rotationKeys = translationKeys = nullptr;
    partNumbers = nullptr;
    partCount = 0;
    frameCount = 0;
    duration = 0.0f;
    inverseDuration = 9999999.0f;
}

// The data is a 16-bit part count, that many 16-bit part numbers, then code bytes with their
// operands. Two kinds of failure differ: running out of bytes ends the script but keeps the poses
// read so far, while a non-finite number or a refused rate sets hostile and discards everything.
void AnimationScript::ReadBinary(const uint8_t* data, size_t size, const char* stem) {
    ByteCursor in{data, size};
    uint16_t count = 0;
    if (!in.U16(&count)) return;
    // Checked before anything is allocated, so returning here leaves nothing to free.
    if (count > kMaxScriptParts) return;
    partNumbers = new int32_t[count > 0 ? count : 1];
    partCount = count;
    for (int32_t i = 0; i < partCount; ++i) {
        uint16_t number = 0;
        if (!in.U16(&number) || number >= kMaxScriptParts) {
            MakeEmpty();
            return;
        }
        partNumbers[i] = number;
    }
    bool hostile = false;
    char line[kMaxLabelLine + 1];
    uint8_t code = 0;
    bool ended = false;
    while (!ended && in.Byte(&code)) {
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (code) {
        case kCodeSelectPart: {
            uint16_t index = 0;
            // Parts can be selected only after the first pose, because that pose makes the key
            // lists.
            if (!in.U16(&index) || frameCount == 0 || index >= partCount) {
                ended = true;
                break;
            }
            part_ = index;
            break;
        }
        case kCodeRate:
        case kCodeStride:
        case kCodeVelocity: {
            int r = in.Float(&v[0]);
            if (r <= 0 || !SetNumber(code, v[0])) {
                // A result of 0 is the end of the data and isn't hostile; -1 is a non-finite
                // number and is. With a readable number, getting here means SetNumber refused it.
                hostile = r <= 0 ? r < 0 : true;
                ended = true;
            }
            break;
        }
        case kCodeTweenable:
        case kCodePose:
        case kCodeSync:
        case kCodeLoop:
            BareCode(code);
            break;
        case kCodeGoto:
        case kCodeLabel:
            // The line keeps its line feed: binary jumps find binary labels only.
            if (!in.Line(line, sizeof(line))) {
                ended = true;
                break;
            }
            Label(stem, line, code == kCodeGoto);
            // A jump is the last thing parsed: Label has turned it into a loop time, and the bytes
            // after it are ignored.
            if (code == kCodeGoto) ended = true;
            break;
        case kCodeBranch: {
            uint32_t number = 0;
            // The operands are read and dropped, only to bring the cursor to the next code. Signal
            // and sound numbers are treated the same way.
            if (!in.U32(&number) || !in.Line(line, sizeof(line))) ended = true;
            break;
        }
        case kCodeSignal:
        case kCodeSound: {
            uint32_t number = 0;
            if (!in.U32(&number)) ended = true;
            break;
        }
        case kCodeScale:
        case kCodeRotate:
        case kCodeTranslate: {
            // The four rotation floats are stored as they stand; the text reader instead converts
            // an axis and an angle first.
            int n = code == kCodeRotate ? 4 : 3;
            for (int i = 0; i < n && !ended; ++i) {
                int r = in.Float(&v[i]);
                if (r <= 0) {
                    hostile = r < 0;
                    ended = true;
                }
            }
            // A negative part_ means no part is selected, so there is no list to add the key to.
            if (ended || part_ < 0) {
                ended = true;
                break;
            }
            AddKey(code == kCodeScale ? 0 : code == kCodeRotate ? 1 : 2, v);
            break;
        }
        case kCodeEnd:
            ended = true;
            break;
        default:
            break; // codes 16-254 carry nothing
        }
    }
    // Data that runs out without an end code is finished like any other.
    Finish(hostile);
}

void CreateScriptLabels() {
    if (!gScriptLabels) gScriptLabels = new ScriptLabelList;
}

// Pointers returned by FindScriptLabel are invalid after this.
void FreeScriptLabels() {
    if (!gScriptLabels) return;
    ScriptLabel* label = gScriptLabels->head;
    while (label) {
        ScriptLabel* next = label->next;
        delete label;
        label = next;
    }
    delete gScriptLabels;
    gScriptLabels = nullptr;
}

const ScriptLabel* FindScriptLabel(const char* name) {
    if (!gScriptLabels) return nullptr;
    for (const ScriptLabel* label = gScriptLabels->head; label; label = label->next) {
        if (std::strcmp(label->name, name) == 0) return label;
    }
    return nullptr;
}

// ---- text scripts

const char kScriptKeywords[16][16] = {
    "",     "RATE",  "STRIDE", "TWEENABLE", "VELOCITY", "POSE",   "SYNC",      "LOOP",
    "GOTO", "LABEL", "BRANCH", "SIGNAL",    "SCALE",    "ROTATE", "TRANSLATE", "SOUND"};

// Skips blanks and # comments, then reads up to the next blank or control character. Returns 0 at
// the end of the file or for a token that doesn't fit. With lookUp set, the buffer is upper-cased
// even if it is no keyword, which makes part names match whatever their case. A keyword of 0 means
// a plain word.
int ReadScriptToken(std::FILE* file, int* keyword, char* buffer, size_t bufferSize, int lookUp) {
    if (keyword) *keyword = 0;
    if (!buffer || bufferSize == 0) return 0;
    buffer[0] = 0;
    int c = std::fgetc(file);
    for (;;) {
        while (c != EOF && c <= 32) c = std::fgetc(file);
        // Only a # at the start of a token opens a comment; "a#b" is one token.
        if (c != '#') break;
        while (c != EOF && c >= 32) c = std::fgetc(file);
    }
    if (c == EOF) return 0;
    size_t n = 0;
    while (c != EOF && c > 32) {
        if (n + 1 >= bufferSize) {
            buffer[0] = 0;
            return 0; // an overlong token ends the script
        }
        buffer[n++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    buffer[n] = 0;
    if (lookUp) {
        UpperCase(buffer);
        // Entry 0 is empty, and 0 already means no keyword, so the search starts at 1.
        for (int k = 1; k < 16; ++k) {
            if (std::strcmp(buffer, kScriptKeywords[k]) == 0) {
                if (keyword) *keyword = k;
                break;
            }
        }
    }
    return 1;
}

int ReadScriptString(std::FILE* file, char* buffer, size_t bufferSize) {
    if (!buffer || bufferSize == 0) return 0;
    buffer[0] = 0;
    int c = std::fgetc(file);
    while (c == ' ') c = std::fgetc(file);
    bool quoted = c == '"';
    if (quoted) c = std::fgetc(file);
    size_t n = 0;
    // Quotes let a string hold spaces: "a b" in quotes is read whole, but without them only a is,
    // leaving b for the next token. A control character ends both forms. Characters that don't fit
    // are consumed and dropped.
    while (c != EOF && c >= 32 && (quoted ? c != '"' : c != ' ')) {
        if (n + 1 < bufferSize) buffer[n++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    buffer[n] = 0;
    if (c != EOF && c < 32) std::ungetc(c, file); // the line end stays for the tokenizer
    // An empty pair of quotes counts as a string; finding nothing at all doesn't.
    return n > 0 || quoted ? 1 : 0;
}

// The first match wins, and *index is untouched without one, so callers set it beforehand.
int FindPartName(const char* name, int32_t* index, int32_t count, const char (*names)[64]) {
    for (int32_t i = 0; i < count; ++i) {
        if (std::strncmp(name, names[i], 64) == 0) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

int32_t CountChar(char c, const char* s, int32_t* length) {
    int32_t count = 0;
    int32_t n = 0;
    for (; s[n]; ++n) count += s[n] == c;
    if (length) *length = n;
    return count;
}

void StripSuffix(char* s, const char* suffix) {
    if (EndsWith(s, suffix)) s[std::strlen(s) - std::strlen(suffix)] = 0;
}

void UpperCase(char* s) {
    for (; *s; ++s) {
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 32);
    }
}

// The first pose makes the lists and stands at time 0; each later one moves on by a frame time, so
// at 30 frames per second the fourth is at 0.1. The part count must be final by now, as it sizes
// the arrays. A rate change affects only the poses after it.
void AnimationScript::Pose() {
    if (frameCount == 0) {
        int32_t n = partCount > 0 ? partCount : 1;
        scaleKeys = new KeyList[n];
        rotationKeys = new KeyList[n];
        translationKeys = new KeyList[n];
        poseTime_ = 0.0f;
        startTime = 0.0f;
    } else {
        poseTime_ += frameTime_;
    }
    ++frameCount;
}

void AnimationScript::BareCode(int code) {
    if (code == kCodeTweenable)
        tweenable = 1;
    else if (code == kCodePose)
        Pose();
    else if (code == kCodeLoop)
        loopTime = poseTime_;
    // SYNC marks nothing the key lists keep.
}

// Needs a pose and a valid part_, which both readers check first. Channel 0 is scale, 1 rotation
// and 2 translation.
void AnimationScript::AddKey(int channel, const float* value) {
    KeyList* lists = channel == 0 ? scaleKeys : channel == 1 ? rotationKeys : translationKeys;
    AppendKey(lists[part_], poseTime_, value, channel == 1 ? 4 : 3);
}

bool AnimationScript::SetNumber(int code, float value) {
    if (code == kCodeStride) {
        stride = value;
    } else if (code == kCodeVelocity) {
        // The size is clamped and the sign put back, so a tiny negative velocity becomes
        // -kMinScriptVelocity. Exactly 0 stays 0.
        float magnitude = FloatClamp(FloatAbs(value), kMinScriptVelocity, kMaxScriptVelocity);
        velocity = value > 0.0f ? magnitude : value < 0.0f ? -magnitude : 0.0f;
    } else if (forcedRate_ != 0.0f) {
        // frameTime_ already comes from the forced rate. The script's number is ignored, so even 0
        // is accepted here.
        rate = forcedRate_; // the forced rate beats the script's
    } else if (value > 0.0f) {
        rate = value;
        frameTime_ = 1.0f / rate;
    } else {
        return false; // a rate of 0 or less gives no frame time
    }
    return true;
}

void AnimationScript::Finish(bool hostile) {
    if (hostile || frameCount == 0) {
        MakeEmpty();
        return;
    }
    // The last pose lasts one frame too: four poses at 30 frames per second end at 0.1 + 0.0333 =
    // 0.1333 seconds. The lists are closed with this value, so it has to be set first.
    duration = poseTime_ + frameTime_;
    inverseDuration = 1.0f / duration;
    for (int32_t i = 0; i < partCount; ++i) {
        CloseList(scaleKeys[i], duration);
        CloseList(rotationKeys[i], duration);
        CloseList(translationKeys[i], duration);
    }
}

void AnimationScript::Label(const char* stem, const char* text, bool jump) {
    char name[kScriptLabelNameSize];
    bool named = FullLabelName(name, stem, text);
    if (jump) {
        // Only labels registered so far can be found: those earlier in this script or in scripts
        // parsed before it. An unknown label means no loop.
        const ScriptLabel* label = named ? FindScriptLabel(name) : nullptr;
        loopTime = label ? label->time : kNoLoop;
        return;
    }
    // The first label of a name wins, so parsing the same script again leaves its time alone.
    // Without a label list, parsing goes on and the label is dropped.
    if (!named || !gScriptLabels || FindScriptLabel(name)) return;
    ScriptLabel* label = new ScriptLabel;
    std::memcpy(label->name, name, sizeof(label->name));
    label->time = poseTime_;
    if (gScriptLabels->tail)
        gScriptLabels->tail->next = label;
    else
        gScriptLabels->head = label;
    gScriptLabels->tail = label;
}

// The caller keeps the file and closes it.
AnimationScript::AnimationScript(std::FILE* text, const char* stem, float forcedRate) {
    Initialise(forcedRate);
    char upper[kScriptLabelNameSize];
    UpperCaseCopy(upper, sizeof(upper), stem ? stem : "");
    if (text) ReadText(text, upper);
}

namespace {

// A finite number token.
bool NumberToken(std::FILE* file, float* out) {
    char token[kScriptTokenSize];
    int keyword = 0;
    if (!ReadScriptToken(file, &keyword, token, sizeof(token), 1) || keyword) return false;
    char* end = nullptr;
    float v = std::strtof(token, &end);
    // Rejects a token with no number or with trailing text, such as "12x". strtof also accepts NaN
    // and infinity: the self-comparison catches the first and the bounds the second, including
    // overflow.
    if (end == token || *end || !(v == v) || v > 3.0e38f || v < -3.0e38f) return false;
    *out = v;
    return true;
}

} // namespace

void AnimationScript::ReadText(std::FILE* file, const char* stem) {
    // Static storage is shared by all calls, so only one text script may be parsed at a time.
    static char names[kMaxScriptParts][64];
    int32_t numbers[kMaxScriptParts];
    char token[kScriptTokenSize];
    int keyword = 0;
    int32_t count = 0;
    // Header: part name, part number pairs up to the first keyword.
    for (;;) {
        // Returning from the header leaves nothing allocated and no frames, so a file without any
        // keyword gives an empty script.
        if (!ReadScriptToken(file, &keyword, token, sizeof(token), 1)) return;
        if (keyword) break;
        if (count >= kMaxScriptParts) return;
        // Copies the whole token buffer, so kScriptTokenSize must not exceed the 64 bytes of a
        // name.
        std::memcpy(names[count], token, sizeof(token));
        float number = 0.0f;
        if (!NumberToken(file, &number) || number < 0.0f || number >= kMaxScriptParts) return;
        // A fraction is dropped: 3.7 becomes part 3.
        numbers[count++] = static_cast<int32_t>(number);
    }
    partNumbers = new int32_t[count > 0 ? count : 1];
    for (int32_t i = 0; i < count; ++i) partNumbers[i] = numbers[i];
    partCount = count;
    char line[kMaxLabelLine + 1];
    bool ended = false;
    bool hostile = false;
    bool first = true;
    while (!ended) {
        // The header loop has already read the first keyword, so the first pass uses that one.
        if (!first && !ReadScriptToken(file, &keyword, token, sizeof(token), 1)) break;
        first = false;
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (keyword) {
        case 0: { // a part name selects the part
            int32_t index = -1;
            if (frameCount == 0 || !FindPartName(token, &index, partCount, names)) ended = true;
            part_ = index;
            break;
        }
        case kCodeRate:
        case kCodeStride:
        case kCodeVelocity:
            // Stricter than the binary reader: a number missing at the end of the file also
            // discards the script.
            if (!NumberToken(file, &v[0]) || !SetNumber(keyword, v[0])) ended = hostile = true;
            break;
        case kCodeTweenable:
        case kCodePose:
        case kCodeSync:
        case kCodeLoop:
            BareCode(keyword);
            break;
        case kCodeGoto:
        case kCodeLabel:
            if (!ReadScriptString(file, line, sizeof(line))) {
                ended = true;
                break;
            }
            UpperCase(line);
            Label(stem, line, keyword == kCodeGoto);
            if (keyword == kCodeGoto) ended = true;
            break;
        case kCodeBranch:
            if (!NumberToken(file, &v[0]) || !ReadScriptString(file, line, sizeof(line)))
                ended = true;
            break;
        case kCodeSignal:
        case kCodeSound:
            if (!NumberToken(file, &v[0])) ended = true;
            break;
        case kCodeScale:
        case kCodeTranslate:
        case kCodeRotate: {
            int n = keyword == kCodeRotate ? 4 : 3;
            for (int i = 0; i < n; ++i) {
                if (!NumberToken(file, &v[i])) {
                    ended = hostile = true;
                    break;
                }
            }
            if (ended || part_ < 0) {
                ended = true;
                break;
            }
            if (keyword == kCodeRotate) {
                // Axis and degrees to a quaternion.
                float length = FloatSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // Axis 0 0 2 with 90 degrees has length 2 and a half angle of 45, giving 0, 0,
                // 0.707, 0.707. An axis of zero length gives a half angle of 0, so q is 0, 0, 0,
                // 1, no rotation.
                float half = length > 0.0f ? v[3] * 0.5f * kDegreesToRadians : 0.0f;
                float s = FloatSin(half);
                float q[4] = {0.0f, 0.0f, 0.0f, FloatCos(half)};
                if (length > 0.0f) {
                    for (int i = 0; i < 3; ++i) q[i] = v[i] / length * s;
                }
                AddKey(1, q);
            } else {
                AddKey(keyword == kCodeScale ? 0 : 2, v);
            }
            break;
        }
        default:
            break;
        }
    }
    Finish(hostile);
}
