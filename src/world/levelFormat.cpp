/*
 * Moves level headers and records between their fields and a file of little-endian 32-bit words. A
 * record's Transfer makes the same calls on either class: LevelReader fills the fields from a
 * stream, LevelWriter appends them to a byte buffer. A short read, a stop or a writer's refusal
 * sticks, so Failed can be checked after a run of fields. LevelFile::Encode drives the writer over
 * the header, then each record behind its tag.
 */
#include "world/levelFormat.h"

#include "platform/core/floatMath.h"
#include "platform/core/gameAssert.h"
#include "platform/core/stream.h"
#include "port/byteOrder.h"

#include <cstring>

void SetModelName(char (&name)[kModelNameLength + 1], const char* text) {
    // Clearing all 17 bytes keeps the name terminated even when strncpy fills the first 16; null
    // text gives an empty name.
    std::memset(name, 0, sizeof name);
    if (text) std::strncpy(name, text, kModelNameLength);
}

// --- reading

LevelReader::LevelReader(Stream* stream) : stream(stream) {
    if (stream) offset = stream->Tell();
}

bool LevelReader::ReadWord(uint32_t* word) {
    if (isShort || stopped || !stream) {
        isShort = true;
        return false;
    }
    uint8_t bytes[4];
    int32_t got = stream->Read(bytes, 4);
    // A partial read still advances the offset, by the bytes it got.
    if (got > 0) offset += got;
    if (got != 4) {
        isShort = true;
        return false;
    }
    *word = port::ReadLe32(bytes);
    return true;
}

void LevelReader::Int(int32_t& value) {
    uint32_t word;
    if (ReadWord(&word)) value = int32_t(word);
}

void LevelReader::Real(float& value) {
    uint32_t word;
    if (ReadWord(&word)) value = FixedToFloat(word);
}

void LevelReader::Pair(Vec2& value) {
    Real(value.x);
    Real(value.y);
}

void LevelReader::Vector(Vec3& value) {
    Real(value.x);
    Real(value.y);
    Real(value.z);
}

void LevelReader::Name(char (&name)[kModelNameLength + 1]) {
    // Collected here first, so a file that ends inside the name leaves the field untouched.
    char bytes[kModelNameLength];
    for (int i = 0; i < kModelNameLength; i += 4) {
        uint32_t word;
        if (!ReadWord(&word)) return;
        // ReadWord returned a host integer; this puts its bytes back in file order.
        port::WriteLe32(reinterpret_cast<uint8_t*>(bytes + i), word);
    }
    std::memcpy(name, bytes, kModelNameLength);
    name[kModelNameLength] = '\0';
}

void LevelReader::ExpectTag(uint32_t tag, const char* source, unsigned line) {
    uint32_t word;
    if (ReadWord(&word) && word != tag) AssertionFailed(source, line);
}

void LevelReader::Refuse(const std::string& why) {
    refusals.push_back(why);
}

void LevelReader::Stop(const std::string& why) {
    if (stopped) return;
    refusals.push_back(why);
    stopped = true;
}

void LevelReader::Skip() {
    uint32_t word;
    ReadWord(&word);
}

std::vector<std::string> LevelReader::TakeRefusals() {
    std::vector<std::string> taken;
    taken.swap(refusals);
    return taken;
}

// A clean end of file also leaves the reader marked short, since ReadWord got fewer than 4 bytes.
bool LevelReader::NextTag(uint32_t* tag) {
    if (Failed()) return false;
    uint32_t word;
    if (!ReadWord(&word)) {
        // A file that ends between records is complete; one that ends inside a tag is not.
        return false;
    }
    *tag = word;
    return true;
}

// --- writing

void LevelWriter::Word(uint32_t word) {
    uint8_t b[4];
    port::WriteLe32(b, word);
    bytes.insert(bytes.end(), b, b + 4);
}

void LevelWriter::Int(int32_t& value) {
    Word(uint32_t(value));
}

void LevelWriter::Real(float& value) {
    double scaled = double(value) * 65536.0;
    // Negated so that NaN is refused too. 1.5 becomes 98304 and fits; 32768.0 becomes 2147483648,
    // one past the limit.
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) {
        Refuse("real " + std::to_string(value) + " does not fit 16.16");
        return;
    }
    Word(uint32_t(DoubleToNearestInt(scaled)));
}

void LevelWriter::Pair(Vec2& value) {
    Real(value.x);
    Real(value.y);
}

void LevelWriter::Vector(Vec3& value) {
    Real(value.x);
    Real(value.y);
    Real(value.z);
}

void LevelWriter::Name(char (&name)[kModelNameLength + 1]) {
    // Exactly 16 bytes go out; the terminator stays behind.
    bytes.insert(bytes.end(), name, name + kModelNameLength);
}

void LevelWriter::ExpectTag(uint32_t tag, const char*, unsigned) {
    Tag(tag);
}

void LevelWriter::Tag(uint32_t tag) {
    Word(tag);
}

void LevelWriter::Refuse(const std::string& why) {
    // The first reason is kept.
    if (refused) return;
    refused = true;
    reason = why;
}

void LevelWriter::Stop(const std::string& why) {
    Refuse(why);
}

void LevelWriter::Skip() {
    Word(0);
}

uint32_t RecordTag(const LevelRecord& record) {
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::kTag; }, record);
}

bool LevelFile::Encode(std::vector<uint8_t>* out, std::string* error) const {
    LevelWriter writer;
    LevelHeader h = header;
    h.Transfer(writer);
    for (const LevelRecord& record : records) {
        writer.Tag(RecordTag(record));
        std::visit(
            [&writer](const auto& r) {
                // Transfer takes its fields by non-const reference, so a const record is written
                // from a copy.
                auto copy = r;
                copy.Transfer(writer);
            },
            record);
    }
    // On failure the caller's buffer stays as it was.
    if (writer.Failed()) {
        if (error) *error = writer.RefusalReason();
        return false;
    }
    *out = writer.Bytes();
    return true;
}
