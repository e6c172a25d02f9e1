#pragma once

#include <memory>

#include "graphics/geometry.h"
#include "graphics/matrix2d.h"

namespace vantrel {

// A node of the layer tree: geometric properties that compose into a world
// matrix each frame, used to draw the node and to test hits on it.
class IDisplayObject : public IRect {
  public:
    virtual std::shared_ptr<IDisplayObject> Clone(bool copyState) = 0;
    virtual void ProcessEvents(const CMatrix2D& matrix, float opacity) = 0;
    virtual void ProcessDraw(const CMatrix2D& matrix, float opacity) = 0;
    virtual int GetAlpha() const = 0;
    virtual int GetAnchorX() const = 0;
    virtual int GetAnchorY() const = 0;
    virtual int GetXScale() const = 0;
    virtual int GetYScale() const = 0;
    virtual int GetRotate() const = 0;
    virtual bool GetReverseX() const = 0;
    virtual bool GetReverseY() const = 0;
    // The source rectangle; all zero = the whole image.
    virtual CRect GetClip() const = 0;
    virtual int GetLayerMode() const = 0;
    virtual bool GetVisible() const = 0;
    virtual int GetDirtyFlags() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual void SetTop(int value) = 0;
    virtual void SetAlpha(int value) = 0;
    virtual void SetAnchorX(int value) = 0;
    virtual void SetAnchorY(int value) = 0;
    virtual void SetXScale(int value) = 0;
    virtual void SetYScale(int value) = 0;
    virtual void SetRotate(int value) = 0;
    virtual void SetReverseX(bool value) = 0;
    virtual void SetReverseY(bool value) = 0;
    virtual void SetClip(const CRect& rect) = 0;
    virtual void SetLayerMode(int value) = 0;
    virtual void SetVisible(bool value) = 0;
};

using DisplayObjectPtr = std::shared_ptr<IDisplayObject>;

// Plain display object: the properties, the flag word and the world matrix.
// Width and height are 0; subclasses that show something override Draw.
class CDisplayObject : public virtual IDisplayObject {
  public:
    // Flag word bits.
    static constexpr int FLAG_MATRIX = 1;  // the world matrix must be recomputed
    static constexpr int FLAG_LINEAR =
        2;  // linear part, clip or mask changed: prepared images are stale
    static constexpr int FLAG_IMAGE = 4;  // the image or the transparent colour changed

    // Making, copying and destroying an object count as changes of the scene
    // (see scene_generation.h), as does every setter that changes a value.
    CDisplayObject();
    CDisplayObject(const CDisplayObject& other);
    ~CDisplayObject() override;

    int GetX() const override { return m_left; }
    int GetY() const override { return m_top; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    int GetLeft() const override { return m_left; }
    int GetTop() const override { return m_top; }
    int GetRight() const override { return m_left + GetWidth() - 1; }
    int GetBottom() const override { return m_top + GetHeight() - 1; }

    DisplayObjectPtr Clone(bool copyState) override;
    void ProcessEvents(const CMatrix2D& matrix, float opacity) override {
        Process(matrix, opacity, false);
    }
    void ProcessDraw(const CMatrix2D& matrix, float opacity) override {
        Process(matrix, opacity, true);
    }

    int GetAlpha() const override { return m_alpha; }
    int GetAnchorX() const override { return m_anchorX; }
    int GetAnchorY() const override { return m_anchorY; }
    int GetXScale() const override { return m_xScale; }
    int GetYScale() const override { return m_yScale; }
    int GetRotate() const override { return m_rotate; }
    bool GetReverseX() const override { return m_reverseX; }
    bool GetReverseY() const override { return m_reverseY; }
    CRect GetClip() const override { return m_clip; }
    int GetLayerMode() const override { return m_layerMode; }
    bool GetVisible() const override { return m_visible; }
    int GetDirtyFlags() const override;

    void SetLeft(int value) override;
    void SetTop(int value) override;
    void SetAlpha(int value) override;
    void SetAnchorX(int value) override;
    void SetAnchorY(int value) override;
    void SetXScale(int value) override;
    void SetYScale(int value) override;
    void SetRotate(int value) override;
    void SetReverseX(bool value) override;
    void SetReverseY(bool value) override;
    void SetClip(const CRect& rect) override;
    void SetLayerMode(int value) override;
    void SetVisible(bool value) override;

    // Appends this object's local transform to `matrix` (a copy of the
    // parent's world matrix): position, anchor, rotation, scale, mirroring.
    virtual void ApplyTransform(CMatrix2D& matrix);
    // One frame: refresh the world matrix against the parent's, then hand the
    // object to ProcessEvents (draw false) or Draw (draw true).
    virtual void Process(const CMatrix2D& matrix, float opacity, bool draw);
    virtual void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags);
    virtual void Draw(const CMatrix2D& matrix, float opacity, int flags);

    const CMatrix2D& GetWorldMatrix() const { return m_world; }

  protected:
    // Recomputes the world matrix from the last parent matrix seen (after a
    // move made between frames, so hit tests see the new place at once).
    void RefreshWorldMatrix();
    void AddFlags(int bits);
    int RawFlags() const { return m_flags; }
    void ClearFlags(int bits) { m_flags &= ~bits; }

  private:
    int m_left = 0;
    int m_top = 0;
    int m_alpha = 255;
    int m_anchorX = 0;
    int m_anchorY = 0;
    int m_xScale = 0x10000;
    int m_yScale = 0x10000;
    int m_rotate = 0;
    bool m_reverseX = false;
    bool m_reverseY = false;
    CRect m_clip;
    int m_layerMode = 0;
    bool m_visible = true;
    int m_flags = FLAG_MATRIX | FLAG_LINEAR;
    CMatrix2D m_world;
    CMatrix2D m_parent;
};

}  // namespace vantrel
