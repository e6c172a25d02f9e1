// Whole layer draws through the software back end, against bytes worked out
// by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/software_renderer.h"

namespace vantrel {
namespace {

constexpr uint32_t kBackground = 0x5A0A0A0A;  // B, G, R = 10, fourth byte 0x5A

struct Scene {
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();
    std::shared_ptr<CLayer> layer;

    explicit Scene(int w = 6, int h = 6) {
        renderer->SetHeadlessSize(w, h);
        EXPECT_FALSE(renderer->Init(nullptr));
        renderer->Fill(kBackground);
        layer = std::make_shared<CLayer>(renderer);
    }
    void draw(float opacity = 255.0f) { layer->ProcessDraw(CMatrix2D(), opacity); }
    uint32_t at(int x, int y) const { return renderer->GetPixel(CPoint(x, y)); }
};

uint32_t bgra(int b, int g, int r, int a) {
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

SurfacePtr image(int w, int h, int format, std::initializer_list<uint32_t> pixels) {
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Init(w, h, format, 0));
    int i = 0;
    for (uint32_t p : pixels) {
        if (format == ISurface::PIXEL_8) {
            s->GetLine(i / w)[i % w] = uint8_t(p);
        } else {
            std::memcpy(s->GetLine(i / w) + 4 * (i % w), &p, 4);
        }
        ++i;
    }
    return s;
}

TEST(LayerDraw, OpaqueColourImageWritesAllFourBytesAlphaImageOnlyColour) {
    Scene scene;
    scene.layer->SetImage(image(2, 1, ISurface::PIXEL_24, {0x11223344, 0x55667788}));
    scene.layer->SetLeft(1);
    scene.layer->SetTop(2);
    scene.draw();
    EXPECT_EQ(scene.at(1, 2), 0x11223344u);
    EXPECT_EQ(scene.at(2, 2), 0x55667788u);
    EXPECT_EQ(scene.at(0, 2), kBackground);
    EXPECT_EQ(scene.at(3, 2), kBackground);

    Scene alpha;
    alpha.layer->SetImage(
        image(2, 1, ISurface::PIXEL_32, {bgra(200, 200, 200, 255), bgra(1, 2, 3, 0)}));
    alpha.draw();
    // 10 + ((190 * 255) >> 8) = 199; the fourth byte stays; a = 0 leaves the pixel alone.
    EXPECT_EQ(alpha.at(0, 0), bgra(199, 199, 199, 0x5A));
    EXPECT_EQ(alpha.at(1, 0), kBackground);
}

TEST(LayerDraw, OneByteImageDrawsNothingEvenTransformed) {
    Scene scene;
    scene.layer->SetImage(image(2, 2, ISurface::PIXEL_8, {255, 255, 255, 255}));
    scene.draw();
    scene.layer->SetRotate(30);
    scene.layer->SetXScale(0x20000);
    scene.draw();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) ASSERT_EQ(scene.at(x, y), kBackground);
    }
}

// A 2 x 2 image: top-left, top-right, bottom-left, bottom-right.
const uint32_t kTL = bgra(0, 100, 200, 255), kTR = bgra(255, 0, 40, 255),
               kBL = bgra(60, 255, 0, 255), kBR = bgra(20, 20, 20, 255);

// Opaque pixel v over 0 gives (v * 255) >> 8 = v - 1 (0 stays 0).
uint32_t over0(uint32_t p) {
    auto c = [&](int shift) {
        const int v = int((p >> shift) & 0xFF);
        return (v * 255) >> 8;
    };
    return bgra(c(0), c(8), c(16), 0x5A);
}

TEST(LayerDraw, RotatedAndScaledByHand) {
    Scene scene;
    scene.renderer->Fill(0x5A000000);
    scene.layer->SetImage(image(2, 2, ISurface::PIXEL_32, {kTL, kTR, kBL, kBR}));
    scene.layer->SetLeft(4);
    scene.layer->SetRotate(90);
    scene.layer->SetXScale(0x20000);
    scene.layer->SetYScale(0x20000);
    scene.draw();
    // World matrix: x' = 4 - 2y, y' = 2x. Pixel centres land on x 1..3, y 1..3.
    // Inverse mapping starts at (0.5, 1.5) and steps (0, -0.5) per column and
    // (0.5, 0) per row. Only (3, 1) samples at (0.5, 0.5) with all four
    // neighbours inside: fx = fy = 128 gives weights 64, 65, 64, 65, so
    // B = 0 + 64 + 15 + 5 = 84, G = 25 + 0 + 63 + 5 = 93, R = 50 + 10 + 0 + 5 = 65,
    // A = 63 + 64 + 63 + 64 = 254; blended over black with a = 254:
    // 84 * 254 >> 8 = 83, 93 -> 92, 65 -> 64. The rest is nearest at the border.
    const uint32_t filtered = bgra(83, 92, 64, 0x5A);
    const uint32_t expected[3][3] = {
        {over0(kBL), over0(kBL), filtered},
        {over0(kBR), over0(kBR), over0(kTR)},
        {over0(kBR), over0(kBR), over0(kTR)},
    };
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            const uint32_t want = inside ? expected[y - 1][x - 1] : 0x5A000000u;
            EXPECT_EQ(scene.at(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(scene.layer->GetBounds(), CRect::FromEdges(1, 1, 3, 3));
}

TEST(LayerDraw, MaskScalesAlpha) {
    Scene scene;
    const uint32_t s = bgra(210, 210, 210, 255);
    scene.layer->SetImage(image(2, 2, ISurface::PIXEL_32, {s, s, s, s}));
    scene.layer->SetMask(image(2, 2, ISurface::PIXEL_8, {0, 127, 128, 255}));
    scene.draw();
    // alpha = 255 * (m + 1) >> 8: 0, 127, 128, 255; then 10 + ((200 * a) >> 8).
    EXPECT_EQ(scene.at(0, 0), kBackground);
    EXPECT_EQ(scene.at(1, 0), bgra(109, 109, 109, 0x5A));
    EXPECT_EQ(scene.at(0, 1), bgra(110, 110, 110, 0x5A));
    EXPECT_EQ(scene.at(1, 1), bgra(209, 209, 209, 0x5A));
    // A mask that does not fit the image is not used.
    scene.renderer->Fill(kBackground);
    scene.layer->SetMask(image(1, 1, ISurface::PIXEL_8, {0}));
    scene.draw();
    EXPECT_EQ(scene.at(0, 0), bgra(209, 209, 209, 0x5A));
}

TEST(LayerDraw, ClipSelectsTheSourceRectangle) {
    Scene scene;
    // Colour-only grey levels 60..110 whose fourth byte is 0.
    scene.layer->SetImage(
        image(3, 2, ISurface::PIXEL_24,
              {bgra(60, 60, 60, 0), bgra(70, 70, 70, 0), bgra(80, 80, 80, 0), bgra(90, 90, 90, 0),
               bgra(100, 100, 100, 0), bgra(110, 110, 110, 0)}));
    scene.layer->SetClip(CRect::FromSize(1, 1, 2, 1));
    EXPECT_EQ(scene.layer->GetWidth(), 2);
    EXPECT_EQ(scene.layer->GetHeight(), 1);
    scene.draw();
    // The clip is copied (nearest) into a PIXEL_32 image; colour-only pixels
    // count as opaque there, so they blend with a = 255:
    // 10 + ((90 * 255) >> 8) = 99 and 10 + ((100 * 255) >> 8) = 109.
    ASSERT_TRUE(scene.layer->GetTransformedImage());
    EXPECT_EQ(scene.layer->GetTransformedImage()->GetPixel(CPoint(0, 0)), bgra(100, 100, 100, 255));
    EXPECT_EQ(scene.at(0, 0), bgra(99, 99, 99, 0x5A));
    EXPECT_EQ(scene.at(1, 0), bgra(109, 109, 109, 0x5A));
    EXPECT_EQ(scene.at(2, 0), kBackground);
}

TEST(LayerDraw, NegativePositionsKeepThePixelGrid) {
    Scene scene;
    scene.layer->SetImage(image(3, 1, ISurface::PIXEL_24, {0xA, 0xB, 0xC}));
    scene.layer->SetLeft(-1);
    scene.draw();
    EXPECT_EQ(scene.at(0, 0), 0xBu);
    EXPECT_EQ(scene.at(1, 0), 0xCu);
    EXPECT_EQ(scene.at(2, 0), kBackground);
}

TEST(LayerDraw, HalfOpacityAndInvisibleOrTransparentLayers) {
    Scene scene;
    scene.layer->SetImage(image(1, 1, ISurface::PIXEL_24, {bgra(210, 10, 0, 0)}));
    scene.layer->SetAlpha(128);
    scene.draw(255.0f);
    // o = floor(128 + 0.5) = 128: 10 + ((128 * 200) >> 8) = 110; 10 + 0; 10 + (-1280 >> 8) = 5.
    EXPECT_EQ(scene.at(0, 0), bgra(110, 10, 5, 0x5A));
    scene.renderer->Fill(kBackground);
    scene.layer->SetAlpha(0);
    scene.draw();
    scene.layer->SetAlpha(255);
    scene.layer->SetVisible(false);
    scene.draw();
    EXPECT_EQ(scene.at(0, 0), kBackground);
}

TEST(LayerDraw, ExtremeScalesAndModesDoNotBreakTheDraw) {
    Scene scene;
    scene.layer->SetImage(image(2, 2, ISurface::PIXEL_32, {kTL, kTR, kBL, kBR}));
    scene.layer->SetXScale(0x7FFFFFFF);  // 32768 times: no copy that large is made
    scene.layer->SetYScale(0x7FFFFFFF);
    scene.draw();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) ASSERT_EQ(scene.at(x, y), kBackground);
    }
    // 1/65536: one pixel at (0, 0), sampled at (0, 0) with weights 256, 1, 1, 1:
    // B = 0, G = 100, R = 200, A = 255; over 10: 0, 99, 199.
    scene.layer->SetXScale(1);
    scene.layer->SetYScale(1);
    scene.draw();
    EXPECT_EQ(scene.at(0, 0), bgra(0, 99, 199, 0x5A));
    EXPECT_EQ(scene.at(1, 0), kBackground);
    // An unknown mode blends as normal; a clip reaching past the image is cut to it.
    scene.renderer->Fill(kBackground);
    scene.layer->SetXScale(0x10000);
    scene.layer->SetYScale(0x10000);
    scene.layer->SetLayerMode(77);
    scene.layer->SetClip(CRect::FromSize(1, 1, 50, 50));
    scene.draw();
    EXPECT_EQ(scene.at(0, 0), bgra(19, 19, 19, 0x5A));  // 10 + ((10 * 255) >> 8)
    EXPECT_EQ(scene.at(1, 0), kBackground);
    EXPECT_EQ(scene.at(0, 1), kBackground);
}

TEST(SoftwareRenderer, RenderTargetCaptureAndClear) {
    Scene scene(4, 3);
    auto target = std::make_shared<CSurface>();
    ASSERT_FALSE(target->Init(4, 3, ISurface::PIXEL_32, ISurface::FLAG_RENDER_TARGET));
    scene.layer->SetImage(image(1, 1, ISurface::PIXEL_24, {0x01020304}));
    scene.renderer->SetRenderTarget(target.get());
    scene.draw();
    EXPECT_EQ(target->GetPixel(CPoint(0, 0)), 0x01020304u);
    EXPECT_EQ(scene.at(0, 0), kBackground);
    scene.renderer->SetRenderTarget(nullptr);
    EXPECT_EQ(scene.renderer->GetRenderTarget(), scene.renderer.get());

    CSurface shot;
    scene.renderer->Capture(&shot);
    EXPECT_EQ(shot.GetPixelBits(), ISurface::PIXEL_24);
    EXPECT_EQ(shot.GetWidth(), 4);
    EXPECT_EQ(shot.GetHeight(), 3);
    EXPECT_EQ(shot.GetPixel(CPoint(3, 2)), kBackground);

    scene.renderer->SetRenderTarget(target.get());
    scene.renderer->Clear();
    EXPECT_EQ(scene.renderer->GetRenderTarget(), scene.renderer.get());
    EXPECT_EQ(scene.at(3, 2), 0u);
    scene.renderer->RenderStart();
    scene.renderer->RenderEnd();  // headless: presenting does nothing
}

}  // namespace
}  // namespace vantrel
