// The frame of a full-window movie.
#include <cstring>

#include "graphics/layer/layer.h"
#include "graphics/software/stretch_copy.h"
#include "graphics/stage/stage.h"
#include "graphics/stage/video_player.h"

namespace vantrel {

void CStage::SetVideoPlayer(std::shared_ptr<IVideoPlayer> player) {
    m_video = std::move(player);
    // Known before the first movie starts, so that its first picture is
    // already made at the size it is drawn at.
    if (m_video)
        m_video->SetPictureSize(m_renderer->GetWidth(), m_renderer->GetHeight(), !m_software);
}

bool CStage::HasUndrawnMoviePicture() const {
    return m_video && m_video->IsPlaying() && m_video->HasUndrawnPicture();
}

void CStage::DrawVideo() {
    m_video->SetPictureSize(m_renderer->GetWidth(), m_renderer->GetHeight(), !m_software);
    m_renderer->RenderStart();
    SurfacePtr picture = m_video->DrawPicture();
    // A picture that covers the back buffer needs no clear under it.
    const bool covered = picture && picture->GetWidth() == m_renderer->GetWidth() &&
                         picture->GetHeight() == m_renderer->GetHeight() &&
                         picture->GetPixelBits() != ISurface::PIXEL_32;
    if (!covered) m_renderer->Clear();
    ISurface* target = m_software ? m_renderer->GetRenderTarget() : nullptr;
    if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0 && target) {
        // In memory the picture is scaled straight into the back buffer, to
        // its edges (a layer's transform would fade its outer half pixels).
        target->Lock();
        if (covered && target->GetPixelBits() != ISurface::PIXEL_8) {
            const size_t row = size_t(picture->GetWidth()) * 4;
            for (int y = 0; y < picture->GetHeight(); ++y)
                std::memcpy(target->GetLine(y), picture->GetLine(y), row);
        } else {
            StretchCopy(*picture, 0, 0, float(picture->GetWidth()), float(picture->GetHeight()),
                        *target, 0, 0, target->GetWidth(), target->GetHeight());
        }
        target->Unlock();
    } else if (picture && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
        if (!m_videoLayer && m_layerFactory) m_videoLayer = m_layerFactory->Create();
        if (m_videoLayer) {
            if (m_videoLayer->GetImage() != picture) m_videoLayer->SetImage(picture);
            // Stretched over the whole client area, letterbox bars included.
            CMatrix2D matrix;
            matrix.Scale(float(m_renderer->GetWidth()) / float(picture->GetWidth()),
                         float(m_renderer->GetHeight()) / float(picture->GetHeight()));
            m_videoLayer->ProcessDraw(matrix, 255.0f);
        }
    }
    m_renderer->RenderEnd();
    m_presented = true;
}

}  // namespace vantrel
