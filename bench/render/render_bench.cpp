// An arena-like 640x480 frame: a floor of 32 x 32 texture repeats, 40 textured wall quads,
// a backdrop and 12 models of 300 triangles (6 of them half transparent). Reports our frame
// time as a fraction of the 60 Hz budget in 8 and 16 bits, and our time over Mesa's software
// OpenGL drawing the same triangles and textures (one rendering thread for both).
#include "port/image/pngFile.h"
#include "port/rwl/image.h"
#include "port/rwl/rwl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if VESKER_HAVE_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

using namespace port::rwl;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kBudgetMs = 1000.0 / 60.0;

struct Tri {
    float p[3][3];
    float uv[3][2];
    int texture; // index into the picture list
    float opacity;
};

Image Picture(int seed, int size) {
    Image image;
    image.width = image.height = size;
    for (int i = 0; i < 16; ++i)
        image.palette.push_back({std::uint8_t((i * 37 + seed * 80) & 255),
                                 std::uint8_t((i * 91 + seed * 30) & 255),
                                 std::uint8_t((i * 53 + seed * 120) & 255)});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.pixels.push_back(std::uint8_t(((x / 4) ^ (y / 4) ^ seed) & 15));
    return image;
}

// The scene as plain triangles, in the order both renderers draw them.
struct ArenaScene {
    std::vector<Image> pictures;
    std::vector<std::vector<Tri>> groups; // floor, walls, then one group per model
    Image sky;

    ArenaScene() {
        pictures = {Picture(1, 64), Picture(2, 64), Picture(3, 32)};
        sky = Picture(4, 256);
        sky.width = 640;
        sky.height = 240;
        sky.pixels.assign(640 * 240, 0);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 640; ++x)
                sky.pixels[std::size_t(y * 640 + x)] = std::uint8_t((y / 16 + x / 64) & 15);
        auto quad = [](std::vector<Tri>& out, const float a[3], const float b[3], const float c[3],
                       const float d[3], float u, float v, int texture) {
            float ta[2] = {0, v}, tb[2] = {u, v}, tc[2] = {u, 0}, td[2] = {0, 0};
            Tri t1{{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}},
                   {{ta[0], ta[1]}, {tb[0], tb[1]}, {tc[0], tc[1]}},
                   texture,
                   1.0f};
            Tri t2{{{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}},
                   {{ta[0], ta[1]}, {tc[0], tc[1]}, {td[0], td[1]}},
                   texture,
                   1.0f};
            out.push_back(t1);
            out.push_back(t2);
        };
        std::vector<Tri> floor;
        float f0[3] = {0, 0, 0}, f1[3] = {1000, 0, 0}, f2[3] = {1000, 1000, 0},
              f3[3] = {0, 1000, 0};
        quad(floor, f0, f1, f2, f3, 32, 32, 0);
        groups.push_back(floor);
        // 40 wall pieces around a 400 x 400 yard, 10 a side, facing inwards.
        std::vector<Tri> walls;
        for (int side = 0; side < 4; ++side)
            for (int i = 0; i < 10; ++i) {
                float s = 300 + 40.0f * float(i), e = s + 40.0f;
                float a[3], b[3], c[3], d[3];
                auto at = [&](float* p, float t, float z) {
                    switch (side) {
                    case 0:
                        p[0] = t, p[1] = 300;
                        break;
                    case 1:
                        p[0] = 700, p[1] = t;
                        break;
                    case 2:
                        p[0] = 1000 - t, p[1] = 700;
                        break;
                    default:
                        p[0] = 300, p[1] = 1000 - t;
                        break;
                    }
                    p[2] = z;
                };
                at(a, s, 0), at(b, e, 0), at(c, e, 12), at(d, s, 12);
                quad(walls, a, b, c, d, 4, 1, 1);
            }
        groups.push_back(walls);
        // 12 spheres of 10 x 15 quads (300 triangles) in front of the camera.
        for (int m = 0; m < 12; ++m) {
            std::vector<Tri> model;
            float cx = 380 + 45.0f * float(m % 6), cy = 420 + 60.0f * float(m / 6), cz = 5;
            auto point = [&](int i, int j, float* p, float* uv) {
                float th = float(i) / 10.0f * 3.14159265f, ph = float(j) / 15.0f * 6.2831853f;
                p[0] = cx + 5 * std::sin(th) * std::cos(ph);
                p[1] = cy + 5 * std::sin(th) * std::sin(ph);
                p[2] = cz + 5 * std::cos(th);
                uv[0] = float(j) / 15.0f * 2;
                uv[1] = float(i) / 10.0f;
            };
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 15; ++j) {
                    float p[4][3], uv[4][2];
                    point(i, j, p[0], uv[0]);
                    point(i, j + 1, p[1], uv[1]);
                    point(i + 1, j + 1, p[2], uv[2]);
                    point(i + 1, j, p[3], uv[3]);
                    // Outward-facing, counter-clockwise seen from outside.
                    Tri t1{{{p[0][0], p[0][1], p[0][2]},
                            {p[3][0], p[3][1], p[3][2]},
                            {p[2][0], p[2][1], p[2][2]}},
                           {{uv[0][0], uv[0][1]}, {uv[3][0], uv[3][1]}, {uv[2][0], uv[2][1]}},
                           2,
                           m < 6 ? 0.5f : 1.0f};
                    Tri t2{{{p[0][0], p[0][1], p[0][2]},
                            {p[2][0], p[2][1], p[2][2]},
                            {p[1][0], p[1][1], p[1][2]}},
                           {{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[1][0], uv[1][1]}},
                           2,
                           m < 6 ? 0.5f : 1.0f};
                    model.push_back(t1);
                    model.push_back(t2);
                }
            groups.push_back(model);
        }
    }
};

const ArenaScene& Scene() {
    static ArenaScene scene;
    return scene;
}

const float kEye[3] = {500, 330, 14};
const float kLook[3] = {500, 520, 4};

// --- our renderer

struct OurFrame {
    RwlCamera* camera = nullptr;
    RwlRaster* sky = nullptr;
    std::vector<RwlClump*> clumps;
    std::vector<RwlTexture*> textures;

    explicit OurFrame(int depth) {
        SetDeviceFormat(depth, 6);
        RwlOpenLibrary("MSWindows", 0);
        std::string dir = (std::filesystem::temp_directory_path() / "vesker-bench-render").string();
        std::filesystem::create_directories(dir);
        RwlAddSearchPath(dir.c_str(), kRwlSearchReplace);
        const ArenaScene& s = Scene();
        for (std::size_t i = 0; i < s.pictures.size(); ++i) {
            std::string name = "bench" + std::to_string(i) + ".bmp";
            WriteBmp(dir + "/" + name, s.pictures[i], nullptr);
            textures.push_back(RwlReadTexture(name.c_str()));
        }
        WriteBmp(dir + "/benchsky.bmp", s.sky, nullptr);
        sky = RwlReadRaster("benchsky.bmp", 16);
        for (const std::vector<Tri>& group : s.groups) {
            RwlBeginModelling();
            RwlBeginClump();
            RwlSetMaterialTexture(RwlGetBuildMaterial(), textures[std::size_t(group[0].texture)]);
            RwlSetBuildOpacity(group[0].opacity);
            for (const Tri& t : group) {
                int v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = RwlAddBuildVertexUv(t.p[k][0], t.p[k][1], t.p[k][2], t.uv[k][0],
                                               t.uv[k][1], 0);
                RwlAddBuildTriangle(v[0], v[1], v[2]);
            }
            clumps.push_back(RwlEndClump());
            RwlEndModelling();
        }
        camera = RwlCreateCamera(kWidth, kHeight, nullptr);
        RwlSetCameraPosition(camera, kEye[0], kEye[1], kEye[2]);
        RwlSetCameraLookUp(camera, 0, 0, 1);
        RwlPointCameraAt(camera, kLook[0], kLook[1], kLook[2]);
        RwlSetCameraBackdrop(camera, sky);
        RwlSetCameraBackdropViewport(camera, 0, 0, kWidth, 240);
    }
    ~OurFrame() {
        for (RwlClump* c : clumps) RwlDestroyClump(c);
        for (RwlTexture* t : textures) RwlDestroyTexture(t);
        RwlDestroyCamera(camera);
        RwlDestroyRaster(sky);
        RwlCloseLibrary();
        SetDeviceFormat(16, 6);
    }
    void Draw() {
        RwlBeginCameraUpdate(camera, nullptr);
        RwlMarkCameraRect(camera, 0, 240, kWidth, 240);
        RwlClearCamera(camera);
        for (RwlClump* c : clumps) RwlRenderClump(c);
        RwlEndCameraUpdate(camera);
    }
};

// VESKER_BENCH_SCREENSHOT=dir saves each renderer's 16-bit frame there as PNG, to check
// that both draw the same scene.
void SaveShot(const std::string& name, const std::uint16_t* pixels, int stride) {
    const char* dir = std::getenv("VESKER_BENCH_SCREENSHOT");
    if (!dir) return;
    port::image::RgbImage image;
    image.width = kWidth;
    image.height = kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint16_t p = pixels[y * stride + x];
            image.rgb.insert(image.rgb.end(),
                             {std::uint8_t((p >> 11) << 3), std::uint8_t(((p >> 5) & 63) << 2),
                              std::uint8_t((p & 31) << 3)});
        }
    port::image::WritePng(std::string(dir) + "/" + name + ".png", image);
}

void BM_OurFrame(benchmark::State& state) {
    OurFrame frame(int(state.range(0)));
    if (state.range(0) == 16) {
        frame.Draw();
        RwlRaster* raster = RwlGetCameraRaster(frame.camera);
        SaveShot("ours", static_cast<const std::uint16_t*>(RwlGetRasterPixels(raster)),
                 RwlGetRasterStride(raster) / 2);
        RwlReleaseRasterPixels(raster);
    }
    for (auto _ : state) {
        frame.Draw();
        benchmark::ClobberMemory();
    }
    double ms = 0;
    if (state.iterations() > 0) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) frame.Draw();
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count() /
             20;
    }
    state.counters["frame_ms"] = ms;
    state.counters["budget_fraction"] = ms / kBudgetMs;
}
BENCHMARK(BM_OurFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

#if VESKER_HAVE_OSMESA

struct MesaFrame {
    OSMesaContext context = nullptr;
    std::vector<std::uint16_t> pixels;
    std::vector<GLuint> textures;

    MesaFrame() {
        setenv("LP_NUM_THREADS", "1", 0);
        context = OSMesaCreateContextExt(OSMESA_RGB_565, 0, 0, 0, nullptr);
        pixels.resize(kWidth * kHeight);
        if (!context ||
            !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, kWidth, kHeight)) {
            context = nullptr;
            return;
        }
        const ArenaScene& s = Scene();
        for (const Image& p : s.pictures) textures.push_back(Upload(p, true));
        textures.push_back(Upload(s.sky, false));
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.05, 0.05, -0.0375, 0.0375, 0.05, 5000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        LookAt();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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
    static void LookAt() {
        // Camera frame as our renderer builds it: right = forward x up.
        float f[3] = {kLook[0] - kEye[0], kLook[1] - kEye[1], kLook[2] - kEye[2]};
        float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (float& v : f) v /= fl;
        float r[3] = {f[1] * 1 - f[2] * 0, f[2] * 0 - f[0] * 1, 0};
        float rl = std::sqrt(r[0] * r[0] + r[1] * r[1]);
        r[0] /= rl, r[1] /= rl;
        float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                      r[0] * f[1] - r[1] * f[0]};
        float m[16] = {r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0,
                       r[2], u[2], -f[2], 0, 0,    0,    0,     1};
        glLoadMatrixf(m);
        glTranslatef(-kEye[0], -kEye[1], -kEye[2]);
    }
    void Draw() {
        const ArenaScene& s = Scene();
        glClearColor(0.1f, 0.1f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Backdrop: the sky picture over the top half, as a screen-aligned quad.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glBindTexture(GL_TEXTURE_2D, textures.back());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1), glVertex2f(-1, 0);
        glTexCoord2f(1, 1), glVertex2f(1, 0);
        glTexCoord2f(1, 0), glVertex2f(1, 1);
        glTexCoord2f(0, 0), glVertex2f(-1, 1);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        std::vector<float> xyz, uv;
        for (const std::vector<Tri>& group : s.groups) {
            xyz.clear();
            uv.clear();
            for (const Tri& t : group)
                for (int k = 0; k < 3; ++k) {
                    xyz.insert(xyz.end(), {t.p[k][0], t.p[k][1], t.p[k][2]});
                    uv.insert(uv.end(), {t.uv[k][0], t.uv[k][1]});
                }
            bool blend = group[0].opacity < 1.0f;
            if (blend) {
                glEnable(GL_BLEND);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                glColor4f(1, 1, 1, group[0].opacity);
            }
            glBindTexture(GL_TEXTURE_2D, textures[std::size_t(group[0].texture)]);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, xyz.data());
            glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(xyz.size() / 3));
            if (blend) {
                glDisable(GL_BLEND);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            }
        }
        glFinish();
    }
};

template <typename F> double TimeMs(F&& f, int runs) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           runs;
}

void BM_MesaFrame(benchmark::State& state) {
    MesaFrame mesa;
    if (!mesa.context) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    mesa.Draw();
    // OpenGL rows run bottom-up: flip for the picture.
    std::vector<std::uint16_t> flipped(mesa.pixels.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&mesa.pixels[std::size_t((kHeight - 1 - y) * kWidth)], kWidth,
                    &flipped[std::size_t(y * kWidth)]);
    SaveShot("mesa", flipped.data(), kWidth);
    for (auto _ : state) mesa.Draw();
    state.counters["frame_ms"] = TimeMs([&] { mesa.Draw(); }, 10);
}
BENCHMARK(BM_MesaFrame)->Unit(benchmark::kMillisecond);

// Both renderers in one loop: our time over Mesa's on the same frame.
void BM_OursOverMesa(benchmark::State& state) {
    MesaFrame mesa;
    if (!mesa.context) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    OurFrame ours(int(state.range(0)));
    double oursMs = 0, mesaMs = 0;
    for (auto _ : state) {
        oursMs += TimeMs([&] { ours.Draw(); }, 1);
        mesaMs += TimeMs([&] { mesa.Draw(); }, 1);
    }
    state.counters["ours_ms"] = oursMs / double(state.iterations());
    state.counters["mesa_ms"] = mesaMs / double(state.iterations());
    state.counters["ours_over_mesa"] = mesaMs > 0 ? oursMs / mesaMs : 0;
}
BENCHMARK(BM_OursOverMesa)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

#endif

} // namespace

BENCHMARK_MAIN();
