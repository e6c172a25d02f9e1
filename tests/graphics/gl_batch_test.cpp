// The OpenGL back end's batched drawing against its one-draw-call-per-layer
// path and against the software reference: a frame of many overlapping
// sprites (alpha, eleven images, interleaved layer modes, opacities, rotation,
// source rectangles, masks, a transparent colour), an image rewritten and
// drawn again within the frame, an image dropped while its quad waits, and a
// render target drawn into and then drawn from. Needs an X display with
// OpenGL 3.3 (Mesa llvmpipe under Xvfb); skipped without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/software_renderer.h"
#include "support/renderer_tolerance.h"

namespace vantrel {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSprites = 240;

uint32_t bgra(int b, int g, int r, int a) {
    return uint32_t(b & 255) | uint32_t(g & 255) << 8 | uint32_t(r & 255) << 16 |
           uint32_t(a & 255) << 24;
}

void paint(ISurface& s, const std::function<uint32_t(int, int)>& pixel) {
    s.Lock();
    for (int y = 0; y < s.GetHeight(); ++y) {
        uint8_t* row = s.GetLine(y);
        for (int x = 0; x < s.GetWidth(); ++x) {
            const uint32_t p = pixel(x, y);
            if (s.GetPixelBits() == ISurface::PIXEL_8) {
                row[x] = uint8_t(p);
            } else {
                std::memcpy(row + 4 * x, &p, 4);
            }
        }
    }
    s.Unlock();
}

SurfacePtr makeImage(ISurfaceFactory& factory, int w, int h, int format,
                     const std::function<uint32_t(int, int)>& pixel) {
    SurfacePtr s = factory.Create();
    EXPECT_FALSE(s->Init(w, h, format, 0));
    paint(*s, pixel);
    return s;
}

// A soft disc in a colour of its own, opaque in the middle.
std::function<uint32_t(int, int)> disc(int w, int h, uint32_t colour) {
    return [=](int x, int y) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        const double d = 2.0 * std::sqrt(dx * dx + dy * dy);
        const int a = d < 0.6 ? 255 : d < 1.0 ? int(255 * (1.0 - d) / 0.4) : 0;
        return (colour & 0xFFFFFF) | uint32_t(a) << 24;
    };
}

// Draws one frame of the scene with the back end's factories; the sprite
// placement comes from a fixed seed, so every back end draws the same.
void drawFrame(IGraphicRenderer& renderer, ILayerFactory& layers, ISurfaceFactory& surfaces,
               CSurface& capture) {
    std::mt19937 rng(11);
    std::vector<SurfacePtr> images;
    for (int i = 0; i < 11; ++i) {
        const int w = 24 + int(rng() % 24), h = 24 + int(rng() % 24);
        const int format = i == 10 ? ISurface::PIXEL_24 : ISurface::PIXEL_32;
        images.push_back(makeImage(surfaces, w, h, format, disc(w, h, rng())));
    }
    SurfacePtr mask = makeImage(surfaces, images[3]->GetWidth(), images[3]->GetHeight(),
                                ISurface::PIXEL_8, [](int x, int) { return uint32_t(x * 9); });
    auto draw = [&](const SurfacePtr& image, int left, int top, auto&& set) {
        auto layer = std::dynamic_pointer_cast<CLayer>(layers.Create());
        layer->SetImage(image);
        layer->SetLeft(left);
        layer->SetTop(top);
        set(*layer);
        layer->ProcessDraw(CMatrix2D(), 255.0f);
    };

    renderer.RenderStart();
    renderer.Clear();
    draw(makeImage(surfaces, kWidth, kHeight, ISurface::PIXEL_24,
                   [](int x, int y) { return bgra(x * 255 / kWidth, y, 96, 0); }),
         0, 0, [](CLayer&) {});
    // Runs of one mode interleaved with single layers of another, over images
    // that change from one sprite to the next.
    const int modes[] = {0, 0, 0, 1, 0, 0, 2, 4, 4, 0, 3, 0};
    for (int i = 0; i < kSprites; ++i) {
        const SurfacePtr& image = images[(i * 7 + i / 13) % images.size()];
        const int mode = modes[(i / 5) % std::size(modes)];
        const int left = int(rng() % (kWidth + 20)) - 30, top = int(rng() % (kHeight + 20)) - 30;
        const int rotate = i % 4 == 0 ? int(rng() % 360) : 0;
        const int alpha = i % 3 == 0 ? 96 + int(rng() % 160) : 255;
        const int scale = i % 6 == 0 ? 0x8000 + int(rng() % 0x10000) : 0x10000;
        draw(image, left, top, [&](CLayer& l) {
            l.SetLayerMode(mode);
            l.SetColorKey(0x000000);
            l.SetAlpha(alpha);
            l.SetAnchorX(image->GetWidth() / 2);
            l.SetAnchorY(image->GetHeight() / 2);
            l.SetRotate(rotate);
            l.SetXScale(scale);
            l.SetYScale(scale);
            if (i % 9 == 0) l.SetClip(CRect::FromSize(4, 2, 14, 16));
            if (i % 17 == 0 && image == images[3]) l.SetMask(mask);
        });
    }
    for (int i = 0; i < 6; ++i) {
        draw(images[3], 20 + 40 * i, 200, [&](CLayer& l) {
            l.SetMask(mask);
            l.SetReverseX(i % 2 == 1);
        });
    }

    // An image drawn, rewritten, and drawn again: each draw shows what the
    // image held when it was drawn.
    SurfacePtr changing =
        makeImage(surfaces, 20, 20, ISurface::PIXEL_32, [](int, int) { return 0xFFFF0000u; });
    draw(changing, 10, 10, [](CLayer&) {});
    paint(*changing, [](int, int) { return 0xFF00FF00u; });
    draw(changing, 40, 10, [](CLayer&) {});
    // An image whose last holder lets go while its quad waits to be drawn.
    draw(makeImage(surfaces, 20, 20, ISurface::PIXEL_32, [](int, int) { return 0xFF0000FFu; }), 70,
         10, [](CLayer&) {});

    // A render target drawn into between sprites of the back buffer, then
    // drawn from.
    SurfacePtr target = surfaces.Create();
    ASSERT_FALSE(target->Init(64, 48, ISurface::PIXEL_32, ISurface::FLAG_RENDER_TARGET));
    renderer.SetRenderTarget(target.get());
    target->Fill(0x80402010);
    for (int i = 0; i < 5; ++i) draw(images[i], 8 * i, 4 * i, [](CLayer&) {});
    renderer.SetRenderTarget(nullptr);
    draw(images[5], 150, 100, [](CLayer&) {});
    draw(target, 200, 150, [](CLayer& l) {
        l.SetRotate(10);
        l.SetAlpha(200);
    });

    renderer.Capture(&capture);
    renderer.RenderEnd();
}

class GlBatch : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        // The video subsystem stays up until the process ends (see the
        // back-end comparison test).
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        m_window = SDL_CreateWindow("batch", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) GTEST_SKIP() << "no window: " << SDL_GetError();
        m_gl = std::make_shared<CGlRenderer>();
        if (m_gl->Init(m_window)) GTEST_SKIP() << "no OpenGL 3.3: " << m_gl->GetErrorText();
    }
    void TearDown() override {
        m_gl.reset();
        if (m_window) SDL_DestroyWindow(m_window);
    }

    // Draws the frame through OpenGL, batched with up to `slots` images per
    // draw call or (0) not batched; the draw calls it took.
    uint64_t drawGl(int slots, CSurface& frame) {
        EXPECT_TRUE(m_gl->SetBatching(slots > 0));
        EXPECT_EQ(m_gl->Batch() != nullptr, slots > 0);
        if (slots > 0) m_gl->Batch()->SetImageSlots(slots);
        CGlLayerFactory layers(m_gl);
        CGlSurfaceFactory surfaces(m_gl);
        const uint64_t before = m_gl->DrawCalls();
        drawFrame(*m_gl, layers, surfaces, frame);
        return m_gl->DrawCalls() - before;
    }

    SDL_Window* m_window = nullptr;
    std::shared_ptr<CGlRenderer> m_gl;
};

// Pixels whose colour differs by more than `tolerance` in some channel, and
// the largest difference.
struct CDifference {
    int pixels = 0;
    int largest = 0;
};
CDifference compare(CSurface& a, CSurface& b, int tolerance) {
    CDifference d;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* pa = a.GetLine(y);
        const uint8_t* pb = b.GetLine(y);
        for (int x = 0; x < kWidth; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pa[4 * x + c] - pb[4 * x + c]));
            d.largest = std::max(d.largest, worst);
            if (worst > tolerance) ++d.pixels;
        }
    }
    return d;
}

TEST_F(GlBatch, BatchedFrameEqualsOneDrawPerLayerAndTheSoftwareReference) {
    CSurface single, batched, batchedOne, reference;
    const uint64_t singleCalls = drawGl(0, single);
    const uint64_t batchedCalls = drawGl(kGlImageSlots, batched);
    const uint64_t batchedOneCalls = drawGl(1, batchedOne);
    ASSERT_EQ(batched.GetWidth(), kWidth);
    ASSERT_EQ(single.GetWidth(), kWidth);
    {
        auto sw = std::make_shared<CSoftwareRenderer>();
        sw->SetHeadlessSize(kWidth, kHeight);
        ASSERT_FALSE(sw->Init(nullptr));
        CLayerFactory layers(sw);
        CSurfaceFactory surfaces;
        drawFrame(*sw, layers, surfaces, reference);
    }

    // The same fragment computation in both forms: the same bytes.
    EXPECT_EQ(compare(batched, single, 0).largest, 0);
    EXPECT_EQ(compare(batchedOne, single, 0).largest, 0);
    // Against the reference, each of the blends stacked on a pixel (up to a
    // dozen here) may round one step apart, so the differences add up beyond
    // the renderer tolerance in a few percent of the pixels; a quad drawn out
    // of order or from the wrong image would differ by far more.
    const CDifference far = compare(batched, reference, test::kRendererTolerance);
    EXPECT_LE(far.pixels, kWidth * kHeight / 20);
    EXPECT_LE(far.largest, 10);
    // The image rewritten within the frame: red, then green; the dropped one blue.
    EXPECT_EQ(batched.GetPixel(CPoint(15, 15)) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(batched.GetPixel(CPoint(45, 15)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(batched.GetPixel(CPoint(75, 15)) & 0xFFFFFF, 0x0000FFu);

    // One call per layer drawn unbatched; batched, a call per run of one
    // target, blend and mask (the mode changes every five sprites or so).
    EXPECT_GE(singleCalls, 250u);
    EXPECT_LT(batchedCalls * 3, singleCalls) << batchedCalls << " of " << singleCalls;
    EXPECT_LE(batchedCalls, batchedOneCalls);
    EXPECT_LE(batchedOneCalls, singleCalls);
}

TEST_F(GlBatch, DrawCallsFollowImagesAndOverlaps) {
    ASSERT_TRUE(m_gl->Batch());
    CGlLayerFactory layers(m_gl);
    CGlSurfaceFactory surfaces(m_gl);
    std::vector<SurfacePtr> images;
    for (int i = 0; i < 8; ++i)
        images.push_back(makeImage(surfaces, 16, 16, ISurface::PIXEL_32,
                                   disc(16, 16, 0x102030u * uint32_t(i + 1))));
    // 60 sprites, eight images taken in turn, each in a 32-pixel cell of its own.
    std::vector<LayerPtr> sprites;
    for (int i = 0; i < 60; ++i) {
        auto layer = layers.Create();
        layer->SetImage(images[i % images.size()]);
        layer->SetLeft(32 * (i % 10) + 4);
        layer->SetTop(32 * (i / 10) + 4);
        layer->SetAlpha(128 + i);
        sprites.push_back(layer);
    }
    auto frame = [&](int slots) {
        m_gl->Batch()->SetImageSlots(slots);
        const uint64_t before = m_gl->DrawCalls();
        m_gl->RenderStart();
        m_gl->Clear();
        for (const LayerPtr& l : sprites) l->ProcessDraw(CMatrix2D(), 255.0f);
        m_gl->RenderEnd();
        return m_gl->DrawCalls() - before;
    };
    // Apart: one call choosing among eight images, or one call per image.
    EXPECT_EQ(frame(kGlImageSlots), 1u);
    EXPECT_EQ(frame(1), 8u);
    // A ninth image: one more call.
    SurfacePtr ninth = makeImage(surfaces, 16, 16, ISurface::PIXEL_32, disc(16, 16, 0xFFFFFF));
    sprites.back()->SetImage(ninth);
    EXPECT_EQ(frame(kGlImageSlots), 2u);
    EXPECT_EQ(frame(1), 9u);
    // All in one place: the order of drawing holds, so one image per call
    // means a call per sprite.
    for (const LayerPtr& l : sprites) {
        l->SetLeft(100);
        l->SetTop(100);
    }
    EXPECT_EQ(frame(1), 60u);
    EXPECT_EQ(frame(kGlImageSlots), 2u);
}

}  // namespace
}  // namespace vantrel
