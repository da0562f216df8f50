/*
 * Draws walls and placed models from far to near by repeated passes over two lists. An instance
 * waits while something undrawn lies behind it, is drawn once nothing does, and is then marked in
 * renderState so that later passes skip it. When neither kind of pass can draw, one instance is
 * forced out to break the tie. The 2D tests take the eye as the origin.
 */
#include "front/view/sortedDraw.h"

#include "front/models/modelInstance.h"
#include "match/gameSystems.h"
#include "platform/core/gameAssert.h"

#include <cstring>

using namespace port::rwl;

namespace {

constexpr const char* kSource = "sortedDraw";

float Cross(float ux, float uy, float vx, float vy) {
    return ux * vy - uy * vx;
}

// Unlike a comparison with zero, this tells -0.0 from 0.0.
bool SignBit(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 31) != 0;
}

// |a| < |b| on the bit patterns (the magnitudes of finite floats order as integers).
bool MagnitudeBelow(float a, float b) {
    int32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return (x & 0x7FFFFFFF) < (y & 0x7FFFFFFF);
}

float Squared(float x, float y) {
    return x * x + y * y;
}

// Ground-plane points of an instance relative to the eye.
struct Flat {
    float x, y;
};
Flat PointOf(const ModelInstance* m, const Vec3& eye) {
    return {m->position.x - eye.x, m->position.y - eye.y};
}
Flat StartOf(const ModelInstance* m, const Vec3& eye) {
    return {m->sortPoints[0].x - eye.x, m->sortPoints[0].y - eye.y};
}
Flat EndOf(const ModelInstance* m, const Vec3& eye) {
    return {m->sortPoints[1].x - eye.x, m->sortPoints[1].y - eye.y};
}

int ClassifyModel(const ModelInstance* p, const ModelInstance* w, const Vec3& eye) {
    Flat q = PointOf(p, eye), a = StartOf(w, eye), b = EndOf(w, eye);
    return ClassifyModelBySegment(q.x, q.y, a.x, a.y, b.x, b.y);
}

int ClassifyPoint(const Flat& q, const ModelInstance* w, const Vec3& eye) {
    Flat a = StartOf(w, eye), b = EndOf(w, eye);
    return ClassifyPointBySegment(q.x, q.y, a.x, a.y, b.x, b.y);
}

// Both lists must come sorted farthest first, since the stall rule and the final sweep take list
// order as depth order. An instance whose renderState is nonzero on entry is neither drawn nor
// holds others back.
class SortedPass {
public:
    SortedPass(const Vec3& eye, int placedCount, ModelInstance** placed, int wallCount,
               ModelInstance** walls)
        : eye_(eye), p_(placed), w_(walls), pn_(placed ? placedCount : 0),
          wn_(walls ? wallCount : 0) {}

    void Run() {
        Trim(p_, &pi_, &pn_);
        Trim(w_, &wi_, &wn_);
        pj_ = pi_;
        wj_ = wi_;
        // Every round draws at least one instance (the stall rule), so this ends.
        for (;;) {
            int counter = 0;
            for (;;) {
                // Counts passes in a row that drew nothing. If the walls draw (0) and the placed
                // models do not (1), the walls get another try before the tie is broken.
                ++counter;
                if (WallPass()) counter = 0;
                if (wj_ >= wn_) {
                    // With no walls left there is nothing to test the models against, so list
                    // order decides.
                    for (int i = pj_; i < pn_; ++i)
                        if (p_[i]->renderState == 0) Draw(p_[i]);
                    ClearMarks();
                    return;
                }
                ++counter;
                if (PointPass()) counter = 0;
                if (counter >= 2) break;
            }
            Stall();
        }
    }

private:
    static void Trim(ModelInstance** list, int* start, int* count) {
        while (*start < *count && list[*start]->renderState != 0) ++*start;
        while (*count > *start && list[*count - 1]->renderState != 0) --*count;
    }

    void Draw(ModelInstance* m) {
        DrawModelInstance(m);
        m->renderState |= kRenderDrawing;
    }

    static void Advance(ModelInstance** list, int* mark, int count) {
        while (*mark < count && list[*mark]->renderState != 0) ++*mark;
    }

    bool WallPass() {
        bool drew = false, deferredAny = false;
        for (int i = wj_; i < wn_; ++i) {
            ModelInstance* w = w_[i];
            if (w->renderState != 0) {
                // The cursor passes only finished walls; after a deferral it stays, so that the
                // next pass finds the deferred one.
                if (!deferredAny && i == wj_) ++wj_;
                continue;
            }
            w->renderState |= kRenderDrawing; // for the moment: not among "the other walls"
            bool deferred = false;
            for (int k = pj_; k < pn_ && !deferred; ++k) {
                ModelInstance* p = p_[k];
                if (p->renderState != 0) continue;
                // A model behind the wall goes first, unless model and eye are both at or above
                // the wall's top, where the wall cannot cover it.
                if ((p->position.z < w->top || eye_.z < w->top) && ClassifyModel(p, w, eye_) == 3)
                    deferred = true;
            }
            Flat a = StartOf(w, eye_);
            for (int k = wj_; k < wn_ && !deferred; ++k) {
                ModelInstance* v = w_[k];
                if (v->renderState != 0) continue;
                Flat va = StartOf(v, eye_), vb = EndOf(v, eye_);
                // The last test catches a long wall behind this one whose ends both fall outside
                // the angle this one covers.
                if (ClassifyPoint(va, w, eye_) == 3 || ClassifyPoint(vb, w, eye_) == 3 ||
                    ClassifyPoint(a, v, eye_) == 1)
                    deferred = true;
            }
            if (deferred) {
                w->renderState &= ~kRenderDrawing;
                deferredAny = true;
            } else {
                DrawModelInstance(w);
                drew = true;
                if (!deferredAny && i == wj_) ++wj_;
            }
        }
        Advance(w_, &wj_, wn_);
        return drew;
    }

    bool PointPass() {
        bool drew = false, deferredAny = false;
        for (int i = pj_; i < pn_; ++i) {
            ModelInstance* p = p_[i];
            if (p->renderState != 0) {
                if (!deferredAny && i == pj_) ++pj_;
                continue;
            }
            bool deferred = false;
            for (int k = wj_; k < wn_ && !deferred; ++k) {
                ModelInstance* w = w_[k];
                if (w->renderState != 0) continue;
                // A model at or above the wall's top, seen from higher still, waits for the wall
                // wherever it stands. WallPass ignores such a pair, so the two never wait on each
                // other.
                if (w->top <= p->position.z) {
                    if (p->position.z < eye_.z) deferred = true;
                } else if (ClassifyModel(p, w, eye_) == 1) {
                    deferred = true;
                }
            }
            if (deferred) {
                deferredAny = true;
            } else {
                Draw(p);
                drew = true;
                if (!deferredAny && i == pj_) ++pj_;
            }
        }
        Advance(p_, &pj_, pn_);
        return drew;
    }

    void Stall() {
        Advance(p_, &pj_, pn_);
        Advance(w_, &wj_, wn_);
        if (wj_ >= wn_) return; // the next wall pass ends the drawing
        // Bit 2 puts the model behind the wall, so it goes first; otherwise the wall does.
        if (pj_ < pn_ && (ClassifyModel(p_[pj_], w_[wj_], eye_) & 2)) {
            Draw(p_[pj_]);
            Advance(p_, &pj_, pn_);
        } else {
            Draw(w_[wj_]);
            Advance(w_, &wj_, wn_);
        }
    }

    // Starts from the trimmed ranges, not the cursors, which have moved past what was drawn. Other
    // renderState bits are kept.
    void ClearMarks() {
        for (int i = pi_; i < pn_; ++i) p_[i]->renderState &= ~kRenderDrawing;
        for (int i = wi_; i < wn_; ++i) w_[i]->renderState &= ~kRenderDrawing;
    }

    Vec3 eye_;
    ModelInstance** p_;
    ModelInstance** w_;
    int pi_ = 0, pn_, pj_ = 0;
    int wi_ = 0, wn_, wj_ = 0;
};

} // namespace

// Both cross products with the segment's direction scale with distance from the eye's parallel, so
// comparing magnitudes compares depth. For a segment (-1,2) to (1,2), ca is -4; the point (0,3)
// gives cp -6 and lies between the ends, so the result is 3, while (0,1) gives -2 and the result
// 1.
int ClassifyPointBySegment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float ca = Cross(ax, ay, dx, dy), cp = Cross(px, py, dx, dy);
    if (SignBit(ca) != SignBit(cp)) return 0;
    if (Squared(px - ax, py - ay) < 0.01f || Squared(px - bx, py - by) < 0.01f) return 0;
    int result = 0;
    if (SignBit(Cross(px, py, ax, ay)) != SignBit(Cross(px, py, bx, by))) result |= 1;
    if (MagnitudeBelow(ca, cp)) result |= 2;
    return result;
}

// A model touching an end counts as in front, so it waits for the wall; one outside the angle can
// still overlap the wall by its width.
int ClassifyModelBySegment(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float ca = Cross(ax, ay, dx, dy), cp = Cross(px, py, dx, dy);
    if (SignBit(ca) != SignBit(cp)) return 0;
    if (Squared(px - ax, py - ay) < 0.01f || Squared(px - bx, py - by) < 0.01f) return 1;
    if (SignBit(Cross(px, py, ax, ay)) == SignBit(Cross(px, py, bx, by)))
        return ClassifyDiscBySegmentEnds(px, py, ax, ay, bx, by);
    return MagnitudeBelow(ca, cp) ? 3 : 1;
}

int ClassifyDiscBySegmentEnds(float px, float py, float ax, float ay, float bx, float by) {
    const float pp = Squared(px, py);
    if (pp < 0.25f) return 1;
    const float ends[2][2] = {{ax, ay}, {bx, by}};
    for (const auto& e : ends) {
        float dot = px * e[0] + py * e[1];
        float ee = Squared(e[0], e[1]);
        // True when the end's direction falls between the disc's tangents from the eye. For a disc
        // at (0,2) and an end at (0.2,1), dot squared is 4 against 1.04 * 3.75 = 3.9, and the end
        // is nearer, giving 3.
        if (dot * dot > ee * (pp - 0.25f)) return ee < pp ? 3 : 1;
    }
    return 0;
}

float SegmentDistanceSquared(float ax, float ay, float bx, float by, float px, float py) {
    const float abx = bx - ax, aby = by - ay;
    const float apx = px - ax, apy = py - ay;
    const float ab = abx * abx + aby * aby;
    const float ap = apx * apx + apy * apy;
    const float bp = Squared(px - bx, py - by);
    // The distance to the line counts only when both ends are nearer than the segment is long. For
    // (0,0) to (4,0) and the point (1,2), 5 and 13 are below 16, giving 64 / 16 = 4. A segment of
    // no length fails the test, so nothing is divided by zero.
    if (ab > ap && bp < ab) {
        const float cross = apx * aby - apy * abx;
        return cross * cross / ab;
    }
    return bp < ap ? bp : ap; // ties take AP
}

void (*gModelDrawObserver)(ModelInstance* instance) = nullptr;

void DrawModelInstance(ModelInstance* instance) {
    if (!instance) return;
    if (gModelDrawObserver) gModelDrawObserver(instance);
    if (instance->kind == 4 || instance->childCount > 0) {
        GAME_ASSERT_AT(gWorldScene, kSource, __LINE__);
        if (!gWorldScene) return;
        // Added for this one render only; the add and the remove must stay paired.
        instance->AddDrawnClump();
        RwlRenderScene(gWorldScene);
        instance->RemoveDrawnClump();
        return;
    }
    if (RwlClump* clump = instance->PrepareClump()) RwlRenderClump(clump);
}

void DrawSortedModels(const Vec3& eye, int placedCount, ModelInstance** placed, int wallCount,
                      ModelInstance** walls) {
    SortedPass(eye, placedCount, placed, wallCount, walls).Run();
}
