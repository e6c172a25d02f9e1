#pragma once

#include <cstdint>
#include <memory>

#include "graphics/display_object.h"
#include "graphics/renderer.h"
#include "graphics/surface.h"

namespace vantrel {

// A display object that shows an image.
class ILayer : public virtual IDisplayObject {
  public:
    virtual SurfacePtr GetImage() const = 0;
    virtual SurfacePtr GetMask() const = 0;
    virtual void SetImage(SurfacePtr surface) = 0;
    virtual void SetMask(SurfacePtr surface) = 0;
};

using LayerPtr = std::shared_ptr<ILayer>;

// Image layer drawn by the software compositor: the image (or its source
// rectangle) is transformed by the world matrix into a private copy when the
// matrix holds more than a translation, then blended onto the renderer's
// current target.
class CLayer : public ILayer, public CDisplayObject {
  public:
    explicit CLayer(RendererPtr renderer);
    CLayer(const CLayer&) = default;
    ~CLayer() override = default;

    // Clip size when a clip is set, else the image size; 0 without an image.
    int GetWidth() const override;
    int GetHeight() const override;

    DisplayObjectPtr Clone(bool copyState) override;

    SurfacePtr GetImage() const override { return m_image; }
    SurfacePtr GetMask() const override { return m_mask; }
    void SetImage(SurfacePtr surface) override;
    void SetMask(SurfacePtr surface) override;

    // The image transformed by the last PrepareImage (null while the image
    // itself is drawn).
    SurfacePtr GetTransformedImage() const { return m_transformed; }
    uint32_t GetColorKey() const { return m_colorKey; }
    void SetColorKey(uint32_t rgb);
    // Brings the bounding rectangle and the transformed image up to date.
    virtual void PrepareImage(const CMatrix2D& matrix, int flags, bool smoothing);
    // Destination rectangle found by the last PrepareImage.
    const CRect& GetBounds() const { return m_bounds; }

    void ApplyTransform(CMatrix2D& matrix) override;
    void Draw(const CMatrix2D& matrix, float opacity, int flags) override;

    // Inverse of the world matrix (for hit testing).
    const CMatrix2D& GetInverseMatrix() const { return m_inverse; }

  protected:
    // The part of the image that is shown: the clip inside the image, or the
    // whole image. Empty when there is nothing to show.
    CRect SourceArea() const;
    // Whether `mask` can shape the current image in this back end: a PIXEL_8
    // mask of the image's size on a PIXEL_32 image.
    virtual bool MaskUsable(const ISurface& mask) const;
    const RendererPtr& Renderer() const { return m_renderer; }

  private:
    RendererPtr m_renderer;
    SurfacePtr m_image;
    SurfacePtr m_mask;
    uint32_t m_colorKey = 0;
    CMatrix2D m_inverse;
    SurfacePtr m_transformed;
    CRect m_bounds;
    bool m_boundsStale = true;
    bool m_useImage = true;  // pure translation of the whole image: no copy needed
};

class CLayerFactory : public ILayerFactory {
  public:
    explicit CLayerFactory(RendererPtr renderer) : m_renderer(std::move(renderer)) {}
    LayerPtr Create() override { return std::make_shared<CLayer>(m_renderer); }

  private:
    RendererPtr m_renderer;
};

}  // namespace vantrel
