/*
 * Checks the shared geometry, display-object and renderer-selection code through its public
 * behaviour only. Rectangles and matrices are tested as plain values. A recording subclass
 * captures the matrix, opacity and dirty flags that ProcessDraw passes to Draw. A registry of
 * renderers is checked for skipping failed or incomplete entries and for falling back from OpenGL
 * to software. The last tests cover the software-render switch and how memory surfaces handle
 * formats and bad sizes.
 */
#include "graphics/geometry.h"

#include <gtest/gtest.h>

#include "base/dynamic_variables.h"
#include "debug/log.h"
#include "graphics/graphic_renderer.h"
#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"
#include "graphics/matrix2d.h"
#include "graphics/memory_surface.h"
#include "graphics/renderer_setup.h"

namespace vantrel {
namespace {

// Edges are inclusive: left 2 with width 4 gives right 2 + 4 - 1 = 5. SetRight(9) from left 0
// makes width 10, and SetBottom(2) at height 5 moves the top to 2 - 5 + 1 = -2, giving area 10 * 5
// = 50.
TEST(Rect, EdgesStayConsistent) {
    CRect r = CRect::FromSize(2, 3, 4, 5);
    EXPECT_EQ(r.GetRight(), 5);
    EXPECT_EQ(r.GetBottom(), 7);
    EXPECT_EQ(CRect::FromEdges(2, 3, 5, 7), r);
    r.SetLeft(0);  // keeps the size
    EXPECT_EQ(r, CRect::FromSize(0, 3, 4, 5));
    r.SetRight(9, false);  // keeps the left edge
    EXPECT_EQ(r.GetWidth(), 10);
    r.SetBottom(2);  // keeps the size, moves the top
    EXPECT_EQ(r.GetTop(), -2);
    EXPECT_EQ(r.Area(), 50);
    EXPECT_TRUE(CRect().IsZero());
    EXPECT_TRUE(r.Intersect(CRect::FromSize(100, 100, 1, 1)).IsEmpty());
    EXPECT_EQ(r.Intersect(CRect::FromSize(5, 0, 100, 100)), CRect::FromEdges(5, 0, 9, 2));
}

// Each call applies before the ones already made. Point (1, 1) is scaled to (2, 3), turned by 90
// degrees to (-3, 2), then moved to (7, 22).
TEST(Matrix, OperationsSnapAndInvert) {
    CMatrix2D m;
    m.Translate(10, 20);
    m.Rotate(90.0f / 180.0f * 3.1415927f);
    // cos(90 degrees) in floats is about -4.4e-8: snapped to 0.
    EXPECT_EQ(m.a, 0.0f);
    EXPECT_EQ(m.d, 0.0f);
    EXPECT_EQ(m.b, -1.0f);
    EXPECT_EQ(m.c, 1.0f);
    m.Scale(2, 3);
    float x, y;
    m.TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 10 - 3);
    EXPECT_FLOAT_EQ(y, 20 + 2);
    CMatrix2D inv = m.Inversed();
    inv.TransformPoint(x, y, x, y);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    // The determinant is 0 * 0 - 5 * 0 = 0, so Inverse leaves the matrix as it was.
    CMatrix2D singular(0, 0, 5, 0, 0, 6);
    singular.Inverse();
    EXPECT_EQ(singular, CMatrix2D(0, 0, 5, 0, 0, 6));
    EXPECT_TRUE(CMatrix2D(1, 0, 3.5f, 0, 1, -2).IsTranslation());
    // LinearEquals compares only the linear part, so it ignores the translation 7, 8 that
    // operator!= catches.
    EXPECT_TRUE(CMatrix2D().LinearEquals(CMatrix2D(1, 0, 7, 0, 1, 8)));
    EXPECT_NE(CMatrix2D(), CMatrix2D(1, 0, 7, 0, 1, 8));
}

// Records what Process hands to Draw.
class RecordingObject : public CDisplayObject {
  public:
    // Keeps only the most recent call, so each check reads the ProcessDraw just before it.
    void Draw(const CMatrix2D& m, float opacity, int flags) override {
        ++draws;
        lastMatrix = m;
        lastOpacity = opacity;
        lastFlags = flags;
    }
    int draws = 0;
    CMatrix2D lastMatrix;
    float lastOpacity = 0;
    int lastFlags = 0;
};

TEST(DisplayObject, SettersProcessAndFlags) {
    RecordingObject o;
    // Angles wrap past 360, but negative angles stay negative rather than being moved into 0..360.
    o.SetRotate(370);
    EXPECT_EQ(o.GetRotate(), 10);
    o.SetRotate(-30);
    EXPECT_EQ(o.GetRotate(), -30);
    o.SetRotate(0);

    o.ProcessDraw(CMatrix2D(), 255);
    EXPECT_EQ(o.draws, 1);
    EXPECT_EQ(o.lastFlags & 3, 3);  // first frame: matrix and linear part new
    o.ProcessDraw(CMatrix2D(), 255);
    EXPECT_EQ(o.lastFlags, 0);
    o.SetLeft(5);  // a move needs a new matrix only
    o.ProcessDraw(CMatrix2D(), 255);
    EXPECT_EQ(o.lastFlags, CDisplayObject::FLAG_MATRIX);
    EXPECT_FLOAT_EQ(o.lastMatrix.tx, 5);
    o.ProcessDraw(CMatrix2D(1, 0, 0, 0, 2, 0), 255);  // parent's linear part changed
    EXPECT_EQ(o.lastFlags, CDisplayObject::FLAG_MATRIX | CDisplayObject::FLAG_LINEAR);

    o.SetAlpha(128);
    o.ProcessDraw(CMatrix2D(1, 0, 0, 0, 2, 0), 128);
    // The opacity passed on is own alpha times parent opacity over 255: 128 * 128 / 255 is about
    // 64.25.
    EXPECT_NEAR(o.lastOpacity, 128.0f * 128.0f / 255.0f, 1e-4);
    const int before = o.draws;
    o.SetAlpha(0);  // not drawn
    o.ProcessDraw(CMatrix2D(), 255);
    // ProcessDraw still clears the dirty flags at alpha 0, even though Draw is not reached; the
    // draw count is checked below.
    EXPECT_EQ(o.GetDirtyFlags(), 0);
    o.SetAlpha(255);
    o.SetXScale(0);  // neither processed nor drawn
    o.ProcessDraw(CMatrix2D(), 255);
    EXPECT_EQ(o.draws, before);

    o.SetXScale(0x10000);
    // Changing the layer mode marks the image dirty rather than the matrix.
    o.SetLayerMode(3);
    EXPECT_TRUE(o.GetDirtyFlags() & CDisplayObject::FLAG_IMAGE);
}

// Point (11, 21) is one step right and down from the anchor and lands at (109, 71). x is mirrored
// and y is not.
TEST(DisplayObject, TransformTurnsAboutTheAnchor) {
    RecordingObject o;
    o.SetLeft(100);
    o.SetTop(50);
    o.SetAnchorX(10);
    o.SetAnchorY(20);
    o.SetRotate(180);
    o.SetReverseY(true);
    o.ProcessDraw(CMatrix2D(), 255);
    float x, y;
    // The anchor stays at (left + anchor x, top + anchor y).
    o.lastMatrix.TransformPoint(10, 20, x, y);
    EXPECT_NEAR(x, 110, 1e-4);
    EXPECT_NEAR(y, 70, 1e-4);
    // Rotating by 180 and mirroring vertically leaves a horizontal mirror.
    o.lastMatrix.TransformPoint(11, 21, x, y);
    EXPECT_NEAR(x, 109, 1e-4);
    EXPECT_NEAR(y, 71, 1e-4);
}

// Init returning true means failure, the same as Surface::Init, so this renderer never starts.
class FailingRenderer : public IGraphicRenderer {
  public:
    bool Init(SDL_Window*) override { return true; }
    void RenderStart() override {}
    void RenderEnd() override {}
    void Clear() override {}
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    ISurface* GetRenderTarget() override { return nullptr; }
    void SetRenderTarget(ISurface*) override {}
    void Capture(ISurface*) override {}
    const char* GetName() const override { return "failing"; }
};

TEST(GraphicRenderer, RegistryPicksTheFirstRendererThatStarts) {
    CGraphicRenderer registry;
    EXPECT_EQ(registry.GetActiveIndex(), -1);
    EXPECT_EQ(registry.GetWidth(), 0);
    EXPECT_EQ(registry.GetRenderTarget(), nullptr);
    registry.Clear();  // no active renderer: nothing happens

    auto failing = std::make_shared<FailingRenderer>();
    auto layers = std::make_shared<CLayerFactory>(failing);
    auto surfaces = std::make_shared<CSurfaceFactory>();
    // Adding returns 1 when the renderer or layer factory is null. It returns 0 both on success
    // and when the renderer is already registered.
    EXPECT_EQ(registry.AddRenderer(nullptr, layers, surfaces), 1);
    EXPECT_EQ(registry.AddRenderer(failing, nullptr, surfaces), 1);
    EXPECT_EQ(registry.AddRenderer(failing, layers, surfaces), 0);
    EXPECT_EQ(registry.AddRenderer(failing, layers, surfaces), 0);  // already there

    // The log is captured so the fallback message can be checked once the chain starts.
    CLogSink& sink = CLogSink::instance();
    sink.setDebugMode(1);
    sink.setDebugLevel(0);
    sink.setCapture(true);
    sink.takeCaptured();
    EXPECT_TRUE(registry.Init(nullptr));  // the only renderer fails
    EXPECT_EQ(registry.GetActiveIndex(), -1);

    // Without a window the OpenGL back end cannot start; software takes over.
    auto chain = CreateGraphicRenderer(false, 64, 48);
    EXPECT_FALSE(chain->Init(nullptr));
    // Index 1 means OpenGL sits first in the chain and software second.
    EXPECT_EQ(chain->GetActiveIndex(), 1);
    EXPECT_STREQ(chain->GetName(), "software");
    EXPECT_EQ(chain->GetWidth(), 64);
    EXPECT_EQ(chain->GetHeight(), 48);
    EXPECT_NE(sink.takeCaptured().find("falling back to the software renderer"), std::string::npos);
    sink.setCapture(false);
    sink.setDebugMode(0);

    // When software is forced, it is the only entry or the first one, at index 0.
    auto forced = CreateGraphicRenderer(true, 8, 8);
    EXPECT_FALSE(forced->Init(nullptr));
    EXPECT_EQ(forced->GetActiveIndex(), 0);
    auto layer = forced->GetLayerFactory()->Create();
    EXPECT_TRUE(std::dynamic_pointer_cast<CLayer>(layer));
    auto surface = forced->GetSurfaceFactory()->Create();
    EXPECT_FALSE(surface->Init(3, 2, ISurface::PIXEL_24, 0));
    // Three by two pixels at 24 bits still takes 3 * 2 * 4 = 24 bytes, so each pixel has four
    // bytes.
    EXPECT_EQ(surface->GetByteSize(), 24u);
}

TEST(GraphicRenderer, SoftwareRequestedBySwitchOrSetting) {
    // destroy resets the shared variables, so earlier tests cannot leave the switch set.
    CDynamicVariables::destroy();
    EXPECT_FALSE(SoftwareRenderRequested());
    CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", true);
    EXPECT_TRUE(SoftwareRenderRequested());
    CDynamicVariables::instance().setBool("ini.ForceSoftwareRender", false);
    // The bare "fsr" argument is enough on its own, even with the setting turned off.
    CDynamicVariables::instance().setStringMap("ApplicationArguments", {{"fsr", ""}});
    EXPECT_TRUE(SoftwareRenderRequested());
    CDynamicVariables::destroy();
}

TEST(Surface, FormatsAndFailures) {
    CSurface s;
    EXPECT_EQ(s.GetPixelBits(), ISurface::PIXEL_32);
    EXPECT_EQ(s.GetLine(0), nullptr);
    // An uninitialised surface has no rows, and reading a pixel from it gives all bits set.
    EXPECT_EQ(s.GetPixel(CPoint(0, 0)), 0xFFFFFFFFu);
    ASSERT_FALSE(s.Init(3, 2, ISurface::PIXEL_8, 0));
    // For PIXEL_8 the pitch equals the width in bytes, so 3 * 2 gives 6 bytes.
    EXPECT_EQ(s.GetPitch(), 3);
    EXPECT_EQ(s.GetByteSize(), 6u);
    s.Fill(0x1234);
    // Fill keeps only the low byte, 0x34, for one-byte pixels.
    EXPECT_EQ(s.GetPixel(CPoint(2, 1)), 0x34u);
    s.Clear();
    EXPECT_EQ(s.GetPixel(CPoint(2, 1)), 0u);
    // A failed Init also drops the pixels the surface held before.
    EXPECT_TRUE(s.Init(3, 2, 7, 0));  // invalid format: no pixels
    EXPECT_EQ(s.GetLine(0), nullptr);
    s.Fill(1);                                                   // does nothing
    EXPECT_TRUE(s.Init(100000, 100000, ISurface::PIXEL_32, 0));  // refused, not attempted
    EXPECT_TRUE(s.Init(-1, 5, ISurface::PIXEL_32, 0));
    ASSERT_FALSE(s.Init(2, 2, ISurface::PIXEL_32, 0));
    s.Fill(0xAABBCCDD);
    EXPECT_EQ(s.GetLine(1)[4], 0xDD);  // B first
    EXPECT_EQ(s.GetLine(1)[7], 0xAA);  // A last
}

}  // namespace
}  // namespace vantrel
