// Transitions (crossfade and rule wipe over the staged pages) and screenshots.
#include "graphics/image/png_codec.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/software/stretch_copy.h"
#include "graphics/software/wipe_mask.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/tile_copy.h"

namespace vantrel {

namespace {
// Initial capacity of the buffer a screenshot is encoded into.
constexpr size_t kScreenshotBuffer = 102400;
}  // namespace

void CStage::EndTransition() {
    if (m_transitionState == 2 && m_transitionLayer) m_transitionLayer->SetMask(nullptr);
    m_transitionState = 0;
    m_needCapture = true;
    if (auto* root = dynamic_cast<CProgressiveDisplayObjectSet*>(m_root.get())) root->Commit();
}

void CStage::BeginCrossfade() {
    m_transitionState = 1;
    if (!m_transitionLayer) return;
    // A wipe that was still running leaves no mask on the crossfade.
    m_transitionLayer->SetMask(nullptr);
    m_transitionLayer->SetAlpha(0);
}

void CStage::BeginRuleWipe(const SurfacePtr& rule, int vague) {
    if (rule && rule->GetWidth() == m_gameWidth && rule->GetHeight() == m_gameHeight)
        m_ruleSurface = rule;
    else if (rule && m_ruleSurface)
        TileCopy(*rule, *m_ruleSurface);
    m_transitionState = 2;
    m_transitionVague = vague;
    m_transitionProgress = -vague;
}

void CStage::DrawTransition() {
    if (!m_transitionLayer) return;
    auto* root = dynamic_cast<CVantrelLayer*>(m_root.get());
    // The staged picture is drawn once per transition, and again in frames
    // where something in the tree moves.
    if (m_needCapture || (root && root->IsAnimating())) {
        m_needCapture = false;
        const SurfacePtr image = m_transitionLayer->GetImage();
        image->Lock();
        image->Fill(0xFF000000);
        image->Unlock();
        m_renderer->SetRenderTarget(image.get());
        if (root) root->ProcessBackDraw(m_windowMatrix, 255.0f);
        m_renderer->SetRenderTarget(nullptr);
    }
    if (m_transitionState == 2 && m_transitionMask && m_ruleSurface) {
        // Setting the mask anew marks the overlay's prepared image stale.
        m_transitionLayer->SetMask(nullptr);
        m_transitionLayer->SetMask(m_transitionMask);
        ComputeWipeMask(*m_transitionMask, *m_ruleSurface, m_transitionProgress, m_transitionVague);
    }
    m_transitionLayer->ProcessDraw(m_stageMatrix, 255.0f);
}

void CStage::TakeScreenshot() {
    m_renderer->Capture(m_screenshot.get());
}

std::vector<uint8_t> CStage::EncodeScreenshot(int width, int height) {
    std::vector<uint8_t> bytes;
    if (m_screenshot->GetWidth() < 1 || m_screenshot->GetHeight() < 1) return bytes;
    CSurface scaled;
    if (width < 1 || height < 1 || scaled.Init(width, height, ISurface::PIXEL_24, 0)) return bytes;
    // The game area of the capture. With side cut the offsets are negative
    // and the area would reach outside the capture: it is clamped to it.
    const float captureW = float(m_screenshot->GetWidth());
    const float captureH = float(m_screenshot->GetHeight());
    float x = m_layout.offsetX, y = m_layout.offsetY;
    float w = captureW - 2 * x, h = captureH - 2 * y;
    if (x < 0) x = 0, w = captureW;
    if (y < 0) y = 0, h = captureH;
    StretchCopy(*m_screenshot, x, y, w, h, scaled, 0, 0, width, height);
    CPng::CBuffer buffer(kScreenshotBuffer);
    if (m_png->Save(&scaled, buffer, -1)) return bytes;
    bytes.assign(buffer.Data(), buffer.Data() + buffer.Size());
    return bytes;
}

}  // namespace vantrel
