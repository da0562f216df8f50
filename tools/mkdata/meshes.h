// A small modeller for the generated 3D models: boxes, prisms, cylinders, cones, spheres,
// discs and quads added to a clump of the text model format, each polygon lit by its facing
// (face value from the normal against one fixed light), so flat colours read as shapes.
#pragma once

#include "art.h"

#include "port/rwl/modelFormat.h"

#include <string>

namespace mkdata {

struct P3 {
    float x = 0, y = 0, z = 0;
};

class Mesh {
public:
    explicit Mesh(port::rwl::ModelDesc* model, port::rwl::ModelClump* clump = nullptr)
        : model_(model), clump_(clump ? clump : &model->root) {}

    // A material of a flat colour, optionally textured; returns its index.
    int Material(const Rgb& colour, const std::string& texture = "", float opacity = 1.0f);
    // A new part of this clump with a tag; the returned mesh adds to it.
    Mesh Part(int tag, const P3& at);

    int Vertex(const P3& p, float u = 0, float v = 0);
    // A polygon of 3 or 4 vertices, counter-clockwise seen from its front.
    void Face(int a, int b, int c, int d, int material, bool twoSided = false);
    void Triangle(int a, int b, int c, int material, bool twoSided = false);

    void Box(const P3& centre, const P3& size, int material);
    // A prism of n sides between two points (radius r0 at a, r1 at b); n >= 3; capped.
    void Tube(const P3& a, const P3& b, float r0, float r1, int sides, int material,
              bool caps = true);
    void Sphere(const P3& centre, float radius, int rings, int segments, int material);
    // A flat polygon of n sides in the plane z = centre.z, facing up.
    void Disc(const P3& centre, float rx, float ry, int sides, int material);
    // A textured rectangle: corners a, b, c, d with texture coordinates (0,1) (u,1) (u,0) (0,0).
    void Panel(const P3& a, const P3& b, const P3& c, const P3& d, int material, float u = 1.0f,
               bool twoSided = false);

    port::rwl::ModelClump* Clump() { return clump_; }

private:
    float Light(const P3& a, const P3& b, const P3& c) const;
    port::rwl::ModelDesc* model_;
    port::rwl::ModelClump* clump_;
};

// Writes a model in the text format below data/models and as chunk files in its binary8 and
// binary16 directories (name is the table name, e.g. "rkt3cuM.rwx").
bool WriteModelFiles(const std::string& dataDir, const std::string& name,
                     const port::rwl::ModelDesc& model, std::string* error);

} // namespace mkdata
