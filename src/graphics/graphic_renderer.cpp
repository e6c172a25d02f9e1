/*
 * Sends the renderer interface to one of several back ends. AddRenderer registers each back end
 * with its layer and surface factory in three parallel vectors that share one index. Init picks
 * the first back end whose Init succeeds, and every call after that goes to it. Before Init, or
 * when none starts, the calls do nothing and the getters give null, 0 or "none".
 */
#include "graphics/graphic_renderer.h"

#include "debug/log.h"

namespace vantrel {

bool CGraphicRenderer::Init(SDL_Window* window) {
    // Reset first, so a failed re-init leaves no back end active.
    m_active = -1;
    for (size_t i = 0; i < m_renderers.size(); ++i) {
        // A back end's Init returns false on success; once one starts, the later ones are not
        // tried.
        if (!m_renderers[i]->Init(window)) {
            m_active = int(i);
            // An index past 0 means earlier back ends failed, so this one is logged as a fallback.
            if (i > 0) {
                log(0, "graphics: falling back to the %s renderer", m_renderers[i]->GetName());
            }
            log(3, "graphics: %s renderer active (%dx%d)", m_renderers[i]->GetName(),
                m_renderers[i]->GetWidth(), m_renderers[i]->GetHeight());
            return false;
        }
        log(0, "graphics: the %s renderer could not start", m_renderers[i]->GetName());
    }
    // True: no back end started.
    return true;
}

IGraphicRenderer* CGraphicRenderer::Active() const {
    return m_active >= 0 ? m_renderers[size_t(m_active)].get() : nullptr;
}

void CGraphicRenderer::RenderStart() {
    if (auto* r = Active()) r->RenderStart();
}

void CGraphicRenderer::RenderEnd() {
    if (auto* r = Active()) r->RenderEnd();
}

void CGraphicRenderer::Clear() {
    if (auto* r = Active()) r->Clear();
}

int CGraphicRenderer::GetWidth() const {
    auto* r = Active();
    return r ? r->GetWidth() : 0;
}

int CGraphicRenderer::GetHeight() const {
    auto* r = Active();
    return r ? r->GetHeight() : 0;
}

ISurface* CGraphicRenderer::GetRenderTarget() {
    auto* r = Active();
    return r ? r->GetRenderTarget() : nullptr;
}

void CGraphicRenderer::SetRenderTarget(ISurface* surface) {
    if (auto* r = Active()) r->SetRenderTarget(surface);
}

void CGraphicRenderer::Capture(ISurface* surface) {
    if (auto* r = Active()) r->Capture(surface);
}

const char* CGraphicRenderer::GetName() const {
    auto* r = Active();
    return r ? r->GetName() : "none";
}

int CGraphicRenderer::AddRenderer(RendererPtr renderer, std::shared_ptr<ILayerFactory> layerFactory,
                                  std::shared_ptr<ISurfaceFactory> surfaceFactory) {
    if (!renderer || !layerFactory || !surfaceFactory) return 1;
    for (const auto& r : m_renderers) {
        // Duplicates are found by pointer identity; the factories passed with a repeated renderer
        // are dropped.
        if (r == renderer) return 0;
    }
    // All three are pushed together, so index i names one back end and its own factories.
    m_renderers.push_back(std::move(renderer));
    m_layerFactories.push_back(std::move(layerFactory));
    m_surfaceFactories.push_back(std::move(surfaceFactory));
    return 0;
}

RendererPtr CGraphicRenderer::GetRenderer() const {
    return m_active >= 0 ? m_renderers[size_t(m_active)] : nullptr;
}

std::shared_ptr<ILayerFactory> CGraphicRenderer::GetLayerFactory() const {
    return m_active >= 0 ? m_layerFactories[size_t(m_active)] : nullptr;
}

std::shared_ptr<ISurfaceFactory> CGraphicRenderer::GetSurfaceFactory() const {
    return m_active >= 0 ? m_surfaceFactories[size_t(m_active)] : nullptr;
}

}  // namespace vantrel
