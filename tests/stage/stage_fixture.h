#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/dynamic_variables.h"
#include "graphics/layer/layer.h"
#include "graphics/memory_surface.h"
#include "graphics/stage/stage.h"

namespace vantrel::test {

// Start-up settings the stage reads, for a game of width x height.
inline void SetStageSettings(int width, int height, bool sideCut = false,
                             const std::string& sidePicture = "", int cacheSize = 0) {
    CDynamicVariables::destroy();
    auto& dv = CDynamicVariables::instance();
    dv.setInt("ini.Width", width);
    dv.setInt("ini.Height", height);
    dv.setBool("ini.SideCut", sideCut);
    dv.setString("ini.SidePicture", sidePicture);
    dv.setInt("ini.SurfaceCacheSize", cacheSize);
    dv.setBool("ini.ForceSoftwareRender", false);
}

// A solid image of the stage's surface factory.
inline SurfacePtr SolidImage(CStage& stage, int width, int height, uint32_t bgra,
                             int format = ISurface::PIXEL_24) {
    SurfacePtr s = stage.GetSurfaceFactory()->Create();
    s->Init(width, height, format, 0);
    s->Lock();
    s->Fill(bgra);
    s->Unlock();
    return s;
}

// A layer of the stage's back end showing `image` at (left, top).
inline LayerPtr ImageLayer(CStage& stage, SurfacePtr image, int left = 0, int top = 0) {
    LayerPtr layer = stage.GetLayerFactory()->Create();
    layer->SetImage(std::move(image));
    layer->SetLeft(left);
    layer->SetTop(top);
    return layer;
}

// The presented picture (B, G, R of each pixel; the fourth byte is not compared).
class CFrame {
  public:
    explicit CFrame(CStage& stage) { stage.GetRenderer()->Capture(&m_surface); }
    uint32_t At(int x, int y) const { return m_surface.GetPixel(CPoint(x, y)) & 0xFFFFFF; }
    // Every channel within 2 of `bgr` (a scaled draw blends 255 over 0 to 254).
    bool Near(int x, int y, uint32_t bgr) const {
        const uint32_t p = At(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((p >> shift) & 0xFF) - int((bgr >> shift) & 0xFF);
            if (d < -2 || d > 2) return false;
        }
        return true;
    }
    int Width() const { return m_surface.GetWidth(); }
    int Height() const { return m_surface.GetHeight(); }

  private:
    CSurface m_surface;
};

}  // namespace vantrel::test
