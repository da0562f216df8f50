// A full arena frame, as a match fills the screen: a sky backdrop over the top half, a floor
// of 20 x 20 quads, four walls of 20 x 2 segments, 12 spheres of 300 triangles (two of them
// half transparent), every face lit by one light, 256-colour textures, all in one scene
// rendered with RwlRenderScene (sorted back to front).
//
// The same triangles are drawn by Mesa's software OpenGL (OSMesa over llvmpipe) in a child
// process, as a game on that library would draw them: textures and one static vertex buffer
// made resident once, the context made current once, per frame the backdrop, the opaque
// models by texture against a 16-bit depth buffer, the transparent ones farthest first, and
// one finish (faces modulated by our shade levels, so the picture is ours). Each setting of
// llvmpipe is read once per process, so every setting has its own child:
//   one core: LP_NUM_THREADS=0 (llvmpipe rasterises in the calling thread) and the child
//             pinned to one CPU; ours at one band thread, pinned to the same CPU;
//   threads:  llvmpipe with its default threads, unpinned; ours with its default setting
//             (0: one thread or bands at 2, 4 or the cores up to 8, whichever has proved
//             fastest over the frames before), unpinned;
//   matched:  both with the cores up to 8 (ours fixed, LP_NUM_THREADS the same).
// The two renderers take turns in rounds of frames, so both see the same load on a shared
// machine; the counters are medians over the rounds and "ratio" is ours over Mesa's.
//
// Arguments of BM_Arena: bits (8 or 16), mode (0 one core, 1 threads, 2 matched), width,
// detail (0 about 1k triangles, 1 the arena above, 2 about 16k).
// VESKER_BENCH_SCREENSHOT=dir saves both 16-bit pictures there as PNG (ours_*.png, mesa_*.png).
#include "port/image/pngFile.h"
#include "port/rwl/cpuBudget.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if VESKER_HAVE_OSMESA
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

extern char** environ;

using namespace port::rwl;

namespace {

constexpr int kFramesPerRound = 8;

struct Tri {
    float p[3][3];
    float uv[3][2];
    int texture;
    float opacity;
    float light; // face value, 0..1
};

// A 64 x 64 texture of 256 colours: a gradient palette and a pattern of tiles and rings.
Image Picture(int seed) {
    Image image;
    image.width = image.height = 64;
    for (int i = 0; i < 256; ++i) {
        const float t = float(i) / 255.0f;
        image.palette.push_back(
            {std::uint8_t(40 + 200 * std::fabs(std::sin(t * 3.0f + float(seed)))),
             std::uint8_t(40 + 200 * std::fabs(std::sin(t * 5.0f + float(seed) * 2.0f))),
             std::uint8_t(40 + 200 * std::fabs(std::sin(t * 7.0f + float(seed) * 3.0f)))});
    }
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int ring = int(std::sqrt(float((x - 32) * (x - 32) + (y - 32) * (y - 32))));
            image.pixels.push_back(
                std::uint8_t((((x / 8) ^ (y / 8)) * 37 + ring * 11 + seed) & 255));
        }
    return image;
}

struct Detail {
    int floorQuads, wallSegments, wallRows, sphereRings, sphereSegments;
};
constexpr Detail kDetails[3] = {{10, 10, 1, 4, 7},    // 200 + 80 + 672 = 952 triangles
                                {20, 20, 2, 10, 15},  // 800 + 320 + 3600 = 4720
                                {40, 40, 4, 20, 24}}; // 3200 + 1280 + 11520 = 16000

struct Arena {
    std::vector<Image> pictures; // floor, walls, spheres
    std::vector<std::vector<Tri>> groups;
    int triangles = 0;

    explicit Arena(const Detail& d) {
        pictures = {Picture(1), Picture(2), Picture(3)};
        const float light[3] = {0.45f, -0.55f, 0.70f};
        auto faceLight = [&](const float a[3], const float b[3], const float c[3]) {
            float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            float f[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float n[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2],
                          e[0] * f[1] - e[1] * f[0]};
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            float dot =
                length > 0 ? (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / length : 0.0f;
            return 0.35f + 0.65f * std::max(dot, 0.0f);
        };
        auto tri = [&](std::vector<Tri>& out, const float* a, const float* b, const float* c,
                       const float* ta, const float* tb, const float* tc, int texture,
                       float opacity) {
            Tri t{{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}},
                  {{ta[0], ta[1]}, {tb[0], tb[1]}, {tc[0], tc[1]}},
                  texture,
                  opacity,
                  faceLight(a, b, c)};
            out.push_back(t);
        };
        // Quad a b c d counter-clockwise seen from the front, texture (0,v) (u,v) (u,0) (0,0).
        auto quad = [&](std::vector<Tri>& out, const float* a, const float* b, const float* c,
                        const float* d, float u0, float v0, float u1, float v1, int texture) {
            float ta[2] = {u0, v1}, tb[2] = {u1, v1}, tc[2] = {u1, v0}, td[2] = {u0, v0};
            tri(out, a, b, c, ta, tb, tc, texture, 1.0f);
            tri(out, a, c, d, ta, tc, td, texture, 1.0f);
        };
        // The floor: 1000 x 1000, one texture repeat per 25 units.
        std::vector<Tri> floor;
        const float step = 1000.0f / float(d.floorQuads);
        for (int j = 0; j < d.floorQuads; ++j)
            for (int i = 0; i < d.floorQuads; ++i) {
                float x0 = step * float(i), y0 = step * float(j), x1 = x0 + step, y1 = y0 + step;
                float a[3] = {x0, y0, 0}, b[3] = {x1, y0, 0}, c[3] = {x1, y1, 0},
                      e[3] = {x0, y1, 0};
                quad(floor, a, b, c, e, x0 / 25, y0 / 25, x1 / 25, y1 / 25, 0);
            }
        groups.push_back(floor);
        // Walls around a 500 x 500 yard, 30 high, facing inwards.
        std::vector<Tri> walls;
        const float lo = 250, hi = 750, height = 30;
        const float along = (hi - lo) / float(d.wallSegments), up = height / float(d.wallRows);
        for (int side = 0; side < 4; ++side)
            for (int i = 0; i < d.wallSegments; ++i)
                for (int k = 0; k < d.wallRows; ++k) {
                    float s = lo + along * float(i), e = s + along;
                    float z0 = up * float(k), z1 = z0 + up;
                    auto at = [&](float* p, float t, float z) {
                        switch (side) {
                        case 0:
                            p[0] = t, p[1] = lo;
                            break;
                        case 1:
                            p[0] = hi, p[1] = t;
                            break;
                        case 2:
                            p[0] = lo + hi - t, p[1] = hi;
                            break;
                        default:
                            p[0] = lo, p[1] = lo + hi - t;
                            break;
                        }
                        p[2] = z;
                    };
                    float a[3], b[3], c[3], q[3];
                    at(a, s, z0), at(b, e, z0), at(c, e, z1), at(q, s, z1);
                    quad(walls, b, a, q, c, (e - lo) / 25, z0 / 25, (s - lo) / 25, z1 / 25, 1);
                }
        groups.push_back(walls);
        // Spheres of radius 12 on the yard, in two rows before the camera.
        for (int m = 0; m < 12; ++m) {
            std::vector<Tri> model;
            const float cx = 340 + 64.0f * float(m % 6), cy = 420 + 90.0f * float(m / 6), cz = 12;
            const float opacity = (m == 2 || m == 9) ? 0.5f : 1.0f;
            const int rings = d.sphereRings, segments = d.sphereSegments;
            auto point = [&](int i, int j, float* p, float* uv) {
                float th = float(i) / float(rings) * 3.14159265f;
                float ph = float(j) / float(segments) * 6.2831853f;
                p[0] = cx + 12 * std::sin(th) * std::cos(ph);
                p[1] = cy + 12 * std::sin(th) * std::sin(ph);
                p[2] = cz + 12 * std::cos(th);
                uv[0] = float(j) / float(segments) * 2;
                uv[1] = float(i) / float(rings);
            };
            for (int i = 0; i < rings; ++i)
                for (int j = 0; j < segments; ++j) {
                    float p[4][3], uv[4][2];
                    point(i, j, p[0], uv[0]);
                    point(i, j + 1, p[1], uv[1]);
                    point(i + 1, j + 1, p[2], uv[2]);
                    point(i + 1, j, p[3], uv[3]);
                    // Counter-clockwise seen from outside.
                    tri(model, p[0], p[3], p[2], uv[0], uv[3], uv[2], 2, opacity);
                    tri(model, p[0], p[2], p[1], uv[0], uv[2], uv[1], 2, opacity);
                }
            groups.push_back(model);
        }
        for (const auto& g : groups) triangles += int(g.size());
    }
};

const float kEye[3] = {500, 300, 40};
const float kLook[3] = {500, 520, 6};

// Our renderer's shade of a face, as the library rounds it (used for Mesa's colours too).
[[maybe_unused]] float ShadeOf(float light) {
    return float(int(light * 32.0f + 0.5f)) / 32.0f;
}

// --- our renderer

struct OurFrame {
    int width, height;
    RwlCamera* camera = nullptr;
    RwlRaster* sky = nullptr;
    RwlScene* scene = nullptr;
    std::vector<RwlClump*> clumps;
    std::vector<RwlTexture*> textures;

    OurFrame(const Arena& arena, int depth, int w, int h) : width(w), height(h) {
        SetDeviceFormat(depth, 6);
        RwlOpenLibrary("MSWindows", 0);
        std::string dir = (std::filesystem::temp_directory_path() /
                           ("vesker-bench-render-" + std::to_string(getpid())))
                              .string();
        std::filesystem::create_directories(dir);
        RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
        for (std::size_t i = 0; i < arena.pictures.size(); ++i) {
            std::string name = "arena" + std::to_string(i) + ".bmp";
            WriteBmp(dir + "/" + name, arena.pictures[i], nullptr);
            textures.push_back(RwlReadTexture(name.c_str()));
        }
        Image skyImage = SkyImage(w, h / 2);
        WriteBmp(dir + "/arenasky.bmp", skyImage, nullptr);
        sky = RwlReadRaster("arenasky.bmp", 16);
        std::filesystem::remove_all(dir);
        scene = RwlCreateScene();
        for (const std::vector<Tri>& group : arena.groups) {
            RwlBeginModelling();
            RwlBeginClump();
            RwlSetMaterialTexture(RwlGetBuildMaterial(), textures[std::size_t(group[0].texture)]);
            RwlSetBuildOpacity(group[0].opacity);
            for (const Tri& t : group) {
                int v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = RwlAddBuildVertexUv(t.p[k][0], t.p[k][1], t.p[k][2], t.uv[k][0],
                                               t.uv[k][1], 0);
                RwlSetBuildFaceValue(t.light);
                RwlAddBuildTriangle(v[0], v[1], v[2]);
            }
            RwlClump* clump = RwlEndClump();
            RwlEndModelling();
            clumps.push_back(clump);
            RwlAddClumpToScene(scene, clump);
        }
        camera = RwlCreateCamera(w, h, nullptr);
        RwlSetCameraPosition(camera, kEye[0], kEye[1], kEye[2]);
        RwlSetCameraLookUp(camera, 0, 0, 1);
        RwlPointCameraAt(camera, kLook[0], kLook[1], kLook[2]);
        RwlSetCameraViewWindow(camera, 0.6f, 0.6f * float(h) / float(w));
        RwlSetCameraBackdrop(camera, sky);
        RwlSetCameraBackdropViewport(camera, 0, 0, w, h / 2);
        RwlSetCameraBackgroundColour(camera, 0.1f, 0.1f, 0.3f);
    }
    ~OurFrame() {
        RwlDestroyScene(scene);
        for (RwlClump* c : clumps) RwlDestroyClump(c);
        for (RwlTexture* t : textures) RwlDestroyTexture(t);
        RwlDestroyCamera(camera);
        RwlDestroyRaster(sky);
        RwlCloseLibrary();
        SetDeviceFormat(16, 6);
    }
    static Image SkyImage(int w, int h) {
        Image sky = Picture(4);
        sky.width = w;
        sky.height = h;
        sky.pixels.assign(std::size_t(w) * std::size_t(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sky.pixels[std::size_t(y * w + x)] =
                    std::uint8_t((y * 128 / h + ((x * 16 / w + y * 8 / h) & 3) * 8) & 255);
        return sky;
    }
    void Draw() {
        RwlBeginCameraUpdate(camera, nullptr);
        RwlMarkCameraRect(camera, 0, height / 2, width, height - height / 2);
        RwlClearCamera(camera);
        RwlRenderScene(scene);
        RwlEndCameraUpdate(camera);
    }
    std::vector<std::uint16_t> Pixels16() {
        RwlRaster* raster = RwlGetCameraRaster(camera);
        std::vector<std::uint16_t> out(std::size_t(width) * std::size_t(height));
        auto* p = static_cast<const std::uint8_t*>(RwlGetRasterPixels(raster));
        for (int y = 0; y < height; ++y)
            std::memcpy(&out[std::size_t(y * width)], p + y * RwlGetRasterStride(raster),
                        std::size_t(width) * 2);
        RwlReleaseRasterPixels(raster);
        return out;
    }
};

void SavePicture(const std::string& name, const std::vector<std::uint16_t>& pixels, int w, int h) {
    const char* dir = std::getenv("VESKER_BENCH_SCREENSHOT");
    if (!dir) return;
    port::image::RgbImage image;
    image.width = w;
    image.height = h;
    for (std::uint16_t p : pixels)
        image.rgb.insert(image.rgb.end(),
                         {std::uint8_t((p >> 11) << 3), std::uint8_t(((p >> 5) & 63) << 2),
                          std::uint8_t((p & 31) << 3)});
    port::image::WritePng(std::string(dir) + "/" + name + ".png", image);
}

int DefaultThreads() {
    return std::clamp(UsableCpusOfProcess(), 1, 8);
}

#if VESKER_HAVE_OSMESA

// --- Mesa, in the child process

struct MesaFrame {
    int width, height;
    OSMesaContext context = nullptr;
    std::vector<std::uint16_t> pixels;
    std::vector<GLuint> textures;
    GLuint buffer = 0;
    // A run of the vertex buffer drawn with one texture; a transparent model's run also has
    // the point its distance from the eye is measured to.
    struct Batch {
        GLint first;
        GLsizei count;
        int texture;
        float centre[3];
    };
    std::vector<Batch> opaque, transparent;
    GLint skyFirst = 0;

    // Everything a frame draws is made resident here, once: textures, one static vertex
    // buffer (the sky's quad, then the opaque triangles grouped by texture, then each
    // transparent model), the state that does not change between frames.
    MesaFrame(const Arena& arena, int w, int h) : width(w), height(h) {
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
        pixels.resize(std::size_t(w) * std::size_t(h));
        if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, w, h)) {
            context = nullptr;
            return;
        }
        for (const Image& p : arena.pictures) textures.push_back(Upload(p, true));
        textures.push_back(Upload(OurFrame::SkyImage(w, h / 2), false));
        // Interleaved x y z u v r g b a.
        std::vector<float> data;
        auto vertex = [&](float x, float y, float z, float u, float v, float s, float a) {
            data.insert(data.end(), {x, y, z, u, v, s, s, s, a});
        };
        // The sky over the top half, in clip coordinates, its texels as they are.
        skyFirst = 0;
        vertex(-1, 0, 0, 0, 1, 1, 1);
        vertex(1, 0, 0, 1, 1, 1, 1);
        vertex(1, 1, 0, 1, 0, 1, 1);
        vertex(-1, 0, 0, 0, 1, 1, 1);
        vertex(1, 1, 0, 1, 0, 1, 1);
        vertex(-1, 1, 0, 0, 0, 1, 1);
        auto add = [&](const std::vector<Tri>& group, Batch* batch) {
            float sum[3] = {0, 0, 0};
            for (const Tri& t : group) {
                const float s = ShadeOf(t.light);
                for (int k = 0; k < 3; ++k) {
                    vertex(t.p[k][0], t.p[k][1], t.p[k][2], t.uv[k][0], t.uv[k][1], s, t.opacity);
                    for (int c = 0; c < 3; ++c) sum[c] += t.p[k][c];
                }
            }
            batch->count += GLsizei(group.size() * 3);
            for (int c = 0; c < 3; ++c) batch->centre[c] = sum[c] / float(group.size() * 3);
        };
        for (int texture = 0; texture < int(arena.pictures.size()); ++texture) {
            Batch batch{GLint(data.size() / 9), 0, texture, {}};
            for (const std::vector<Tri>& group : arena.groups)
                if (group[0].texture == texture && group[0].opacity >= 1.0f) add(group, &batch);
            if (batch.count > 0) opaque.push_back(batch);
        }
        for (const std::vector<Tri>& group : arena.groups)
            if (group[0].opacity < 1.0f) {
                Batch batch{GLint(data.size() / 9), 0, group[0].texture, {}};
                add(group, &batch);
                transparent.push_back(batch);
            }
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = 9 * sizeof(float);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<void*>(5 * sizeof(float)));
        glViewport(0, 0, w, h);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glShadeModel(GL_FLAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glClearColor(0.1f, 0.1f, 0.3f, 1);
    }
    ~MesaFrame() {
        if (context) OSMesaDestroyContext(context);
    }
    static GLuint Upload(const Image& image, bool repeat) {
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                ImageColour c = image.At(x, y);
                rgb.insert(rgb.end(), {c.red, c.green, c.blue});
            }
        GLuint id;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, rgb.data());
        return id;
    }
    void Projection() const {
        // Our camera: a view window of half-width 0.6 at distance 1.
        const double near = 0.05, halfW = 0.6 * near, halfH = halfW * double(height) / width;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-halfW, halfW, -halfH, halfH, near, 5000);
        glMatrixMode(GL_MODELVIEW);
        float f[3] = {kLook[0] - kEye[0], kLook[1] - kEye[1], kLook[2] - kEye[2]};
        float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (float& v : f) v /= fl;
        float r[3] = {f[1], -f[0], 0};
        float rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
        r[0] /= rl, r[1] /= rl;
        float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                      r[0] * f[1] - r[1] * f[0]};
        float m[16] = {r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0,
                       r[2], u[2], -f[2], 0, 0,    0,    0,     1};
        glLoadMatrixf(m);
        glTranslatef(-kEye[0], -kEye[1], -kEye[2]);
    }
    // One frame as a game on this library draws it: the backdrop, the opaque models by
    // texture against the depth buffer, the transparent ones farthest first, one finish.
    void Draw() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glBindTexture(GL_TEXTURE_2D, textures.back());
        glDrawArrays(GL_TRIANGLES, skyFirst, 6);
        glEnable(GL_DEPTH_TEST);
        Projection();
        for (const Batch& b : opaque) {
            glBindTexture(GL_TEXTURE_2D, textures[std::size_t(b.texture)]);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
        auto distance = [](const Batch& b) {
            float d = 0;
            for (int c = 0; c < 3; ++c) d += (b.centre[c] - kEye[c]) * (b.centre[c] - kEye[c]);
            return d;
        };
        std::sort(transparent.begin(), transparent.end(),
                  [&](const Batch& a, const Batch& b) { return distance(a) > distance(b); });
        glEnable(GL_BLEND);
        for (const Batch& b : transparent) {
            glBindTexture(GL_TEXTURE_2D, textures[std::size_t(b.texture)]);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
        glDisable(GL_BLEND);
        glFinish();
    }
    std::vector<std::uint16_t> Flipped() const {
        std::vector<std::uint16_t> out(pixels.size());
        for (int y = 0; y < height; ++y)
            std::copy_n(&pixels[std::size_t((height - 1 - y) * width)], width,
                        &out[std::size_t(y * width)]);
        return out;
    }
};

bool PinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

// The child: "--mesa-child width detail cpu-or--1 shot-name"; reads a byte per round from
// stdin, answers with the milliseconds per frame of that round as a double on stdout.
int MesaChild(int argc, char** argv) {
    if (argc < 6) return 2;
    const int width = std::atoi(argv[2]), detail = std::atoi(argv[3]), cpu = std::atoi(argv[4]);
    if (cpu >= 0 && !PinTo(cpu)) return 3;
    const Arena arena(kDetails[std::clamp(detail, 0, 2)]);
    MesaFrame mesa(arena, width, width * 3 / 4);
    if (!mesa.context) return 4;
    mesa.Draw();
    if (std::strcmp(argv[5], "-") != 0) SavePicture(argv[5], mesa.Flipped(), width, width * 3 / 4);
    char go;
    while (read(0, &go, 1) == 1) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerRound; ++i) mesa.Draw();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count() /
            kFramesPerRound;
        if (write(1, &ms, sizeof ms) != sizeof ms) return 5;
    }
    return 0;
}

// A running child with its pipes.
struct Child {
    pid_t pid = -1;
    int to = -1, from = -1;

    Child(int width, int detail, int cpu, const char* threads, const std::string& shot) {
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            close(in[0]), close(in[1]);
            return;
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0 &&
                std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0)
                env.emplace_back(*e);
        if (threads) env.push_back(std::string("LP_NUM_THREADS=") + threads);
        // llvmpipe takes and gives back large blocks every frame: without these the C
        // library maps and unmaps them each time, and page faults would triple its time.
        env.push_back("GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:"
                      "glibc.malloc.trim_threshold=1073741824");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string args[] = {"bench_render",         "--mesa-child",      std::to_string(width),
                              std::to_string(detail), std::to_string(cpu), shot};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to = in[1];
        from = out[0];
    }
    ~Child() {
        if (to >= 0) close(to);
        if (from >= 0) close(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
    // Milliseconds per frame of one round; negative when the child failed.
    double Round() {
        char go = 'g';
        double ms = -1;
        if (pid <= 0 || write(to, &go, 1) != 1) return -1;
        if (read(from, &ms, sizeof ms) != sizeof ms) return -1;
        return ms;
    }
};

#endif

// The threads of this process now (the benchmark's own and the renderer's band workers).
int ProcessThreads() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_Arena(benchmark::State& state) {
    const int bits = int(state.range(0)), mode = int(state.range(1));
    const int width = int(state.range(2)), detail = int(state.range(3));
    const int height = width * 3 / 4;
    const Arena arena(kDetails[detail]);
    cpu_set_t saved;
    sched_getaffinity(0, sizeof(saved), &saved);
    const int cpu = mode == 0 ? sched_getcpu() : -1;
    const int ours = mode == 0 ? 1 : mode == 1 ? 0 : DefaultThreads();
    const int savedThreads = RwlGetRenderThreads();
    std::vector<double> oursMs, mesaMs;
    {
        OurFrame frame(arena, bits, width, height);
        RwlSetRenderThreads(ours);
        std::string shot = "-";
        const std::string tag = std::to_string(width) + "_" + std::to_string(detail);
        if (bits == 16 && mode == 0) {
            frame.Draw();
            SavePicture("ours_" + tag, frame.Pixels16(), width, height);
            shot = "mesa_" + tag;
        }
#if VESKER_HAVE_OSMESA
        const std::string matched = std::to_string(DefaultThreads());
        Child mesa(width, detail, cpu,
                   mode == 0   ? "0"
                   : mode == 2 ? matched.c_str()
                               : nullptr,
                   shot);
#endif
        if (cpu >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof(one), &one);
        }
        frame.Draw();
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kFramesPerRound; ++i) frame.Draw();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count() /
                kFramesPerRound;
            state.SetIterationTime(ms / 1000.0);
            oursMs.push_back(ms);
#if VESKER_HAVE_OSMESA
            const double m = mesa.Round();
            if (m < 0) {
                state.SkipWithError("the Mesa child failed");
                break;
            }
            mesaMs.push_back(m);
#endif
        }
        sched_setaffinity(0, sizeof(saved), &saved);
        RwlSetRenderThreads(savedThreads);
    }
    const double o = Median(oursMs), m = Median(mesaMs);
    state.counters["triangles"] = arena.triangles;
    state.counters["threads"] = ours;
    state.counters["ours_ms"] = o;
    state.counters["budget_fraction"] = o / (1000.0 / 60.0);
    if (m > 0) {
        state.counters["mesa_ms"] = m;
        state.counters["ratio"] = o / m;
    }
}

// The fuller arena at 640x480: one core, threads, matched threads; 16 and 8 bits.
BENCHMARK(BM_Arena)
    ->ArgNames({"bits", "mode", "width", "detail"})
    ->Args({16, 0, 640, 1})
    ->Args({16, 1, 640, 1})
    ->Args({16, 2, 640, 1})
    ->Args({8, 0, 640, 1})
    ->Args({8, 1, 640, 1})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// How the cost grows with triangles (about 1k, 4.7k, 16k) and with resolution, on one core.
BENCHMARK(BM_Arena)
    ->Name("BM_ArenaScaling")
    ->ArgNames({"bits", "mode", "width", "detail"})
    ->Args({16, 0, 640, 0})
    ->Args({16, 0, 640, 2})
    ->Args({16, 0, 320, 1})
    ->Args({16, 0, 1280, 1})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Ours alone, for profiling: bits, width, detail, band threads. "process_threads" is the
// process's thread count after the run; workers once started stay, so run one setting alone
// (--benchmark_filter) to see how many that setting starts.
void BM_ArenaOurs(benchmark::State& state) {
    const int width = int(state.range(1));
    const Arena arena(kDetails[state.range(2)]);
    OurFrame frame(arena, int(state.range(0)), width, width * 3 / 4);
    const int savedThreads = RwlGetRenderThreads();
    RwlSetRenderThreads(int(state.range(3)));
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame.Draw();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    RwlSetRenderThreads(savedThreads);
    state.counters["median_ms"] = Median(ms);
    state.counters["min_ms"] = ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end());
    std::sort(ms.begin(), ms.end());
    state.counters["p90_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 9 / 10];
    state.counters["p99_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 99 / 100];
    state.counters["process_threads"] = ProcessThreads();
}
BENCHMARK(BM_ArenaOurs)
    ->ArgNames({"bits", "width", "detail", "threads"})
    ->Args({16, 640, 1, 1})
    ->Args({8, 640, 1, 1})
    ->Args({16, 640, 1, 2})
    ->Args({16, 640, 1, 4})
    ->Args({16, 640, 1, 8})
    ->Args({16, 640, 1, 0})
    ->Unit(benchmark::kMillisecond);

// Band threads against one thread in the same process and minutes: frames drawn alternately
// at one thread and at the given setting (band threads, 0 the renderer's choice), so that
// both see the same load on a shared machine. "ratio" is the median of each pair's frame at
// the setting over its frame at one thread; "one_ms" and "bands_ms" the medians of each.
void BM_ArenaBandsAgainstOne(benchmark::State& state) {
    const Arena arena(kDetails[1]);
    OurFrame frame(arena, 16, 640, 480);
    const int savedThreads = RwlGetRenderThreads();
    const int setting = int(state.range(0));
    std::vector<double> one, bands, ratios;
    auto timed = [&frame] {
        const auto start = std::chrono::steady_clock::now();
        frame.Draw();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    for (auto _ : state) {
        RwlSetRenderThreads(1);
        one.push_back(timed());
        RwlSetRenderThreads(setting);
        bands.push_back(timed());
        ratios.push_back(bands.back() / one.back());
    }
    RwlSetRenderThreads(savedThreads);
    state.counters["one_ms"] = Median(one);
    state.counters["bands_ms"] = Median(bands);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_ArenaBandsAgainstOne)
    ->ArgNames({"threads"})
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
#if VESKER_HAVE_OSMESA
    if (argc > 1 && std::strcmp(argv[1], "--mesa-child") == 0) return MesaChild(argc, argv);
#endif
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
