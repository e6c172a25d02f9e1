// The letterbox layout of the stage and the display-mode change.
#include "debug/log.h"
#include "graphics/gl/gl_renderer.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/tile_copy.h"

namespace vantrel {

void CStage::UpdateLayout() {
    // A new layout moves every pixel, so the skip-unchanged check must not keep the last picture.
    Invalidate();
    m_layout = ComputeLetterbox(m_renderer->GetWidth(), m_renderer->GetHeight(), m_gameWidth,
                                m_gameHeight, m_sideCut);
    m_stageMatrix = CMatrix2D();
    m_stageMatrix.Translate(m_layout.offsetX, m_layout.offsetY);
    m_stageMatrix.Scale(m_layout.scale, m_layout.scale);
    // The bars and the listener come after the letterbox, since both read the new `m_layout`.
    PlaceBars();
    NotifyInputMapping();
}

// Both bars are hidden first, so a layout without bars, or a bar surface that fails to initialise,
// leaves none showing.
void CStage::PlaceBars() {
    for (LayerPtr& bar : m_bars)
        if (bar) bar->SetVisible(false);
    if (!m_layout.bars || !m_surfaceFactory || !m_bars[0] || !m_bars[1]) return;
    SurfacePtr surface = m_surfaceFactory->Create();
    // Init returns true on failure.
    if (surface->Init(m_layout.barWidth, m_layout.barHeight, ISurface::PIXEL_24, 0)) return;
    surface->Lock();
    surface->Clear();
    surface->Unlock();
    if (m_sidePicture) TileCopy(*m_sidePicture, *surface);
    m_barSurface = surface;
    // With a WIDTH fit the bars lie above and below, and the second bar's top is height minus
    // barHeight (window height 1024, bar height 112: top 912); otherwise they stand left and
    // right.
    const bool topAndBottom = m_layout.fit == CLetterbox::WIDTH;
    m_bars[0]->SetLeft(0);
    m_bars[0]->SetTop(0);
    m_bars[1]->SetLeft(topAndBottom ? 0 : m_renderer->GetWidth() - m_layout.barWidth);
    m_bars[1]->SetTop(topAndBottom ? m_renderer->GetHeight() - m_layout.barHeight : 0);
    for (LayerPtr& bar : m_bars) {
        bar->SetImage(surface);
        bar->SetVisible(true);
    }
}

bool CStage::ChangeDisplayMode() {
    auto* gl = dynamic_cast<CGlRenderer*>(m_renderer->GetRenderer().get());
    // Without the OpenGL back end nothing changes and success is reported.
    if (!gl) return false;
    if (gl->ChangeMode(m_window, ISurface::PIXEL_24, true)) {
        log(0, "graphics: the OpenGL back buffer could not follow the window: %s",
            gl->GetErrorText().c_str());
        return true;
    }
    // Render-target contents do not survive the new back buffer.
    if (m_transitionState != 0) m_needCapture = true;
    // Redone after ChangeMode, because the letterbox reads the renderer's new size.
    UpdateLayout();
    return false;
}

}  // namespace vantrel
