// The OpenGL back end against the software reference: one scene of layers in
// every mode, with alpha, opacity, rotation, scaling, mirroring, a source
// rectangle and a mask, drawn by both and compared pixel by pixel. Needs an X
// display with OpenGL 3.3 (Mesa llvmpipe under Xvfb); skipped without one.
// On failure the two frames and a difference image are written as PNG files.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "debug/log.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/renderer_setup.h"
#include "graphics/software/software_renderer.h"
#include "support/renderer_tolerance.h"

namespace vantrel {
namespace {

// Frame size for both renderers; it matches the hidden window created in SetUp.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The tolerance is a per-channel difference. kRequiredShare is the fraction of pixels that must
// fall within it.
constexpr int kTolerance = test::kRendererTolerance;
constexpr double kRequiredShare = test::kRendererRequiredShare;

// Packs a pixel whose bytes in memory, on a little-endian machine, are B, G, R, fourth byte. Each
// argument is masked to 8 bits. Example: bgra(10, 20, 30, 0x44) gives 0x441E140A.
uint32_t bgra(int b, int g, int r, int a) {
    return uint32_t(b & 255) | uint32_t(g & 255) << 8 | uint32_t(r & 255) << 16 |
           uint32_t(a & 255) << 24;
}

// Fills a new surface from the callback, row by row. An 8-bit surface takes the low byte of each
// value. Every other format gets four bytes copied per pixel, PIXEL_24 included.
SurfacePtr makeImage(ISurfaceFactory& factory, int w, int h, int format,
                     const std::function<uint32_t(int, int)>& pixel) {
    SurfacePtr s = factory.Create();
    // Init returns false on success. The rows from GetLine are written between Lock and Unlock.
    EXPECT_FALSE(s->Init(w, h, format, 0));
    s->Lock();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = s->GetLine(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            if (format == ISurface::PIXEL_8) {
                row[x] = uint8_t(p);
            } else {
                std::memcpy(row + 4 * x, &p, 4);
            }
        }
    }
    s->Unlock();
    return s;
}

// Smooth alpha falling off from the centre.
int radial(int x, int y, int w, int h) {
    // Measures the distance from the image centre at pixel centres. Alpha is 255 at the centre and
    // reaches 0 at a distance of 0.5, then is clamped. For a 96x64 image the centre pixel gets
    // about 250 and the corners get 0.
    const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
    return std::clamp(int(255.0 * (1.0 - 2.0 * std::sqrt(dx * dx + dy * dy))), 0, 255);
}

// Settings for one layer. Scales are 16.16 fixed point, so 0x10000 is 1.0 and 0x18000 is 1.5. The
// key defaults to 0 and the clip to a default CRect.
struct LayerSetup {
    SurfacePtr image, mask;
    int left = 0, top = 0, rotate = 0, xscale = 0x10000, yscale = 0x10000, mode = 0, alpha = 255;
    bool reverseX = false;
    uint32_t key = 0;
    CRect clip;
};

// Positional helper. reverseX, key and clip are set on the returned copy where a layer needs them.
LayerSetup setup(SurfacePtr image, SurfacePtr mask, int left, int top, int rotate, int xscale,
                 int yscale, int mode, int alpha) {
    LayerSetup s;
    s.image = std::move(image);
    s.mask = std::move(mask);
    s.left = left;
    s.top = top;
    s.rotate = rotate;
    s.xscale = xscale;
    s.yscale = yscale;
    s.mode = mode;
    s.alpha = alpha;
    return s;
}

// Builds the scene with the back end's factories and draws it into the
// renderer's back buffer, then captures it.
void drawScene(IGraphicRenderer& renderer, ILayerFactory& layers, ISurfaceFactory& surfaces,
               CSurface& capture) {
    std::vector<LayerSetup> layersToDraw;
    // Builds a pixel function for a given size: colour gradients across the image combined with
    // the radial alpha, so the edges have soft alpha.
    auto smooth = [](int w, int h) {
        return [=](int x, int y) {
            return bgra(x * 255 / w, y * 255 / h, 255 - x * 128 / w, radial(x, y, w, h));
        };
    };
    auto background = [](int x, int y) { return bgra(x * 255 / kWidth, y, 128, 0); };
    auto warm = [](int x, int y) { return bgra(255 - x, 200 - y, 100 + x, 255); };
    auto ramp = [](int x, int y) { return bgra(200, x * 4, y * 6, 255); };
    // Goes from 0 at x = 0 to 255 at x = 59, the last column of the 60-wide mask.
    auto maskRamp = [](int x, int) { return uint32_t(x * 255 / 59); };
    // Transparent colour: a checker of the key colour (pure green).
    auto checker = [](int x, int y) {
        // Draws an 8x8 checker. The odd squares are exactly 0x0000FF00, equal to key.key below.
        return ((x / 8 + y / 8) & 1) ? bgra(0, 255, 0, 0) : bgra(x * 4, 40, y * 4, 0);
    };
    const int p24 = ISurface::PIXEL_24, p32 = ISurface::PIXEL_32;
    // Layer order is drawing order. This first layer is the full-frame 24-bit background at unit
    // scale and full alpha.
    layersToDraw.push_back(setup(makeImage(surfaces, kWidth, kHeight, p24, background), nullptr, 0,
                                 0, 0, 0x10000, 0x10000, 0, 255));
    // Rotated by 30 and scaled by 1.25 at alpha 200. The layers that follow cover modes 1, 2 and
    // 4, a non-uniform 0.8 by 1.3 scale and a rotation of -45.
    layersToDraw.push_back(setup(makeImage(surfaces, 96, 64, p32, smooth(96, 64)), nullptr, 20, 30,
                                 30, 0x14000, 0x14000, 0, 200));
    layersToDraw.push_back(setup(makeImage(surfaces, 80, 80, p32, smooth(80, 80)), nullptr, 150, 10,
                                 0, 0x10000, 0x10000, 1, 255));
    layersToDraw.push_back(setup(makeImage(surfaces, 100, 60, p24, warm), nullptr, 200, 120, 0,
                                 0xCCCC, 0x14CCC, 2, 128));
    layersToDraw.push_back(setup(makeImage(surfaces, 70, 70, p32, smooth(70, 70)), nullptr, 60, 140,
                                 -45, 0x10000, 0x10000, 4, 255));
    layersToDraw.push_back(setup(makeImage(surfaces, 64, 48, p32, smooth(64, 48)), nullptr, 240, 20,
                                 0, 0x10000, 0x10000, 2, 255));
    layersToDraw.push_back(setup(makeImage(surfaces, 50, 50, p24, smooth(50, 50)), nullptr, 10, 180,
                                 0, 0x10000, 0x10000, 4, 160));
    // Mode 3 with the colour key. The copy pushed next keeps the same image surface but moves
    // right and uses alpha 150.
    LayerSetup key = setup(makeImage(surfaces, 48, 48, p24, checker), nullptr, 120, 180, 0, 0x10000,
                           0x10000, 3, 255);
    key.key = 0x00FF00;
    layersToDraw.push_back(key);
    key.left = 180;
    key.alpha = 150;
    layersToDraw.push_back(key);
    // Masked, scaled by 1.5 and mirrored.
    LayerSetup masked = setup(makeImage(surfaces, 60, 40, p32, ramp),
                              makeImage(surfaces, 60, 40, ISurface::PIXEL_8, maskRamp), 250, 150, 0,
                              0x18000, 0x18000, 0, 255);
    masked.reverseX = true;
    layersToDraw.push_back(masked);
    // A source rectangle of a rotated, scaled image at half opacity.
    LayerSetup clipped =
        setup(layersToDraw[1].image, nullptr, 130, 90, 15, 0x12000, 0xE000, 0, 128);
    clipped.clip = CRect::FromSize(10, 8, 70, 40);
    layersToDraw.push_back(clipped);

    // Each layer comes from the given factory and draws itself at once with an identity matrix and
    // 255 as the opacity argument. No layer tree is involved.
    renderer.RenderStart();
    renderer.Clear();
    for (const LayerSetup& s : layersToDraw) {
        auto layer = std::dynamic_pointer_cast<CLayer>(layers.Create());
        ASSERT_TRUE(layer);
        layer->SetImage(s.image);
        if (s.mask) layer->SetMask(s.mask);
        layer->SetLeft(s.left);
        layer->SetTop(s.top);
        // Anchors at the image centre, so rotation and scaling pivot around it.
        layer->SetAnchorX(s.image->GetWidth() / 2);
        layer->SetAnchorY(s.image->GetHeight() / 2);
        layer->SetRotate(s.rotate);
        layer->SetXScale(s.xscale);
        layer->SetYScale(s.yscale);
        layer->SetReverseX(s.reverseX);
        layer->SetLayerMode(s.mode);
        layer->SetColorKey(s.key);
        layer->SetAlpha(s.alpha);
        layer->SetClip(s.clip);
        layer->ProcessDraw(CMatrix2D(), 255.0f);
    }
    // Reads back the frame while it is still open, between RenderStart and RenderEnd.
    renderer.Capture(&capture);
    renderer.RenderEnd();
}

// Writes an 8-bit RGB PNG, one row at a time, taking each pixel from the callback. Returns false
// if the file cannot be opened or libpng reports an error.
bool writePng(const std::filesystem::path& path, int w, int h,
              const std::function<void(int, int, uint8_t*)>& rgbAt) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp. That is why the cleanup and the false
    // result sit here.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) rgbAt(x, y, &row[size_t(x) * 3]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

class BackendCompare : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // Skips instead of failing when there is no display, no SDL video or no window, so runs
        // without X still pass.
        if (!display || !*display) GTEST_SKIP() << "no X display";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video: " << SDL_GetError();
        m_window =
            SDL_CreateWindow("backend compare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window) GTEST_SKIP() << "no window: " << SDL_GetError();
    }
    void TearDown() override {
        if (m_window) SDL_DestroyWindow(m_window);
        // The video subsystem stays up until the process ends: shutting it
        // down unloads the GL driver, whose leftovers the leak checker could
        // then no longer attribute to it.
    }
    SDL_Window* m_window = nullptr;
};

TEST_F(BackendCompare, OpenGlMatchesTheSoftwareReference) {
    auto gl = std::make_shared<CGlRenderer>();
    // Init returns false on success; GetErrorText explains a failure.
    ASSERT_FALSE(gl->Init(m_window)) << gl->GetErrorText();
    CSurface glFrame;
    {
        // These factories exist only for the OpenGL pass. The software pass below uses its own.
        CGlLayerFactory layers(gl);
        CGlSurfaceFactory surfaces(gl);
        drawScene(*gl, layers, surfaces, glFrame);
    }
    auto sw = std::make_shared<CSoftwareRenderer>();
    // Gives the software renderer a memory back buffer of the same size, so it can be initialised
    // without a window.
    sw->SetHeadlessSize(kWidth, kHeight);
    ASSERT_FALSE(sw->Init(nullptr));
    CSurface swFrame;
    {
        CLayerFactory layers(sw);
        CSurfaceFactory surfaces;
        drawScene(*sw, layers, surfaces, swFrame);
    }
    ASSERT_EQ(glFrame.GetWidth(), kWidth);
    ASSERT_EQ(swFrame.GetWidth(), kWidth);

    int within = 0, worst = 0;
    std::vector<int> histogram(256, 0);
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* a = glFrame.GetLine(y);
        const uint8_t* b = swFrame.GetLine(y);
        for (int x = 0; x < kWidth; ++x) {
            // A pixel's difference is its largest difference over the first three bytes; the
            // fourth byte is not compared.
            int diff = 0;
            for (int c = 0; c < 3; ++c)
                diff = std::max(diff, std::abs(a[4 * x + c] - b[4 * x + c]));
            worst = std::max(worst, diff);
            // diff is at most 255, the last index of the histogram.
            ++histogram[diff];
            if (diff <= kTolerance) ++within;
        }
    }
    // The share of the 76,800 pixels within tolerance. It is printed together with the worst
    // difference and the share of exact matches.
    const double share = double(within) / (kWidth * kHeight);
    std::printf("pixels within %d: %.4f%%, largest difference %d, exact %.2f%%\n", kTolerance,
                share * 100.0, worst, 100.0 * histogram[0] / (kWidth * kHeight));
    // The scene must actually show something: far from a cleared frame.
    EXPECT_NE(swFrame.GetPixel(CPoint(kWidth / 2, kHeight / 2)) & 0xFFFFFF, 0u);
    // VANTREL_COMPARE_IMAGES=1 writes the images on success too, for a look.
    if (share < kRequiredShare || std::getenv("VANTREL_COMPARE_IMAGES")) {
        // The images go to test-output/backend-compare under the parent of the binary folder.
        const std::filesystem::path dir = std::filesystem::path(VANTREL_BIN_DIR).parent_path() /
                                          "test-output" / "backend-compare";
        std::filesystem::create_directories(dir);
        // Converts the captures' B, G, R byte order into the R, G, B order a PNG row expects.
        auto rgb = [](CSurface& s) {
            return [&s](int x, int y, uint8_t* out) {
                const uint8_t* p = s.GetLine(y) + 4 * x;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            };
        };
        writePng(dir / "golden.png", kWidth, kHeight, rgb(swFrame));
        writePng(dir / "actual.png", kWidth, kHeight, rgb(glFrame));
        writePng(dir / "diff.png", kWidth, kHeight, [&](int x, int y, uint8_t* out) {
            const uint8_t* a = glFrame.GetLine(y) + 4 * x;
            const uint8_t* b = swFrame.GetLine(y) + 4 * x;
            for (int c = 0; c < 3; ++c)
                out[2 - c] = uint8_t(std::min(255, 16 * std::abs(a[c] - b[c])));
        });
        if (share < kRequiredShare)
            ADD_FAILURE() << "only " << share * 100.0 << "% of pixels within " << kTolerance
                          << "; images written to " << dir;
    }
}

TEST_F(BackendCompare, OpenGlTargetsCaptureAndFourthByte) {
    auto gl = std::make_shared<CGlRenderer>();
    ASSERT_FALSE(gl->Init(m_window)) << gl->GetErrorText();
    CGlLayerFactory layers(gl);
    CGlSurfaceFactory surfaces(gl);
    auto layerWith = [&](SurfacePtr image, int left, int top) {
        auto l = std::dynamic_pointer_cast<CLayer>(layers.Create());
        l->SetImage(std::move(image));
        l->SetLeft(left);
        l->SetTop(top);
        return l;
    };
    gl->RenderStart();
    gl->Clear();
    // An opaque colour-only copy writes all four bytes; a blend keeps the
    // destination's fourth byte (0 after Clear); a one-byte image draws nothing.
    layerWith(makeImage(surfaces, 2, 2, ISurface::PIXEL_24,
                        [](int, int) { return bgra(10, 20, 30, 0x44); }),
              0, 0)
        ->ProcessDraw(CMatrix2D(), 255);
    // Half alpha over the black cleared buffer, so blue 200 should read about 100 and green 100
    // about 50.
    layerWith(makeImage(surfaces, 2, 2, ISurface::PIXEL_32,
                        [](int, int) { return bgra(200, 100, 50, 128); }),
              4, 0)
        ->ProcessDraw(CMatrix2D(), 255);
    // A one-byte-per-pixel image; the pixel at (8, 0) is expected to stay 0.
    layerWith(makeImage(surfaces, 2, 2, ISurface::PIXEL_8, [](int, int) { return 255u; }), 8, 0)
        ->ProcessDraw(CMatrix2D(), 255);

    // A render target: not addressable from the CPU; Fill makes it the
    // current target and clears it; what is drawn there shows when it is
    // drawn as an image.
    SurfacePtr target = surfaces.Create();
    // A render-target surface has no CPU-addressable rows, so GetLine returns null.
    ASSERT_FALSE(target->Init(8, 8, ISurface::PIXEL_32, ISurface::FLAG_RENDER_TARGET));
    EXPECT_EQ(target->GetLine(0), nullptr);
    // Fill makes this surface the renderer's current target. The green one-pixel layer at (1, 1)
    // is therefore drawn into the target, not into the back buffer.
    target->Fill(0xFF0000FF);  // opaque blue
    EXPECT_EQ(gl->GetRenderTarget(), target.get());
    layerWith(makeImage(surfaces, 1, 1, ISurface::PIXEL_24, [](int, int) { return 0xFF00FF00u; }),
              1, 1)
        ->ProcessDraw(CMatrix2D(), 255);
    // Switches back to the back buffer. Drawn at (0, 4), the target shows its blue at (0, 4) and
    // the green pixel at (1, 5).
    gl->SetRenderTarget(nullptr);
    layerWith(target, 0, 4)->ProcessDraw(CMatrix2D(), 255);

    CSurface shot;
    gl->Capture(&shot);
    gl->RenderEnd();
    // ChangeMode returns true on failure. Format 9 is rejected, and the error text is compared
    // exactly.
    EXPECT_TRUE(gl->ChangeMode(m_window, 9, true));
    EXPECT_EQ(gl->GetErrorText(), "Unsupported Pixed Format.");
    // The capture is a PIXEL_24 surface of the full frame size.
    ASSERT_EQ(shot.GetPixelBits(), ISurface::PIXEL_24);
    ASSERT_EQ(shot.GetWidth(), kWidth);
    ASSERT_EQ(shot.GetHeight(), kHeight);
    // The opaque copy keeps the image's fourth byte, 0x44.
    EXPECT_EQ(shot.GetPixel(CPoint(1, 1)), bgra(10, 20, 30, 0x44));
    const uint32_t blended = shot.GetPixel(CPoint(4, 0));
    EXPECT_NEAR(int(blended & 0xFF), 100, 1);  // 200 * 128 / 256 over black
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 50, 1);
    // The blend leaves the destination's fourth byte, which is 0 after Clear.
    EXPECT_EQ(blended >> 24, 0u);
    EXPECT_EQ(shot.GetPixel(CPoint(8, 0)), 0u);
    EXPECT_NEAR(int(shot.GetPixel(CPoint(0, 4)) & 0xFF), 255, 1);  // blue over black
    EXPECT_EQ(shot.GetPixel(CPoint(0, 4)) & 0xFFFF00, 0u);
    EXPECT_NEAR(int((shot.GetPixel(CPoint(1, 5)) >> 8) & 0xFF), 255, 1);
    EXPECT_EQ(shot.GetPixel(CPoint(1, 5)) & 0xFF00FF, 0u);

    // A new window size gives a new back buffer of that size.
    SDL_SetWindowSize(m_window, 200, 100);
    // Lets SDL process the resize before the drawable size is queried. That size in pixels is what
    // ChangeMode must adopt.
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    ASSERT_FALSE(gl->ChangeMode(m_window, ISurface::PIXEL_24, true));
    EXPECT_EQ(gl->GetWidth(), w);
    EXPECT_EQ(gl->GetHeight(), h);
    SDL_SetWindowSize(m_window, kWidth, kHeight);
}

TEST_F(BackendCompare, WindowWithoutOpenGlFallsBackToSoftware) {
    SDL_Window* plain = SDL_CreateWindow("plain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                         64, 32, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    CGlRenderer gl;
    // This window was created without SDL_WINDOW_OPENGL, so GL Init fails, returning true and
    // setting an error text.
    EXPECT_TRUE(gl.Init(plain));
    EXPECT_FALSE(gl.GetErrorText().empty());

    auto chain = CreateGraphicRenderer(false, 1, 1);
    EXPECT_FALSE(chain->Init(plain));
    // The chain's active renderer is the second one, index 1, after the OpenGL one failed, and it
    // takes the 64x32 window size.
    EXPECT_EQ(chain->GetActiveIndex(), 1);
    EXPECT_EQ(chain->GetWidth(), 64);
    EXPECT_EQ(chain->GetHeight(), 32);
    // Present the software back buffer in the window.
    chain->RenderStart();
    chain->Clear();
    chain->RenderEnd();
    chain.reset();
    SDL_DestroyWindow(plain);

    // Forced software drawing also presents into a window made for OpenGL.
    CLogSink& sink = CLogSink::instance();
    // Captures the log at debug mode 1 for the forced software run. The takeCaptured call just
    // before discards anything captured earlier.
    sink.setDebugMode(1);
    sink.setCapture(true);
    sink.takeCaptured();
    auto forced = CreateGraphicRenderer(true, 1, 1);
    ASSERT_FALSE(forced->Init(m_window));
    EXPECT_EQ(forced->GetWidth(), kWidth);
    forced->RenderStart();
    forced->Clear();
    forced->RenderEnd();
    const std::string logged = sink.takeCaptured();
    sink.setCapture(false);
    sink.setDebugMode(0);
    // The forced software renderer must present into the OpenGL window without logging any
    // "failed" or "cannot" message.
    EXPECT_EQ(logged.find("failed"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("cannot"), std::string::npos) << logged;
}

}  // namespace
}  // namespace vantrel
