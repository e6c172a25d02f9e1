#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "graphics/layer/display_container.h"
#include "graphics/layer/progressive_set.h"
#include "graphics/surface_manager_interface.h"

namespace vantrel {

// An object advanced once per drawn frame by the node that holds it, before
// the node draws (a movie decoding its next picture into the layer's image).
class ILayerUpdater {
  public:
    virtual ~ILayerUpdater() = default;
    virtual void Update() = 0;
    virtual bool IsPlaying() const = 0;
};

// The node class of the engine's layer tree. Besides the pages and children
// of its bases it holds the surface cache its images came from (and goes back
// to when the node is destroyed), the tweens attached to it, an optional
// per-frame updater, and the immediate flag of nodes that stage nothing.
class CVantrelLayer : public CProgressiveLayerSet, public IDisplayContainer {
  public:
    using VantrelLayerPtr = std::shared_ptr<CVantrelLayer>;
    // Nodes by full dotted id.
    using LayerMap = std::map<std::string, VantrelLayerPtr>;
    // Property attributes by name (the parameters of a `lyprop` tag).
    using Attributes = std::map<std::string, std::string>;

    // An empty container.
    explicit CVantrelLayer(ISurfaceManager* surfaces = nullptr);
    // A node showing `object`: a graphic node for a layer, else a node
    // wrapping a display object.
    CVantrelLayer(DisplayObjectPtr object, ISurfaceManager* surfaces);
    // Stops the node's tweens and gives the images and masks of its layer
    // pages back to the surface cache (animation cells give theirs back
    // themselves, see MakeCachedCell).
    ~CVantrelLayer() override;

    DisplayObjectPtr Clone(bool copyState) override;
    void ProcessEvents(const CMatrix2D& matrix, float opacity) override;
    // Runs the updater first, whether the node is visible or not.
    void ProcessDraw(const CMatrix2D& matrix, float opacity) override;
    // With the immediate flag the fore page itself.
    DisplayObjectPtr GetBackPage() override;
    // For a container every descendant in both child maps; for a graphic
    // node both layer pages.
    void SetEventEnabled(int kind, bool enabled) override;

    // Children on the fore page.
    size_t GetChildCount() const override { return GetForeChildren().size(); }

    // Like Find, giving the node as a CVantrelLayer.
    virtual int FindLayer(const std::string& path, VantrelLayerPtr& out) const;
    VantrelLayerPtr GetLayer(const std::string& path) const;
    // The node of `path` and all its descendants (through the back maps), by
    // `prefix` followed by their dotted id.
    virtual void CollectLayers(const std::string& prefix, LayerMap& map,
                               const std::string& path) const;
    virtual void CollectLayers(const std::string& path, LayerMap& map) const {
        CollectLayers(std::string(), map, path);
    }
    // Writes the present attributes onto the back page: left, top, alpha,
    // anchorx, anchory, rotate (integers); xscale, yscale (percent);
    // reversex, reversey, visible (true unless "0"); clip ("x,y,w,h");
    // layermode (normal, add, screen, multiply).
    virtual void ApplyProperties(const Attributes& attributes);
    // Attached tweens: each handle is stopped or finished with the node.
    virtual void AddTween(int handle);
    virtual void StopTweens();
    // Every attached tween jumps to its end value and runs its completion.
    virtual void FinishTweens();
    // Visible and a tween of its own, or of a staged child, still runs.
    virtual bool IsAnimating() const;
    // The updater plays (false without one).
    virtual bool IsUpdaterPlaying() const;
    // Hides the node and its descendants for the hide and backlog modes: no
    // events are processed while hidden, and nodes with the immediate flag
    // (message layers) are made invisible and later get their visibility back.
    virtual void SetHidden(bool hidden);

    void SetUpdater(std::shared_ptr<ILayerUpdater> updater) { m_updater = std::move(updater); }
    const std::shared_ptr<ILayerUpdater>& GetUpdater() const { return m_updater; }
    void SetImmediate(bool immediate) { m_immediate = immediate; }
    bool IsImmediate() const { return m_immediate; }
    bool IsHidden() const { return m_hidden; }
    ISurfaceManager* GetSurfaceManager() const { return m_surfaces; }
    const std::set<int>& GetTweens() const { return m_tweens; }

  private:
    ISurfaceManager* m_surfaces;
    std::shared_ptr<ILayerUpdater> m_updater;
    bool m_immediate = false;
    std::set<int> m_tweens;
    bool m_hidden = false;
    bool m_visibleBeforeHide = true;
};

using VantrelLayerPtr = CVantrelLayer::VantrelLayerPtr;

// The scale value of a percentage: 100 -> 0x10000, 150 -> 0x18000.
int PercentToScale(int percent);

// Writes the property attributes of CVantrelLayer::ApplyProperties onto one
// display object (a node's page, or a cell of an animation).
void ApplyDisplayProperties(IDisplayObject& object, const CVantrelLayer::Attributes& attributes);

}  // namespace vantrel
