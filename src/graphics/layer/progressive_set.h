#pragma once

#include <map>
#include <memory>
#include <string>

#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"

namespace vantrel {

// A named node of the layer tree with two pages, fore and back. The fore page
// is what is drawn and what receives events; scenario changes are staged on
// the back page and in the back child map and become visible together at the
// next Commit. While nothing is staged both indices name the same slot.
//
// A node is a container (its page only carries properties that apply to the
// whole subtree, and its children hang in the child maps), wraps one display
// object, or wraps a graphic layer (CProgressiveLayerSet). Only containers
// have children.
class CProgressiveDisplayObjectSet : public virtual IDisplayObject {
  public:
    enum KIND {
        KIND_CONTAINER = 0,
        KIND_OBJECT = 1,
        KIND_LAYER = 2,
    };
    using NodePtr = std::shared_ptr<CProgressiveDisplayObjectSet>;
    // Children by name, in byte-wise order of the names.
    using ChildMap = std::map<std::string, NodePtr>;

    // The page of a container: the container's own properties; its event and
    // draw steps walk the owner's children with the page's world matrix.
    class CPropertyHolder : public CDisplayObject {
      public:
        explicit CPropertyHolder(CProgressiveDisplayObjectSet* owner) : m_owner(owner) {}
        CPropertyHolder(const CPropertyHolder&) = default;

        CProgressiveDisplayObjectSet* GetOwner() const { return m_owner; }
        void SetOwner(CProgressiveDisplayObjectSet* owner) { m_owner = owner; }

        DisplayObjectPtr Clone(bool copyState) override;
        void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
        using CDisplayObject::ProcessEvents;
        void Draw(const CMatrix2D& matrix, float opacity, int flags) override;

      private:
        CProgressiveDisplayObjectSet* m_owner;
    };

    // An empty container.
    CProgressiveDisplayObjectSet();
    // A node wrapping one display object.
    explicit CProgressiveDisplayObjectSet(DisplayObjectPtr object);
    ~CProgressiveDisplayObjectSet() override = default;
    CProgressiveDisplayObjectSet(const CProgressiveDisplayObjectSet&) = delete;
    CProgressiveDisplayObjectSet& operator=(const CProgressiveDisplayObjectSet&) = delete;

    // IDisplayObject: getters read the fore page; setters write the fore page
    // and, when one is staged, the back page too.
    int GetX() const override { return Fore().GetX(); }
    int GetY() const override { return Fore().GetY(); }
    int GetWidth() const override { return Fore().GetWidth(); }
    int GetHeight() const override { return Fore().GetHeight(); }
    int GetLeft() const override { return Fore().GetLeft(); }
    int GetTop() const override { return Fore().GetTop(); }
    int GetRight() const override { return Fore().GetRight(); }
    int GetBottom() const override { return Fore().GetBottom(); }
    // A new empty container of the same class (copyState false), or a node
    // of the same kind sharing this node's children (copyState true).
    DisplayObjectPtr Clone(bool copyState) override;
    void ProcessEvents(const CMatrix2D& matrix, float opacity) override;
    void ProcessDraw(const CMatrix2D& matrix, float opacity) override;
    int GetAlpha() const override { return Fore().GetAlpha(); }
    int GetAnchorX() const override { return Fore().GetAnchorX(); }
    int GetAnchorY() const override { return Fore().GetAnchorY(); }
    int GetXScale() const override { return Fore().GetXScale(); }
    int GetYScale() const override { return Fore().GetYScale(); }
    int GetRotate() const override { return Fore().GetRotate(); }
    bool GetReverseX() const override { return Fore().GetReverseX(); }
    bool GetReverseY() const override { return Fore().GetReverseY(); }
    CRect GetClip() const override { return Fore().GetClip(); }
    int GetLayerMode() const override { return Fore().GetLayerMode(); }
    bool GetVisible() const override { return Fore().GetVisible(); }
    int GetDirtyFlags() const override { return Fore().GetDirtyFlags(); }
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

    // The staged state: the back page with the back child map.
    virtual void ProcessBackEvents(const CMatrix2D& matrix, float opacity);
    virtual void ProcessBackDraw(const CMatrix2D& matrix, float opacity);
    virtual int GetKind() const { return m_kind; }
    // Resolves a dotted path through the back maps. 0 when found (`out` is
    // then the node), 1 otherwise.
    virtual int Find(const std::string& path, NodePtr& out) const;
    // The node of a dotted path, or null.
    virtual NodePtr Get(const std::string& path) const;
    virtual const ChildMap& GetForeChildren() const { return m_maps[m_foreMap]; }
    virtual const ChildMap& GetBackChildren() const { return m_maps[m_backMap]; }
    // The back page (the fore page while nothing is staged).
    virtual DisplayObjectPtr GetCurrentPage() const { return m_pages[m_backPage]; }
    // The back page, made by copying the fore page when nothing was staged.
    virtual DisplayObjectPtr GetBackPage();
    // Stages `node` under a dotted path (null removes the name). Missing
    // containers on the way are made with Clone(false) of their parent; a
    // path through a node that is not a container changes nothing.
    virtual void Set(const std::string& path, NodePtr node);
    // Publishes the staged pages and child maps, the children's first.
    virtual void Commit();
    virtual void ProcessChildrenEvents(const CMatrix2D& matrix, float opacity);
    virtual void ProcessChildrenDraw(const CMatrix2D& matrix, float opacity);

    // The fore page itself.
    const DisplayObjectPtr& GetForePage() const { return m_pages[m_forePage]; }
    bool HasStagedPage() const { return m_forePage != m_backPage; }
    bool HasStagedChildren() const { return m_foreMap != m_backMap; }

  protected:
    // A node of `kind` whose fore page is `page`.
    CProgressiveDisplayObjectSet(int kind, DisplayObjectPtr page);

    IDisplayObject& Fore() const { return *m_pages[m_forePage]; }
    // Calls `write` on the fore page and on a staged back page.
    template <typename Write>
    void WritePages(Write write) {
        write(*m_pages[m_forePage]);
        if (m_backPage != m_forePage) write(*m_pages[m_backPage]);
    }
    // The back page is about to become a copy of the fore page.
    virtual void StagePage();
    // A copy's own page holder (for containers) and the staged children.
    void CopyStateInto(CProgressiveDisplayObjectSet& copy) const;
    // Gives the back map its own copy of the fore map.
    void CopyOnWriteChildren();
    // Drops the page in `slot` (Commit, after the back page replaced it).
    virtual void DropPage(int slot);

    int m_kind;
    DisplayObjectPtr m_pages[2];
    ChildMap m_maps[2];
    int m_forePage = 0;
    int m_backPage = 0;
    int m_foreMap = 0;
    int m_backMap = 0;
    bool m_backPass = false;
};

// A node wrapping a graphic layer: next to each page slot the same object as
// a layer, whose setters (image, mask, threshold, draggable, handlers and
// enable flags) write both pages at once.
class CProgressiveLayerSet : public CProgressiveDisplayObjectSet, public ILayer {
  public:
    explicit CProgressiveLayerSet(LayerPtr layer);
    ~CProgressiveLayerSet() override = default;

    DisplayObjectPtr Clone(bool copyState) override;

    SurfacePtr GetImage() const override;
    SurfacePtr GetMask() const override;
    int GetClickableThreshold() const override;
    bool GetDraggable() const override;
    EventHandler GetEventHandler(int kind) const override;
    bool IsEventEnabled(int kind) const override;
    void SetImage(SurfacePtr surface) override;
    void SetMask(SurfacePtr surface) override;
    void SetClickableThreshold(int value) override;
    void SetDraggable(bool value) override;
    void SetEventHandler(int kind, EventHandler handler) override;
    void SetEventEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    // The fore and the back layer page (null for a container).
    const LayerPtr& GetForeLayer() const { return m_layerPages[m_forePage]; }
    const LayerPtr& GetBackLayer() const { return m_layerPages[m_backPage]; }

  protected:
    // A container.
    CProgressiveLayerSet();
    // A graphic node when `object` is a layer, else a node wrapping it; a
    // container when it is null.
    CProgressiveLayerSet(DisplayObjectPtr object, int);
    void StagePage() override;
    void DropPage(int slot) override;
    template <typename Write>
    void WriteLayers(Write write) {
        if (m_layerPages[m_forePage]) write(*m_layerPages[m_forePage]);
        if (m_backPage != m_forePage && m_layerPages[m_backPage]) write(*m_layerPages[m_backPage]);
    }

    LayerPtr m_layerPages[2];
};

}  // namespace vantrel
