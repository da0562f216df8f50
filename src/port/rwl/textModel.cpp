// Text model format: one statement per line, '#' starts a comment.
#include "port/rwl/modelFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace port::rwl {

// Walks the clump tree depth first and stops at the first rule broken, so error holds a single
// reason. It is left alone on success and may be null. WriteTextModel runs this before formatting,
// and CheckComplete runs it on what was parsed.
bool ValidateModel(const ModelDesc& model, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (model.materials.size() > std::size_t(kMaxMaterials)) return fail("too many materials");
    for (const ModelMaterial& m : model.materials) {
        if (m.texture.size() > kMaxNameLength || m.mask.size() > kMaxNameLength)
            return fail("name too long");
        for (float f :
             {m.colour[0], m.colour[1], m.colour[2], m.ambient, m.diffuse, m.specular, m.opacity})
            if (!std::isfinite(f)) return fail("material value is not a number");
    }
    // The count spans the whole tree, not one branch: a root with two parts that hold one part
    // each counts as 5.
    int clumps = 0;
    auto check = [&](auto&& self, const ModelClump& c, int depth) -> bool {
        // The root has depth 1, so the limit includes it. Testing before going down also bounds
        // the recursion itself.
        if (depth > kMaxModelDepth) return fail("parts nested too deeply");
        if (++clumps > kMaxModelClumps) return fail("too many parts");
        if (c.vertices.size() > std::size_t(kMaxClumpVertices)) return fail("too many vertices");
        if (c.polygons.size() > std::size_t(kMaxClumpPolygons)) return fail("too many polygons");
        for (const ModelVertex& v : c.vertices)
            for (float f : {v.x, v.y, v.z, v.u, v.v})
                if (!std::isfinite(f)) return fail("vertex value is not a number");
        for (float f : c.transform)
            if (!std::isfinite(f)) return fail("transform value is not a number");
        for (float f : c.joint)
            if (!std::isfinite(f)) return fail("joint value is not a number");
        for (const ModelPolygon& p : c.polygons) {
            if (p.count != 3 && p.count != 4) return fail("polygon must have 3 or 4 vertices");
            // The negative test comes first because the cast to an unsigned type would turn -1
            // into a huge index. For a triangle the fourth index is not looked at.
            for (int i = 0; i < p.count; ++i)
                if (p.index[i] < 0 || std::size_t(p.index[i]) >= c.vertices.size())
                    return fail("polygon refers to a missing vertex");
            // -1 stands for no material. With two materials, -1, 0 and 1 pass and 2 is refused.
            if (p.material < -1 || p.material >= int(model.materials.size()))
                return fail("polygon refers to a missing material");
            if (!std::isfinite(p.faceValue)) return fail("face value is not a number");
        }
        for (const ModelClump& part : c.parts)
            if (!self(self, part, depth + 1)) return false;
        return true;
    };
    return check(check, model.root, 1);
}

namespace {

// Nine significant digits are enough for a float to read back as the same value. The leading space
// lets a value follow a keyword or another value directly.
void PutFloat(std::ostringstream& out, float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %.9g", double(f));
    out << buffer;
}

// In a 4 by 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5. The comparison is
// exact, so a matrix that is only close to identity is still written out.
bool IsIdentity(const float m[16]) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5) == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

// Writes one clump and, by recursion, its parts. Zero tag and flags and identity matrices are left
// out, so a reader has them only from what a fresh ModelClump holds. Vertices must come before
// polygons, because ReadPolygon checks each number against the vertices read so far.
void FormatClump(std::ostringstream& out, const ModelClump& c, int indent) {
    std::string pad(std::size_t(indent) * 2, ' ');
    out << pad << "clump\n";
    std::string in = pad + "  ";
    if (c.tag) out << in << "tag " << c.tag << "\n";
    if (c.flags) out << in << "flags " << c.flags << "\n";
    if (!IsIdentity(c.transform)) {
        out << in << "transform";
        for (float f : c.transform) PutFloat(out, f);
        out << "\n";
    }
    if (!IsIdentity(c.joint)) {
        out << in << "joint";
        for (float f : c.joint) PutFloat(out, f);
        out << "\n";
    }
    for (const ModelVertex& v : c.vertices) {
        out << in << "vertex";
        for (float f : {v.x, v.y, v.z}) PutFloat(out, f);
        // Both coordinates are written when either is set: 0 and 0.5 give "uv 0 0.5", while 0 and
        // 0 give nothing.
        if (v.u != 0.0f || v.v != 0.0f) {
            out << " uv";
            PutFloat(out, v.u);
            PutFloat(out, v.v);
        }
        out << "\n";
    }
    for (const ModelPolygon& p : c.polygons) {
        // Any count other than 3 is called a quad; ValidateModel lets only 3 and 4 through, so it
        // has to run first.
        out << in << (p.count == 3 ? "triangle" : "quad");
        // Numbers in the text start at 1: index 0 is written as 1, and ReadPolygon subtracts it
        // again.
        for (int i = 0; i < p.count; ++i) out << " " << (p.index[i] + 1);
        // No material (-1) is written as nothing, which ReadPolygon turns back into -1.
        if (p.material >= 0) out << " material " << (p.material + 1);
        if (p.faceValue != 1.0f) {
            out << " face";
            PutFloat(out, p.faceValue);
        }
        out << "\n";
    }
    // The deeper indent is only for people; StatementWords drops it, and nesting is told by
    // "clump" and "end" alone.
    for (const ModelClump& part : c.parts) FormatClump(out, part, indent + 1);
    out << pad << "end\n";
}

// The whole token must be a number: "1.5x" stops at the x and is refused. The empty token needs
// its own test, since strtof would stop at its end and pass it as 0. "nan", "inf" and a value too
// large for a float, such as 1e50, fail the finite test. The output is untouched on failure.
bool ParseFloat(const std::string& token, float* out) {
    if (token.empty()) return false;
    char* end = nullptr;
    float f = std::strtof(token.c_str(), &end);
    if (*end != '\0' || !std::isfinite(f)) return false;
    *out = f;
    return true;
}

// Base 10 only, with both bounds included: "0x10" stops at the x and is refused. As in ParseFloat,
// the output changes only on success.
bool ParseInt(const std::string& token, long lo, long hi, long* out) {
    if (token.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(token.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A name must survive as one word of a line, so spaces, control characters and '#' are refused.
// The cast keeps bytes from 128 up, as in UTF-8 names, from counting as negative and being
// refused.
bool IsName(const std::string& s) {
    if (s.empty() || s.size() > kMaxNameLength) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 32 || c == '#') return false;
    return true;
}

} // namespace

// Does no checking of its own; WriteTextModel validates first. The order of header, materials and
// root clump is the one TextModelReader insists on.
std::string FormatTextModel(const ModelDesc& model) {
    std::ostringstream out;
    out << "vesker-model 1\n";
    for (const ModelMaterial& m : model.materials) {
        out << "material colour";
        for (float f : m.colour) PutFloat(out, f);
        out << " surface";
        PutFloat(out, m.ambient);
        PutFloat(out, m.diffuse);
        PutFloat(out, m.specular);
        if (m.opacity != 1.0f) {
            out << " opacity";
            PutFloat(out, m.opacity);
        }
        if (m.option) out << " option " << m.option;
        if (!m.texture.empty()) out << " texture " << m.texture;
        if (!m.mask.empty()) out << " mask " << m.mask;
        out << "\n";
    }
    FormatClump(out, model.root, 0);
    return out.str();
}

namespace {

// A statement is the words of one line, the comment cut off. Each reader below returns
// the reason a statement is refused, or an empty text when it is taken.
using Words = std::vector<std::string>;

// Takes a copy because the line is cut in place. Extraction treats a carriage return as white
// space, so lines ending in CR LF give the same words. A blank or comment-only line gives an empty
// list.
Words StatementWords(std::string line) {
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    Words t;
    std::istringstream words(line);
    std::string w;
    while (words >> w) t.push_back(w);
    return t;
}

// "material" followed by fields of a name and its values, in any order.
std::string ReadMaterial(const Words& t, ModelMaterial* m) {
    // The loop has no step of its own: each branch moves i past its keyword and values. A field
    // given twice keeps the later value.
    for (std::size_t i = 1; i < t.size();) {
        const std::string& field = t[i];
        // Tells whether n values follow the keyword at i. For "material colour 1 2", i is 1 and
        // there are 4 words, so need(3) asks 4 < 4 and fails; the field then drops to the last
        // branch.
        auto need = [&](std::size_t n) { return i + n < t.size(); };
        if (field == "colour" && need(3)) {
            for (int k = 0; k < 3; ++k)
                if (!ParseFloat(t[i + 1 + std::size_t(k)], &m->colour[k])) return "bad colour";
            i += 4;
        } else if (field == "surface" && need(3)) {
            if (!ParseFloat(t[i + 1], &m->ambient) || !ParseFloat(t[i + 2], &m->diffuse) ||
                !ParseFloat(t[i + 3], &m->specular))
                return "bad surface";
            i += 4;
        } else if (field == "opacity" && need(1)) {
            if (!ParseFloat(t[i + 1], &m->opacity) || m->opacity < 0.0f || m->opacity > 1.0f)
                return "bad opacity";
            i += 2;
        } else if (field == "option" && need(1)) {
            long v;
            // long may be wider than 32 bits, so the range is what makes the cast below lossless.
            if (!ParseInt(t[i + 1], INT32_MIN, INT32_MAX, &v)) return "bad option";
            m->option = std::int32_t(v);
            i += 2;
        } else if (field == "texture" && need(1)) {
            if (!IsName(t[i + 1])) return "bad texture name";
            m->texture = t[i + 1];
            i += 2;
        } else if (field == "mask" && need(1)) {
            if (!IsName(t[i + 1])) return "bad mask name";
            m->mask = t[i + 1];
            i += 2;
        } else {
            return "unknown or incomplete material field \"" + field + "\"";
        }
    }
    return {};
}

// "tag n", "flags n", "transform" or "joint" with 16 numbers.
std::string ReadClumpValue(const Words& t, ModelClump* c) {
    const std::string& key = t[0];
    if (key == "tag" || key == "flags") {
        long v;
        if (t.size() != 2 || !ParseInt(t[1], INT32_MIN, INT32_MAX, &v)) return "bad " + key;
        (key == "tag" ? c->tag : c->flags) = std::int32_t(v);
        return {};
    }
    // 17 words are the keyword and its 16 numbers.
    if (t.size() != 17) return key + " needs 16 numbers";
    // Numbers go straight into the clump, so a bad one leaves the matrix partly changed. That does
    // not reach the caller, because ParseTextModel gives up the whole model at the first refused
    // statement.
    float* m = key == "transform" ? c->transform : c->joint;
    for (std::size_t i = 0; i < 16; ++i)
        if (!ParseFloat(t[i + 1], &m[i])) return "bad number in " + key;
    return {};
}

// "vertex x y z [uv u v]".
std::string ReadVertex(const Words& t, ModelClump* c) {
    // Testing before adding keeps an oversized file from growing the list past the limit while it
    // is being read.
    if (c->vertices.size() >= std::size_t(kMaxClumpVertices)) return "too many vertices";
    ModelVertex v;
    // Either 4 words, or 7 with "uv" as the fifth; a lone u without v is refused.
    if (t.size() != 4 && !(t.size() == 7 && t[4] == "uv")) return "vertex needs x y z [uv u v]";
    if (!ParseFloat(t[1], &v.x) || !ParseFloat(t[2], &v.y) || !ParseFloat(t[3], &v.z))
        return "bad vertex position";
    if (t.size() == 7 && (!ParseFloat(t[5], &v.u) || !ParseFloat(t[6], &v.v)))
        return "bad texture coordinates";
    c->vertices.push_back(v);
    return {};
}

// "triangle a b c" or "quad a b c d" (vertex numbers from 1), then "material n" (0: none)
// and "face f" in any order.
std::string ReadPolygon(const Words& t, std::size_t materialCount, ModelClump* c) {
    const std::string& key = t[0];
    if (c->polygons.size() >= std::size_t(kMaxClumpPolygons)) return "too many polygons";
    ModelPolygon p;
    p.count = key == "triangle" ? 3 : 4;
    // Set here so that a polygon without a "material" field has none.
    p.material = -1;
    if (t.size() < std::size_t(p.count) + 1)
        return key + " needs " + std::to_string(p.count) + " vertices";
    for (int i = 0; i < p.count; ++i) {
        long v;
        // The upper bound is the number of vertices read so far in this same clump, so a polygon
        // cannot use a later vertex or one of a parent. With no vertices yet the range 1 to 0 is
        // empty and every number is refused.
        if (!ParseInt(t[std::size_t(i) + 1], 1, long(c->vertices.size()), &v))
            return key + " refers to a missing vertex";
        p.index[i] = int(v - 1);
    }
    // Starts after the vertex numbers, at word 4 for a triangle, and takes name and value in
    // pairs. A last name without a value is caught before the word after it is read.
    for (std::size_t i = std::size_t(p.count) + 1; i < t.size(); i += 2) {
        if (i + 1 >= t.size()) return "incomplete field \"" + t[i] + "\"";
        if (t[i] == "material") {
            long v;
            // With two materials the numbers 0, 1 and 2 are taken and become -1, 0 and 1.
            if (!ParseInt(t[i + 1], 0, long(materialCount), &v))
                return key + " refers to a missing material";
            p.material = int(v - 1);
        } else if (t[i] == "face") {
            if (!ParseFloat(t[i + 1], &p.faceValue)) return "bad face value";
        } else {
            return "unknown field \"" + t[i] + "\"";
        }
    }
    c->polygons.push_back(p);
    return {};
}

// The model as far as it is read: the header, then the materials, then one clump whose
// parts nest between "clump" and "end".
class TextModelReader {
public:
    // Expects at least one word; ParseTextModel skips blank lines before calling. What is allowed
    // depends on the state: the header first, then materials, then statements that go to the
    // innermost open clump.
    std::string Statement(const Words& t) {
        const std::string& key = t[0];
        if (!haveHeader_) {
            if (key != "vesker-model" || t.size() != 2 || t[1] != "1")
                return "expected \"vesker-model 1\"";
            haveHeader_ = true;
            return {};
        }
        // These two are handled before the test for an open clump, because both may stand outside
        // one.
        if (key == "material") return Material(t);
        if (key == "clump") return OpenClump(t);
        if (open_.empty())
            return closedRoot_ ? "text after the clump" : "statement outside a clump";
        ModelClump& c = *open_.back();
        if (key == "end") return CloseClump(t);
        if (key == "tag" || key == "flags" || key == "transform" || key == "joint")
            return ReadClumpValue(t, &c);
        if (key == "vertex") return ReadVertex(t, &c);
        if (key == "triangle" || key == "quad") return ReadPolygon(t, model_.materials.size(), &c);
        return "unknown statement \"" + key + "\"";
    }

    // What is wrong with the whole, once every line is read.
    std::string CheckComplete() const {
        if (!haveHeader_) return "empty file";
        if (!haveRoot_) return "no clump";
        if (!open_.empty()) return "clump not closed with end";
        std::string why;
        // Besides repeating the limits checked line by line, this is where the total number of
        // clumps is limited; OpenClump looks only at the depth.
        if (!ValidateModel(model_, &why)) return why;
        return {};
    }

    // Leaves the reader's own model moved from, so it is called once, after CheckComplete has
    // passed.
    ModelDesc TakeModel() { return std::move(model_); }

private:
    std::string Material(const Words& t) {
        // The material list is final once the root opens, which lets ReadPolygon check a material
        // number at once.
        if (haveRoot_) return "materials must come before the clump";
        if (model_.materials.size() >= std::size_t(kMaxMaterials)) return "too many materials";
        ModelMaterial m;
        if (std::string why = ReadMaterial(t, &m); !why.empty()) return why;
        model_.materials.push_back(m);
        return {};
    }

    std::string OpenClump(const Words& t) {
        if (t.size() != 1) return "clump takes no values";
        if (open_.empty()) {
            if (haveRoot_) return "a file holds one clump";
            haveRoot_ = true;
            open_.push_back(&model_.root);
        } else {
            // open_ counts the root, so the new part would have depth size + 1. This is the same
            // limit that ValidateModel applies.
            if (int(open_.size()) >= kMaxModelDepth) return "parts nested too deeply";
            // Growing this list may move the earlier parts in memory. The pointers in open_ stay
            // good because those parts are already closed, and open_ holds only the chain from the
            // root to this parent.
            open_.back()->parts.emplace_back();
            open_.push_back(&open_.back()->parts.back());
        }
        return {};
    }

    std::string CloseClump(const Words& t) {
        if (t.size() != 1) return "end takes no values";
        // Statement has already made sure that a clump is open, so there is something to pop.
        open_.pop_back();
        if (open_.empty()) closedRoot_ = true;
        return {};
    }

    ModelDesc model_;
    std::vector<ModelClump*> open_; // clumps being read, innermost last
    bool haveHeader_ = false, haveRoot_ = false, closedRoot_ = false;
};

} // namespace

// The model is written only when the whole text is accepted; on failure it keeps its old contents.
bool ParseTextModel(const std::string& text, ModelDesc* model, std::string* error) {
    TextModelReader reader;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        // A fault of the whole, such as a clump left open, carries the number of the last line
        // read, or 0 for an empty text.
        if (error) *error = "model line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline is still read; setting at to end + 1 then passes the size
        // and ends the loop.
        if (end == std::string::npos) end = text.size();
        Words t = StatementWords(text.substr(at, end - at));
        at = end + 1;
        // Counted before blank lines are skipped, so the number matches the one an editor shows.
        ++lineNumber;
        if (t.empty()) continue;
        if (std::string why = reader.Statement(t); !why.empty()) return fail(why);
    }
    if (std::string why = reader.CheckComplete(); !why.empty()) return fail(why);
    *model = reader.TakeModel();
    return true;
}

bool WriteTextModel(const std::string& path, const ModelDesc& model, std::string* error) {
    // A refused model stops here, before the file on disk is touched.
    if (!ValidateModel(model, error)) return false;
    std::string text = FormatTextModel(model);
    return WriteFileAtomically(path, text.data(), text.size(), error);
}

bool ReadTextModel(const std::string& path, ModelDesc* model, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxModelFileBytes, &bytes, error)) return false;
    std::string text(bytes.begin(), bytes.end());
    // The number parsers work on C strings and would take a zero byte as the end of a word, so
    // such a file is refused as a whole.
    if (text.find('\0') != std::string::npos) {
        if (error) *error = path + ": not a text model";
        return false;
    }
    if (!ParseTextModel(text, model, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace port::rwl
