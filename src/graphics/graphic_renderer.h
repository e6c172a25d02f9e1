#pragma once

#include <memory>
#include <vector>

#include "graphics/renderer.h"

namespace vantrel {

// Registry of back ends, each a renderer with its layer and surface factory.
// Init tries them in the order they were added; the first that starts becomes
// the active one, and every renderer operation goes to it.
class CGraphicRenderer : public IGraphicRenderer {
  public:
    bool Init(SDL_Window* window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void Clear() override;
    int GetWidth() const override;
    int GetHeight() const override;
    ISurface* GetRenderTarget() override;
    void SetRenderTarget(ISurface* surface) override;
    void Capture(ISurface* surface) override;
    const char* GetName() const override;

    // 1 when the renderer is empty or a factory is missing; 0 otherwise, also
    // when the renderer was already registered (then nothing is added).
    int AddRenderer(RendererPtr renderer, std::shared_ptr<ILayerFactory> layerFactory,
                    std::shared_ptr<ISurfaceFactory> surfaceFactory);
    // Index of the active back end, -1 when none started.
    int GetActiveIndex() const { return m_active; }
    RendererPtr GetRenderer() const;
    std::shared_ptr<ILayerFactory> GetLayerFactory() const;
    std::shared_ptr<ISurfaceFactory> GetSurfaceFactory() const;

  private:
    IGraphicRenderer* Active() const;

    std::vector<RendererPtr> m_renderers;
    std::vector<std::shared_ptr<ILayerFactory>> m_layerFactories;
    std::vector<std::shared_ptr<ISurfaceFactory>> m_surfaceFactories;
    int m_active = -1;
};

}  // namespace vantrel
