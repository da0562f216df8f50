// Every model file the model kinds use, from one description per family: clean geometric
// shapes in flat colours (a few textured), lit by their facing, at three levels of detail
// where the table has them. Cycle parts, exhausts and seats sit at the cycle type table's
// offsets; flames stretch along -y from the exhaust with their tip at vertex 6; cables and
// hooks lie along +y from 0 to 1; riders are built on the rider skeleton
// (world/animationSkeleton.h); shadows are flat at z = 0.
#include "meshes.h"
#include "viewData.h"

#include "front/models/modelCache.h"
#include "match/cycleTables.h"
#include "world/animationSkeleton.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mkdata {
namespace {

using port::rwl::ModelDesc;

// Levels run from 0, the finest, to 2. The lower limits keep a prism closed and solid. Of 8 sides,
// level 1 keeps 5 and level 2 keeps 4; of 6, they keep 4 and 3.
int Sides(int level, int high) {
    return level == 0 ? high : (level == 1 ? std::max(4, high * 2 / 3) : std::max(3, high / 2));
}

const Rgb kCycleColours[10] = {{210, 40, 40},  {40, 90, 210},  {240, 190, 30}, {40, 170, 70},
                               {200, 90, 220}, {240, 120, 30}, {30, 190, 200}, {230, 230, 230},
                               {90, 90, 100},  {160, 40, 120}};

// --- rocket cycles

void CycleBody(Mesh& m, int type, int level, bool damaged) {
    // Both tables are indexed by the cycle type, 0 to 9: the first gives the hull's measures, the
    // second the places of the seat, exhausts and mounts.
    const BodyGeometry& g = kBodyGeometry[type];
    const CycleTypeRecord& t = kCycleTypeTable[type];
    Rgb paint = damaged ? Shade(kCycleColours[type], 0.55f) : kCycleColours[type];
    int body = m.Material(paint);
    int trim = m.Material(damaged ? Rgb{40, 35, 30} : Rgb{45, 45, 55});
    int metal = m.Material({170, 170, 180});
    int glow = m.Material({255, 150, 40});
    const int n = Sides(level, 8);
    // Hull: nose cone, middle, tail, along y.
    float mid = 0.5f * (g.noseTop + g.tailTop);
    // Damage lowers the tail end and the nose tip by 0.08. The joint at y = 0 stays at z = 0.05,
    // so the two hull pieces still meet there.
    float sag = damaged ? 0.08f : 0.0f;
    // Tail and nose share the point (0, 0, 0.05) and the radius noseHalfWidth at it; change one
    // and the hull shows a step.
    m.Tube({0, -g.tailLength, 0.0f - sag}, {0, 0, 0.05f}, g.tailHalfWidth, g.noseHalfWidth, n,
           body);
    m.Tube({0, 0, 0.05f}, {0, g.noseLength, -0.02f - sag}, g.noseHalfWidth, 0.05f, n, body);
    if (level < 2) {
        // Fairing above the nose and a fin at the tail.
        m.Box({0, g.noseLength * 0.35f, mid}, {g.noseHalfWidth * 1.2f, g.noseLength * 0.5f, 0.12f},
              trim);
        m.Box({0, -g.tailLength * 0.7f, g.tailTop + 0.1f}, {0.05f, 0.4f, 0.25f}, trim);
    }
    // Seat at the table's seat offset.
    m.Box({t.seat[0], t.seat[1], t.seat[2] + 0.35f}, {0.36f, 0.5f, 0.12f}, trim);
    // Exhaust nozzles at the table's offsets, pointing backwards.
    for (int e = 0; e < t.exhaustCount; ++e) {
        P3 at{t.exhausts[e][0], t.exhausts[e][1], t.exhausts[e][2]};
        // The nozzle starts 0.3 ahead of the table's point and widens towards it, so its mouth
        // lies exactly at the exhaust offset.
        m.Tube({at.x, at.y + 0.3f, at.z}, at, 0.09f, 0.13f, Sides(level, 6), metal);
        if (level == 0) m.Disc({at.x, at.y - 0.01f, at.z}, 0.08f, 0.08f, 6, glow);
    }
    // Side-part stubs at the mounts.
    for (const float* mount : {t.rightMount, t.leftMount})
        m.Box({mount[0] * 0.6f, mount[1], mount[2]}, {std::fabs(mount[0]) * 0.8f, 0.2f, 0.08f},
              trim);
}

// An exhaust pod in the body's space: over the exhausts on its side, or beside a centred one.
void ExhaustPod(Mesh& m, int type, int level, bool damaged, bool right) {
    // Unlike CyclePart, this is placed with the body's own offsets, so the pod must be drawn at
    // the body's origin to fit.
    const CycleTypeRecord& t = kCycleTypeTable[type];
    int body =
        m.Material(damaged ? Shade(kCycleColours[type], 0.5f) : Shade(kCycleColours[type], 0.85f));
    int metal = m.Material(damaged ? Rgb{60, 55, 50} : Rgb{150, 150, 160});
    float side = right ? 1.0f : -1.0f;
    bool any = false;
    for (int e = 0; e < t.exhaustCount; ++e) {
        float x = t.exhausts[e][0];
        // Multiplying by side makes the wanted side positive. An exhaust at x = 0.3 counts for the
        // right pod and gives -0.3 for the left; one at x = 0 is skipped for both.
        if (x * side <= 0.01f) continue;
        any = true;
        P3 at{x, t.exhausts[e][1], t.exhausts[e][2]};
        // The radius of 0.15 to 0.16 is larger than the body's nozzle, at most 0.13, so the pod
        // sleeves it and leaves the last 0.05 of it showing.
        m.Tube({at.x, at.y + 0.45f, at.z}, {at.x, at.y + 0.05f, at.z}, 0.15f, 0.16f,
               Sides(level, 6), metal);
        m.Box({at.x, at.y + 0.3f, at.z + 0.14f}, {0.12f, 0.35f, 0.06f}, body);
    }
    // With no exhaust on this side, as when the single one is centred, a plain box stands 0.22 out
    // from the middle, level with the first exhaust. Without it the model would have no polygons
    // and Describe would report none.
    if (!any) {
        P3 at{0.22f * side, t.exhausts[0][1] + 0.35f, t.exhausts[0][2]};
        m.Box(at, {0.08f, 0.45f, 0.22f}, body);
    }
}

// Modelled about its own origin, with the same shape for the left and the right side; Describe
// passes no side.
void CyclePart(Mesh& m, int type, int level, bool damaged) {
    Rgb paint = kCycleColours[type];
    int body = m.Material(damaged ? Shade(paint, 0.5f) : Shade(paint, 0.85f));
    int metal = m.Material({150, 150, 160});
    const int n = Sides(level, 6);
    // A launcher pod along y with a muzzle ring at the front.
    float droop = damaged ? -0.12f : 0.0f;
    // Damage drops the front end by 0.12. The muzzle ring starts from the same lowered point, so
    // it stays on the pod.
    m.Tube({0, -0.45f, 0}, {0, 0.45f, droop}, 0.12f, 0.09f, n, body);
    m.Tube({0, 0.45f, droop}, {0, 0.55f, droop}, 0.1f, 0.1f, n, metal);
}

// The value of which picks the form: 0 is the whole cycle with a wide margin, 1 the half at
// positive x, 2 the half at negative x, 3 the full width with the nose cut to 0.6 of its length.
void CycleShadow(Mesh& m, int type, int which) {
    const BodyGeometry& g = kBodyGeometry[type];
    int dark = m.Material({15, 15, 20});
    // With a larger half width of 0.5, form 0 spans x from -0.85 to 0.85 and form 1 from 0 to
    // 0.65.
    float w = std::max(g.noseHalfWidth, g.tailHalfWidth) + (which == 0 ? 0.35f : 0.15f);
    float x0 = which == 1 ? 0.0f : -w, x1 = which == 2 ? 0.0f : w;
    float y0 = -g.tailLength, y1 = g.noseLength * (which == 3 ? 0.6f : 1.0f);
    m.Panel({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, dark);
}

void Scrap(Mesh& m, int type) {
    int body = m.Material(Shade(kCycleColours[type], 0.6f));
    int dark = m.Material({50, 45, 40});
    // The lower box stands on z = 0 and reaches 0.16; the upper one starts at 0.15, so the two
    // overlap slightly and show no gap.
    m.Box({0, 0, 0.08f}, {0.5f, 0.35f, 0.16f}, body);
    m.Box({0.15f, 0.1f, 0.2f}, {0.2f, 0.2f, 0.1f}, dark);
}

// --- riders

void Rider(Mesh& m, int riderType, int level) {
    static const Rgb kSuits[9] = {{200, 40, 40},  {40, 80, 200},   {230, 200, 40},
                                  {40, 160, 60},  {160, 60, 200},  {240, 130, 40},
                                  {30, 180, 190}, {220, 220, 220}, {60, 60, 70}};
    // The remainder keeps any rider type from 0 up inside the nine suits.
    int suit = m.Material(kSuits[riderType % 9]);
    int dark = m.Material(Shade(kSuits[riderType % 9], 0.45f));
    int skin = m.Material({230, 180, 140});
    int visor = m.Material({30, 30, 40});
    const int n = Sides(level, 8);
    const int limb = Sides(level, 6);
    // Every part of the skeleton hangs from its parent at its joint, parents first.
    static const int kOrder[kRiderPartCount] = {0,  7,  14, 15, 8, 9, 10, 11,
                                                12, 13, 1,  2,  3, 4, 5,  6};
    // Filled with copies of m as placeholders and indexed by tag. The vector keeps its size, so
    // the parent reference taken in the loop stays valid while an entry is replaced.
    std::vector<Mesh> parts(kRiderPartCount, m);
    for (int tag : kOrder) {
        const RiderJoint& joint = kRiderSkeleton[tag];
        Mesh& parent = joint.parent < 0 ? m : parts[size_t(joint.parent)];
        // The parent's entry must already be its real part. Were a child made first, its parent
        // entry would still be a copy of m, and the child would hang from the root with an offset
        // meant for the joint.
        parts[size_t(tag)] = parent.Part(tag, {joint.offset[0], joint.offset[1], joint.offset[2]});
    }
    // From here each shape is given in its part's own space with the joint at the origin, so
    // turning a part turns its shape about the joint.
    parts[kRiderPelvis].Box({0, 0, 0}, {0.36f, 0.22f, 0.2f}, dark);
    parts[kRiderWaist].Box({0, 0, 0.1f}, {0.36f, 0.22f, 0.2f}, suit);
    parts[kRiderChest].Box({0, 0, 0.16f}, {0.44f, 0.26f, 0.32f}, suit);
    Mesh& head = parts[kRiderHead];
    head.Sphere({0, 0, 0.14f}, 0.15f, level == 2 ? 3 : 5, n, suit);
    if (level < 2) head.Box({0, 0.11f, 0.14f}, {0.2f, 0.06f, 0.09f}, visor);
    // Left and right limbs get identical shapes; the skeleton's offsets alone put them on their
    // sides. Arms and legs hang down along -z from their joints.
    for (int side = 0; side < 2; ++side) {
        bool left = side == 0;
        parts[left ? kRiderUpperArmLeft : kRiderUpperArmRight].Tube({0, 0, 0}, {0, 0, -0.3f}, 0.07f,
                                                                    0.06f, limb, suit);
        parts[left ? kRiderForearmLeft : kRiderForearmRight].Tube({0, 0, 0}, {0, 0, -0.27f}, 0.055f,
                                                                  0.05f, limb, suit);
        parts[left ? kRiderHandLeft : kRiderHandRight].Box({0, 0, -0.04f}, {0.08f, 0.08f, 0.08f},
                                                           skin);
        parts[left ? kRiderThighLeft : kRiderThighRight].Tube({0, 0, 0}, {0, 0, -0.42f}, 0.09f,
                                                              0.075f, limb, dark);
        parts[left ? kRiderShinLeft : kRiderShinRight].Tube({0, 0, 0}, {0, 0, -0.4f}, 0.07f, 0.06f,
                                                            limb, dark);
        // The foot reaches from y = -0.06 to 0.16, longer towards +y, the side on which the visor
        // sits too.
        parts[left ? kRiderFootLeft : kRiderFootRight].Box({0, 0.05f, -0.04f},
                                                           {0.11f, 0.22f, 0.08f}, visor);
    }
}

// The disc's texture coordinates spread the picture over the whole ellipse. An empty texture name
// leaves the plain dark colour.
void FlatShadow(Mesh& m, float rx, float ry, int sides, const std::string& texture = "") {
    int dark = m.Material({15, 15, 20}, texture);
    m.Disc({0, 0, 0}, rx, ry, sides, dark);
}

// --- cables and hooks (along +y from 0 to 1)

void CableModel(Mesh& m, int cableKind, int level, bool right) {
    // Colours and radii are indexed by cable kind, 0 to 5. The first six colours after the empty
    // one in Spool match these, so change both together.
    static const Rgb kCable[6] = {{60, 60, 60},    {120, 80, 40},  {180, 180, 190},
                                  {150, 150, 150}, {230, 210, 40}, {200, 60, 160}};
    Rgb colour = right ? Shade(kCable[cableKind], 1.15f) : kCable[cableKind];
    static const float kRadius[6] = {0.04f, 0.08f, 0.025f, 0.05f, 0.05f, 0.06f};
    float r = kRadius[cableKind];
    if (cableKind == 3) {
        // Four textured strips whose far-end texture coordinates the cable sets (vertices 2, 3,
        // 6, 7, 10, 11, 14, 15 in file numbering).
        int mat = m.Material(colour, "cabspike");
        // Directions go round the y axis in quarter turns, and strip k spans direction k to the
        // next, with the last one closing the ring.
        const P3 dirs[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
        for (int k = 0; k < 4; ++k) {
            const P3& a = dirs[k];
            const P3& b = dirs[(k + 1) % 4];
            // Strips do not share vertices, because the numbering is fixed. Strip k adds file
            // numbers 4k + 1 to 4k + 4, and its far ones are 4k + 2 and 4k + 3: for k = 1 that is
            // 6 and 7.
            int v1 = m.Vertex({a.x * r, 0, a.z * r}, 0, 0);
            int v2 = m.Vertex({a.x * r, 1, a.z * r}, 1, 0);
            int v3 = m.Vertex({b.x * r, 1, b.z * r}, 1, 1);
            int v4 = m.Vertex({b.x * r, 0, b.z * r}, 0, 1);
            m.Face(v1, v4, v3, v2, mat);
        }
        return;
    }
    if (cableKind == 5) {
        // A three-sided elastic cord (near 1-3, far 4-6) and a flat ribbon (7, 8 near; 9, 10
        // far); the cable sets the far ends' texture coordinates.
        int mat = m.Material(colour, "cabbungee");
        // The three corners lie 0, 120 and 240 degrees round the y axis.
        const float angles[3] = {0.0f, 2.0943951f, 4.1887902f};
        for (int i = 0; i < 3; ++i)
            m.Vertex({r * std::cos(angles[i]), 0, r * std::sin(angles[i])}, 0, float(i % 2));
        for (int i = 0; i < 3; ++i)
            m.Vertex({r * std::cos(angles[i]), 1, r * std::sin(angles[i])}, 1, float(i % 2));
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            // The loop numbers serve directly as vertex indices, 0 to 2 near and 3 to 5 far. That
            // holds because the clump has no vertices yet; adding one earlier would shift them.
            m.Face(i, j, j + 3, i + 3, mat);
        }
        // These four must come after the cord's six to get file numbers 7 to 10. The ribbon is
        // four radii wide, 0.24 here, and two-sided since it has no thickness.
        int n0 = m.Vertex({-r * 2, 0, 0}, 0, 0), n1 = m.Vertex({r * 2, 0, 0}, 0, 1);
        int f0 = m.Vertex({-r * 2, 1, 0}, 1, 0), f1 = m.Vertex({r * 2, 1, 0}, 1, 1);
        m.Face(n0, n1, f1, f0, mat, true);
        return;
    }
    int mat = m.Material(colour);
    // The ends stay open. Unlike the two textured kinds, this one has no fixed vertex numbers and
    // so can lose sides with distance.
    m.Tube({0, 0, 0}, {0, 1, 0}, r, r, level == 2 ? 3 : (level == 1 ? 4 : 6), mat, false);
}

void Hook(Mesh& m, int hookKind, int level) {
    static const Rgb kHooks[6] = {{180, 180, 190}, {200, 60, 40}, {230, 190, 40},
                                  {60, 60, 220},   {60, 200, 80}, {210, 100, 200}};
    int mat = m.Material(kHooks[hookKind]);
    int dark = m.Material({50, 50, 55});
    const int n = Sides(level, 6);
    // Every kind has this shaft over the first half of the length; the switch adds the head in
    // front of it.
    m.Tube({0, 0, 0}, {0, 0.5f, 0}, 0.08f, 0.08f, n, dark);
    switch (hookKind) {
    case 1: // spike
        m.Tube({0, 0.5f, 0}, {0, 1.0f, 0}, 0.14f, 0.0f, n, mat, false);
        break;
    case 2: // claw
        // Three prongs, 120 degrees apart, start together on the axis at y = 0.5 and spread to
        // 0.25 from it near the far end.
        for (int k = 0; k < 3; ++k) {
            float t = float(k) * 2.0943951f;
            m.Tube({0, 0.5f, 0}, {0.25f * std::cos(t), 0.96f, 0.25f * std::sin(t)}, 0.05f, 0.02f, 4,
                   mat);
        }
        break;
    case 3: // magnet
        m.Box({0, 0.7f, 0}, {0.4f, 0.2f, 0.3f}, mat);
        break;
    case 4: // dart
        m.Tube({0, 0.5f, 0}, {0, 1.0f, 0}, 0.06f, 0.0f, n, mat, false);
        m.Box({0, 0.55f, 0}, {0.3f, 0.08f, 0.02f}, mat);
        break;
    case 5: // suction cup
        m.Tube({0, 0.6f, 0}, {0, 0.9f, 0}, 0.05f, 0.25f, n, mat);
        break;
    default: // plain hook: shaft and a curl
        // Kind 0 comes here. The curl starts where the shaft ends and bends off sideways and down.
        m.Tube({0, 0.5f, 0}, {0, 0.9f, 0}, 0.05f, 0.05f, n, mat);
        m.Tube({0, 0.9f, 0}, {0.2f, 0.95f, -0.15f}, 0.05f, 0.03f, 4, mat);
        break;
    }
}

// --- arena objects

void Pylon(Mesh& m, int pylonKind, int level, const std::string& markerTexture = "") {
    static const Rgb kPylons[8] = {{200, 200, 210}, {180, 160, 120}, {220, 80, 40},
                                   {200, 40, 40},   {60, 180, 220},  {90, 90, 100},
                                   {230, 200, 40},  {230, 200, 40}};
    int body = m.Material(kPylons[pylonKind]);
    // With a marker texture the band is white and carries the picture; otherwise it takes a shade
    // of the body colour.
    int band = markerTexture.empty() ? m.Material(Shade(kPylons[pylonKind], 0.5f))
                                     : m.Material({255, 255, 255}, markerTexture);
    const int n = Sides(level, 10);
    m.Tube({0, 0, 0}, {0, 0, 6.0f}, 0.9f, 0.7f, n, body);
    // The band has to stand clear of the tapering body. At z = 4.2 the body's radius is 0.9 - 0.2
    // * 4.2 / 6 = 0.76 against the band's 0.82, and at z = 5 it is 0.73 against 0.78.
    m.Tube({0, 0, 4.2f}, {0, 0, 5.0f}, 0.82f, 0.78f, n, band);
    if (pylonKind == 3 && level < 2)
        for (int k = 0; k < 4; ++k) {
            // Four spikes at quarter turns, halfway up. They start 0.7 from the axis, within the
            // body's radius of 0.8 at that height, so their open bases do not show.
            float t = float(k) * 1.5707964f;
            m.Tube({0.7f * std::cos(t), 0.7f * std::sin(t), 3.0f},
                   {1.4f * std::cos(t), 1.4f * std::sin(t), 3.0f}, 0.15f, 0.0f, 4, band, false);
        }
}

void Bomb(Mesh& m, int bombKind, int level) {
    static const Rgb kBombs[10] = {{40, 40, 45},  {200, 60, 30}, {230, 200, 30},  {150, 150, 160},
                                   {40, 90, 200}, {60, 190, 60}, {240, 120, 180}, {120, 80, 50},
                                   {220, 40, 40}, {240, 140, 30}};
    int shell = m.Material(kBombs[bombKind]);
    int fuse = m.Material({230, 220, 180});
    // Centre height and radius are both 0.5, so the bomb rests on z = 0. The fuse starts at 0.95,
    // just inside the top of the shell.
    m.Sphere({0, 0, 0.5f}, 0.5f, level == 2 ? 3 : (level == 1 ? 4 : 6), Sides(level, 10), shell);
    m.Tube({0, 0, 0.95f}, {0.1f, 0, 1.25f}, 0.05f, 0.03f, 4, fuse);
}

void Spool(Mesh& m, int spoolKind, int level) {
    // Entry 0 is the empty spool; entries 1 to 6 repeat the colours of cable kinds 0 to 5, so a
    // full spool matches its cable.
    static const Rgb kSpools[7] = {{90, 90, 90},    {60, 60, 60},   {120, 80, 40}, {180, 180, 190},
                                   {150, 150, 150}, {230, 210, 40}, {200, 60, 160}};
    int rim = m.Material({200, 200, 210});
    int wind = m.Material(kSpools[spoolKind]);
    const int n = Sides(level, 10);
    m.Tube({0, 0, 0.2f}, {0, 0, 0.35f}, 1.0f, 1.0f, n, rim);
    // The winding fills the space between the rims, 0.35 to 1.25, and is narrower than they are.
    // Kind 0 leaves it out.
    if (spoolKind != 0) m.Tube({0, 0, 0.35f}, {0, 0, 1.25f}, 0.8f, 0.8f, n, wind);
    m.Tube({0, 0, 1.25f}, {0, 0, 1.4f}, 1.0f, 1.0f, n, rim);
}

void Hoop(Mesh& m, int size, Rgb colour, int level, bool sprayer) {
    int mat = sprayer ? m.Material({255, 255, 255}, "sprayer") : m.Material(colour);
    // Sizes 0, 1 and 2 give radii of 2, 3 and 4. The centre is raised by the radius, so the ring's
    // centre line touches z = 0 at its lowest point.
    float radius = 2.0f + float(size) * 1.0f;
    const int n = Sides(level, 16);
    for (int i = 0; i < n; ++i) {
        // Each piece ends at the angle where the next one starts, and the last ends at a full
        // turn, which closes the ring. The pieces need no caps, as their ends meet.
        float t0 = float(i) / float(n) * 6.2831853f, t1 = float(i + 1) / float(n) * 6.2831853f;
        m.Tube({radius * std::cos(t0), 0, radius + radius * std::sin(t0)},
               {radius * std::cos(t1), 0, radius + radius * std::sin(t1)}, 0.2f, 0.2f, 4, mat,
               false);
    }
}

void Flame(Mesh& m, int size, int level, const std::string& texture) {
    // Six vertices: a ring of five at the nozzle and the tip (vertex 6, the sixth) behind.
    int mat = m.Material({255, 255, 255}, texture, 0.85f);
    // Sizes 0 to 2 give nozzle radii of 0.1, 0.14 and 0.18, and lengths of 1, 1.5 and 2.
    float r = 0.1f + 0.04f * float(size);
    // The ring has five corners at every level of detail: with fewer, the tip would no longer be
    // vertex 6.
    int ring = level == 0 ? 5 : 5;
    for (int i = 0; i < ring; ++i) {
        float t = float(i) / float(ring) * 6.2831853f;
        m.Vertex({r * std::cos(t), 0, r * std::sin(t)}, float(i) / float(ring), 0);
    }
    int tip = m.Vertex({0, -1.0f - 0.5f * float(size), 0}, 0.5f, 1);
    // Uses the loop numbers as vertex indices, so the flame must be the first thing in its clump.
    // Two-sided, as the nozzle end is open.
    for (int i = 0; i < ring; ++i) m.Triangle(i, (i + 1) % ring, tip, mat, true);
}

void Explosion(Mesh& m, int type) {
    // Crossed billboards whose materials the explosion swaps through its frames.
    int mat = m.Material({255, 255, 255}, type == 0 ? "expla1" : "explb1");
    float s = type == 0 ? 4.0f : 6.0f;
    // Two upright squares cross at right angles on the z axis, 8 units wide for type 0 and 12 for
    // type 1. Both use one material, so changing it changes both.
    m.Panel({-s, 0, 0}, {s, 0, 0}, {s, 0, 2 * s}, {-s, 0, 2 * s}, mat, 1.0f, true);
    m.Panel({0, -s, 0}, {0, s, 0}, {0, s, 2 * s}, {0, -s, 2 * s}, mat, 1.0f, true);
}

void Debris(Mesh& m, const std::string& name) {
    std::hash<std::string> h;
    // Takes three base-200 digits of the name's hash as red, green and blue, each raised by 40 to
    // lie in 40 to 239. A hash of 1234567 gives 167, 172 and 30, so the colour is 207, 212, 70.
    // Another standard library may hash the name differently and so give other colours.
    Rgb colour{int(h(name) % 200) + 40, int((h(name) / 200) % 200) + 40,
               int((h(name) / 40000) % 200) + 40};
    int mat = m.Material(colour);
    int dark = m.Material(Shade(colour, 0.5f));
    if (name == "gear" || name == "pizza" || name == "plate") {
        m.Tube({0, 0, 0}, {0, 0, 0.08f}, 0.35f, 0.35f, 10, mat);
    } else if (name == "hose" || name == "muffler" || name == "oilfiltr" || name == "beercan" ||
               name == "wine") {
        m.Tube({0, -0.3f, 0.15f}, {0, 0.3f, 0.15f}, 0.15f, name == "wine" ? 0.05f : 0.15f, 8, mat);
    } else if (name == "teddy") {
        m.Sphere({0, 0, 0.25f}, 0.25f, 4, 8, mat);
        m.Sphere({0, 0, 0.6f}, 0.17f, 4, 8, mat);
    } else {
        m.Box({0, 0, 0.15f}, {0.5f, 0.35f, 0.3f}, mat);
        m.Box({0, 0, 0.33f}, {0.3f, 0.2f, 0.06f}, dark);
    }
}

void Goal(Mesh& m, int team, int level) {
    int net = m.Material(team == 0 ? Rgb{220, 40, 40} : Rgb{240, 210, 30}, "fenceh");
    int post = m.Material({230, 230, 230});
    const int n = Sides(level, 6);
    m.Tube({-6, 0, 0}, {-6, 0, 5}, 0.25f, 0.25f, n, post);
    m.Tube({6, 0, 0}, {6, 0, 5}, 0.25f, 0.25f, n, post);
    m.Tube({-6, 0, 5}, {6, 0, 5}, 0.25f, 0.25f, n, post);
    // The net hangs 3 units behind the posts. The texture coordinate runs to 3 across the 12-unit
    // width, and both sides are drawn.
    m.Panel({-6, 3, 0}, {6, 3, 0}, {6, 3, 5}, {-6, 3, 5}, net, 3.0f, true);
}

void PopWall(Mesh& m, int group, int height, int level) {
    static const Rgb kGroups[3] = {{200, 60, 40}, {60, 120, 200}, {240, 190, 40}};
    int mat = m.Material(kGroups[group]);
    int stripe = m.Material({30, 30, 30});
    // Heights 1, 2 and 3 give walls of 1.5, 3 and 4.5 units. Describe turns away height 0, which
    // would leave a box without height.
    float h = 1.5f * float(height);
    m.Box({0, 0, h / 2}, {10, 0.6f, h}, mat);
    // The stripe is slightly longer and thicker than the wall, so its faces lie in front of the
    // wall's instead of in the same plane. It covers h - 0.35 to h - 0.05.
    if (level == 0) m.Box({0, 0, h - 0.2f}, {10.1f, 0.65f, 0.3f}, stripe);
}

void Generic(Mesh& m, Rgb colour, float size, int level) {
    int mat = m.Material(colour);
    int trim = m.Material(Shade(colour, 0.55f));
    // The cube stands on z = 0, and the trim is a slab a tenth wider lying on its top.
    m.Box({0, 0, size * 0.5f}, {size, size, size}, mat);
    if (level < 2) m.Box({0, 0, size + 0.1f}, {size * 1.1f, size * 1.1f, 0.2f}, trim);
}

// The model of a table entry, by family; false for ".rwx" and entries without a model.
bool Describe(int index, ModelDesc* model) {
    Mesh m(model);
    // For families stored as triples of levels: first must be the family's first index, or the
    // levels come out shifted.
    auto level = [&](int first) { return (index - first) % 3; };
    // The tests run upwards, so each branch relies on the earlier ones for its lower bound. The
    // limits follow the order of kModelFileTable; an entry inserted there moves every later limit
    // and the first index used with it.
    if (index < 3) {
        Generic(m, {150, 150, 150}, 4.0f, index);
    } else if (index < 303) {
        // These 300 entries are ten parts of ten cycle types at three levels. Index 200 is 197
        // past the start: part 6, type 5, level 2, a right exhaust pod.
        int part = (index - 3) / 30, type = ((index - 3) % 30) / 3, l = (index - 3) % 3;
        switch (part) {
        case 0:
            CycleBody(m, type, l, false);
            break;
        case 3:
            CycleBody(m, type, l, true);
            break;
        case 1:
        case 2:
            CyclePart(m, type, l, false);
            break;
        case 4:
        case 5:
            CyclePart(m, type, l, true);
            break;
        default:
            // Exhaust pods (eru, elu, erd, eld).
            ExhaustPod(m, type, l, part >= 8, part == 6 || part == 8);
            break;
        }
    } else if (index < 343) {
        // No levels here: ten types for each of the four forms. Index 325 is type 2 in form 2.
        CycleShadow(m, (index - 303) % 10, (index - 303) / 10);
    } else if (index < 353) {
        Scrap(m, index - 343);
    } else if (index < 370) {
        Debris(m, kModelFileTable[index]);
    } else if (index < 373) {
        int mat = m.Material({120, 120, 130});
        m.Tube({0, 0, 0}, {0, 0, 4.0f}, 0.5f, 0.4f, Sides(level(370), 8), mat);
    } else if (index < 376) {
        int mat = m.Material({200, 60, 40});
        // The arm runs from the origin to y = 8 at a height of 3.8, just below the top of the
        // 4-unit pole above, with the ball at its end. The three entries are alike.
        m.Box({0, 4.0f, 3.8f}, {0.4f, 8.0f, 0.4f}, mat);
        m.Sphere({0, 8.0f, 3.8f}, 0.8f, 4, 8, mat);
    } else if (index < 406) {
        Bomb(m, (index - 376) / 3, level(376));
    } else if (index < 409) {
        FlatShadow(m, 0.6f, 0.6f, Sides(level(406), 10));
    } else if (index < 445) {
        bool right = index >= 427;
        // Two runs of 18 entries, six kinds at three levels, left first. Index 430 is a right
        // cable of kind 1 at level 0.
        int base = right ? 427 : 409;
        CableModel(m, (index - base) / 3, (index - base) % 3, right);
    } else if (index < 448) {
        int dark = m.Material({15, 15, 20});
        // A flat strip as long as the unit cables, from y = 0 to 1, and 0.1 wide.
        m.Panel({-0.05f, 0, 0}, {0.05f, 0, 0}, {0.05f, 1, 0}, {-0.05f, 1, 0}, dark);
    } else if (index < 472) {
        int kind = (index - 448) / 3;
        Pylon(m, kind, level(448), kind == 7 ? "pylmkra0" : "");
    } else if (index < 476) {
        static const Rgb kBases[4] = {{90, 90, 90}, {60, 130, 40}, {150, 150, 148}, {125, 90, 58}};
        int mat = m.Material(kBases[index - 472]);
        // Raised by 0.01 so that it does not share a plane with ground at z = 0.
        m.Disc({0, 0, 0.01f}, 1.6f, 1.6f, 12, mat);
    } else if (index < 503) {
        static const int kTypes[9] = {0, 2, 1, 3, 4, 5, 6, 7, 8}; // rider1, rider3, rider2, ...
        // The files' order differs from the rider numbers, so the triple's number goes through the
        // table: index 479 is triple 1 and gives rider type 2.
        Rider(m, kTypes[(index - 476) / 3], level(476));
    } else if (index < 506) {
        static const char* kTextures[3] = {"", "shrn-st", "shdr-st"};
        FlatShadow(m, 0.5f, 0.7f, 10, kTextures[index - 503]);
    } else if (index < 524) {
        Hook(m, (index - 506) / 3, level(506));
    } else if (index < 545) {
        Spool(m, (index - 524) / 3, level(524));
    } else if (index < 554) {
        // No model is made for the coarsest level of this family; false makes WriteModels pass
        // over the entry.
        if (level(545) == 2) return false;
        Hoop(m, (index - 545) / 3, {190, 190, 200}, level(545), false);
    } else if (index < 581) {
        static const Rgb kColours[3] = {{40, 90, 220}, {220, 40, 40}, {240, 210, 30}};
        int k = (index - 554) / 3;
        // Nine triples: k / 3 picks the colour and k % 3 the size. Index 569 has k = 5, a red hoop
        // of radius 4. The smallest size is the sprayer, which ignores the colour.
        Hoop(m, k % 3, kColours[k / 3], level(554), k % 3 == 0);
    } else if (index < 587) {
        int mat = m.Material({80, 80, 90});
        int barrel = m.Material({40, 40, 45});
        m.Box({0, 0, 0.4f}, {1.0f, 1.0f, 0.8f}, mat);
        m.Tube({0, 0.3f, 0.5f}, {0, 2.0f, 0.5f}, 0.15f, 0.12f, Sides(level(581), 6), barrel);
    } else if (index < 599) {
        static const Rgb kSingles[12] = {{200, 230, 255}, {60, 130, 40},   {150, 150, 148},
                                         {125, 90, 58},   {255, 240, 120}, {100, 200, 255},
                                         {240, 240, 240}, {60, 60, 80},    {200, 200, 210},
                                         {120, 230, 60},  {230, 40, 40},   {40, 80, 230}};
        int k = index - 587;
        // Entries 1 to 3 are flat squares, in the colours of the last three discs above; the rest
        // are small balls, the first a larger one.
        if (k >= 1 && k <= 3) {
            int mat = m.Material(kSingles[k]);
            m.Panel({-1, -1, 0.02f}, {1, -1, 0.02f}, {1, 1, 0.02f}, {-1, 1, 0.02f}, mat);
        } else {
            int mat = m.Material(kSingles[k]);
            m.Sphere({0, 0, 0.1f}, k == 0 ? 0.2f : 0.12f, 3, 6, mat);
        }
    } else if (index < 626) {
        if (level(599) == 2) return false;
        // Three textures, each in three sizes at three levels. Index 612 is 13 past the start:
        // texture "flameb", size 1, level 1.
        int group = (index - 599) / 9, size = ((index - 599) % 9) / 3;
        static const char* kTextures[3] = {"flame", "flameb", "flamer"};
        Flame(m, size, level(599), kTextures[group]);
    } else if (index < 628) {
        Explosion(m, index - 626);
    } else if (index < 631) {
        Generic(m, {200, 120, 40}, 3.0f, level(628));
    } else if (index < 637) {
        Goal(m, (index - 631) / 3, level(631));
    } else if (index < 640) {
        if (level(637) == 2) return false;
        int mat = m.Material({230, 230, 230});
        // The pad runs 1 unit past the goal's posts and net on every side, lying just above the
        // ground.
        m.Panel({-7, -1, 0.03f}, {7, -1, 0.03f}, {7, 4, 0.03f}, {-7, 4, 0.03f}, mat);
    } else if (index < 679) {
        // Thirteen triples: the first is the base plate, the other twelve are three colour groups
        // of four heights. Index 658 is triple 6, so group 1 and height 1, a wall of 1.5 units.
        int triple = (index - 640) / 3, l = level(640);
        if (l == 2) return false;
        if (triple == 0) {
            int mat = m.Material({70, 70, 75});
            m.Box({0, 0, 0.1f}, {10.4f, 1.0f, 0.2f}, mat);
        } else {
            int group = (triple - 1) / 4, height = (triple - 1) % 4;
            // The first height of each group has no model, so nothing is written for it.
            if (height == 0) return false;
            PopWall(m, group, height, l);
        }
    } else if (index < 682) {
        Generic(m, {60, 160, 200}, 2.5f, level(679));
    } else if (index == 682) {
        int mat = m.Material({200, 200, 200}, "smoke1", 0.5f);
        m.Panel({-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}, mat, 1.0f, true);
    } else if (index < 692) {
        Debris(m, kModelFileTable[index]);
    } else {
        // The marker over a rider: a down-pointing arrow.
        int mat = m.Material({255, 230, 40});
        // The second radius is 0, so the cone's tip is at the origin and points down; the shaft
        // above it starts at the cone's base.
        m.Tube({0, 0, 0.6f}, {0, 0, 0}, 0.35f, 0.0f, 4, mat);
        m.Box({0, 0, 0.9f}, {0.25f, 0.25f, 0.6f}, mat);
    }
    // A rider has its polygons in its parts and none in the root, so both lists must be looked at.
    return !model->root.polygons.empty() || !model->root.parts.empty();
}

} // namespace

bool WriteModels(const std::string& dataDir, std::string* error) {
    std::map<std::string, bool> written;
    for (int i = 0; i < kModelFileCount; ++i) {
        const std::string name = kModelFileTable[i];
        // A name that comes up again is passed over, so the first index with that name decides the
        // shape.
        if (name == ".rwx" || written.count(name)) continue;
        ModelDesc model;
        // An entry without a model is skipped and is no error; just a failed write ends the run.
        if (!Describe(i, &model)) continue;
        written[name] = true;
        if (!WriteModelFiles(dataDir, name, model, error)) return false;
    }
    // Scenery the sample levels name: boxes standing on the ground from their corner at the
    // origin (a scenery box takes its outline from the model's bounds).
    const struct {
        const char* name;
        Rgb colour;
        // Full extents along x, y and z, without the roof.
        P3 size;
    } kScenery[] = {{"tower.rwx", {160, 160, 170}, {6, 6, 18}},
                    {"crate.rwx", {170, 120, 60}, {8, 8, 6}},
                    {"shed.rwx", {120, 140, 110}, {12, 9, 7}}};
    for (const auto& s : kScenery) {
        ModelDesc model;
        Mesh m(&model);
        int wall = m.Material(s.colour);
        int roof = m.Material(Shade(s.colour, 0.6f));
        // Half the size as centre puts the low corner at the origin: the tower is centred on (3,
        // 3, 9) and spans 0 to 6, 0 to 6 and 0 to 18.
        m.Box({s.size.x / 2, s.size.y / 2, s.size.z / 2}, s.size, wall);
        // The roof slab lies on top of the walls and adds 0.5 to the height, so the tower's bounds
        // end at 18.5.
        m.Box({s.size.x / 2, s.size.y / 2, s.size.z + 0.25f}, {s.size.x, s.size.y, 0.5f}, roof);
        if (!WriteModelFiles(dataDir, s.name, model, error)) return false;
    }
    return true;
}

} // namespace mkdata
