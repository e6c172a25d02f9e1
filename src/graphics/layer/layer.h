#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/layer/display_object.h"
#include "graphics/layer/layer_input.h"
#include "graphics/renderer.h"
#include "graphics/surface.h"

namespace vantrel {

// A display object that shows an image and answers the mouse: a click, the
// pointer entering and leaving it, and dragging it about.
class ILayer : public virtual IDisplayObject {
  public:
    enum EVENT_TYPE {
        EVENT_CLICK = 0,
        EVENT_ROLLOVER = 1,
        EVENT_ROLLOUT = 2,
        EVENT_DRAGIN = 3,
        EVENT_DRAG = 4,
        EVENT_DRAGOUT = 5,
    };
    static constexpr int kEventTypeCount = 6;
    using EventHandler = std::function<void()>;

    virtual SurfacePtr GetImage() const = 0;
    virtual SurfacePtr GetMask() const = 0;
    // Pixels whose alpha is below this value do not take hits (0: the whole
    // rectangle does).
    virtual int GetClickableThreshold() const = 0;
    virtual bool GetDraggable() const = 0;
    virtual EventHandler GetEventHandler(int kind) const = 0;
    virtual bool IsEventEnabled(int kind) const = 0;
    virtual void SetImage(SurfacePtr surface) = 0;
    virtual void SetMask(SurfacePtr surface) = 0;
    virtual void SetClickableThreshold(int value) = 0;
    virtual void SetDraggable(bool value) = 0;
    // An empty handler removes the one of that kind.
    virtual void SetEventHandler(int kind, EventHandler handler) = 0;
    virtual void SetEventEnabled(int kind, bool enabled) = 0;
    // Starts dragging a draggable layer from the current mouse position.
    virtual void BeginDrag() = 0;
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
    int GetClickableThreshold() const override { return m_threshold; }
    bool GetDraggable() const override { return m_draggable; }
    EventHandler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetImage(SurfacePtr surface) override;
    void SetMask(SurfacePtr surface) override;
    void SetClickableThreshold(int value) override { m_threshold = value; }
    void SetDraggable(bool value) override { m_draggable = value; }
    void SetEventHandler(int kind, EventHandler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;
    // Showing a layer that has a rollout handler takes the pointer's position
    // as the hover state, so that showing it fires nothing by itself.
    void SetVisible(bool value) override;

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

    // Sets the rollout handler. A visible layer that is not draggable and had
    // no rollout handler first takes the pointer's position as its hover
    // state, so that the pointer resting on it fires nothing at once.
    void SetRolloutHandler(EventHandler handler);
    // Whether the mouse position lies on the layer: inside its rectangle under
    // the last world matrix, and on a pixel whose alpha reaches the clickable
    // threshold.
    virtual bool HitTest();
    // The event pass of one frame (called by Process without draw).
    void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
    using CDisplayObject::ProcessEvents;

    // The input object this layer reads (null: the process-wide one).
    void SetInput(LayerInputPtr input) { m_input = std::move(input); }
    bool IsHovered() const { return m_hover; }
    bool IsDragging() const { return m_dragMouse.x != -1 || m_dragMouse.y != -1; }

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

    ILayerInput* Input() const;
    // Calls the handler of `kind` when it is set and enabled.
    void Fire(int kind);
    bool Armed(int kind) const;

    LayerInputPtr m_input;
    int m_threshold = 0;
    bool m_draggable = false;
    EventHandler m_handlers[kEventTypeCount];
    bool m_enabled[kEventTypeCount] = {true, true, true, true, true, true};
    bool m_hover = false;
    CPoint m_dragMouse{-1, -1};   // mouse position where the drag started
    CPoint m_dragOrigin{-1, -1};  // the layer's left and top at that moment
};

class CLayerFactory : public ILayerFactory {
  public:
    explicit CLayerFactory(RendererPtr renderer) : m_renderer(std::move(renderer)) {}
    LayerPtr Create() override { return std::make_shared<CLayer>(m_renderer); }

  private:
    RendererPtr m_renderer;
};

}  // namespace vantrel
