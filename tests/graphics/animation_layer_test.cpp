// Cell animations: which cell shows when, loop markers, and the cells'
// images going back to the surface cache.
#include "graphics/layer/animation_layer.h"

#include <gtest/gtest.h>

#include <map>

#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {
namespace {

constexpr uint32_t kT0 = 50000;

// Three distinct cells at 0, 100 and 200 ms, started at kT0 (the frame
// clock is the tween registry's).
struct Cells {
    DisplayObjectPtr c0 = std::make_shared<CDisplayObject>();
    DisplayObjectPtr c1 = std::make_shared<CDisplayObject>();
    DisplayObjectPtr c2 = std::make_shared<CDisplayObject>();

    std::shared_ptr<CAnimationLayer> make() {
        UpdateTweens(kT0);
        auto a = std::make_shared<CAnimationLayer>();
        a->ResetCells(c0);
        a->AddCell(c1, 100);
        a->AddCell(c2, 200);
        return a;
    }
};

TEST(AnimationLayer, EndMarkerLoopsAndWithoutItNothingShowsFromTheLastKey) {
    Cells cells;
    auto looping = cells.make();
    looping->AddCell(nullptr, 300);
    auto once = cells.make();
    EXPECT_EQ(looping->GetStartTime(), kT0);

    struct Case {
        uint32_t elapsed;
        DisplayObjectPtr looping, once;
    } cases[] = {
        {0, cells.c0, cells.c0},   {99, cells.c0, cells.c0},   {100, cells.c1, cells.c1},
        {199, cells.c1, cells.c1}, {200, cells.c2, nullptr},   {299, cells.c2, nullptr},
        {300, cells.c0, nullptr},  {450, cells.c1, nullptr},   {599, cells.c2, nullptr},
        {600, cells.c0, nullptr},  {30050, cells.c0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(looping->CellAt(kT0 + c.elapsed), c.looping);
        EXPECT_EQ(once->CellAt(kT0 + c.elapsed), c.once);
    }
    // Passing markers moved the start on by whole loops.
    EXPECT_EQ(looping->GetStartTime(), kT0 + 30000);
}

TEST(AnimationLayer, OddCellMaps) {
    Cells cells;
    // No cell at 0: nothing until the first key.
    auto late = std::make_shared<CAnimationLayer>();
    late->AddCell(cells.c1, 100);
    late->AddCell(cells.c2, 200);
    EXPECT_EQ(late->CellAt(50), nullptr);
    EXPECT_EQ(late->CellAt(150), cells.c1);

    // A marker at 0 would start over endlessly; it shows nothing.
    auto zero = cells.make();
    zero->AddCell(nullptr, 0);
    EXPECT_EQ(zero->CellAt(kT0 + 150), nullptr);

    // A cell added at a taken time replaces it; a marker before the end
    // cuts the later cells off.
    auto cut = cells.make();
    cut->AddCell(cells.c2, 100);
    cut->AddCell(nullptr, 150);
    EXPECT_EQ(cut->CellAt(kT0 + 120), cells.c2);
    EXPECT_EQ(cut->CellAt(kT0 + 160), cells.c0);
    EXPECT_EQ(cut->GetCells().size(), 4u);

    // A copy shares the cells and the start time.
    auto copy = std::dynamic_pointer_cast<CAnimationLayer>(cut->Clone(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCells(), cut->GetCells());
    EXPECT_EQ(copy->GetStartTime(), cut->GetStartTime());
    auto blank = std::dynamic_pointer_cast<CAnimationLayer>(cut->Clone(false));
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->GetCells().empty());
}

// Counts acquisitions per image.
class CountingSurfaces : public ISurfaceManager {
  public:
    SurfacePtr Acquire(const std::string& name) override {
        SurfacePtr& s = images[name];
        if (!s) {
            auto surface = std::make_shared<CSurface>();
            surface->Init(4, 4, ISurface::PIXEL_32, 0);
            s = surface;
        }
        ++uses[s.get()];
        return s;
    }
    void Release(const SurfacePtr& s) override {
        if (s) --uses[s.get()];
    }
    std::map<std::string, SurfacePtr> images;
    std::map<const ISurface*, int> uses;
};

LayerPtr cachedCell(CountingSurfaces& surfaces, const std::string& file) {
    auto layer = std::make_shared<CLayer>(nullptr);
    layer->SetImage(surfaces.Acquire(file));
    return MakeCachedCell(layer, &surfaces);
}

// Each cell was acquired once; it gives its image back once, when neither
// page of its animation holds it any more: on replacement, or when the
// node goes.
TEST(AnimationLayer, CellsGiveTheirImagesBackWhenTheLastPageDropsThem) {
    CountingSurfaces surfaces;
    auto root = std::make_shared<CVantrelLayer>(&surfaces);
    auto animation = std::make_shared<CAnimationLayer>();
    animation->ResetCells(cachedCell(surfaces, "a"));
    animation->AddCell(cachedCell(surfaces, "b"), 100);
    animation->AddCell(cachedCell(surfaces, "a"), 200);  // the same file twice
    auto node = std::make_shared<CVantrelLayer>(animation, &surfaces);
    root->Set("anim", node);
    root->Commit();
    const ISurface* a = surfaces.images["a"].get();
    const ISurface* b = surfaces.images["b"].get();
    EXPECT_EQ(surfaces.uses[a], 2);

    // A staged page shares the cells; replacing one there keeps it on the
    // fore page until the commit.
    auto back = std::dynamic_pointer_cast<CAnimationLayer>(node->GetBackPage());
    ASSERT_TRUE(back);
    ASSERT_NE(back, animation);
    back->AddCell(cachedCell(surfaces, "c"), 100);
    animation.reset();
    back.reset();
    EXPECT_EQ(surfaces.uses[b], 1);
    root->Commit();
    EXPECT_EQ(surfaces.uses[b], 0);

    node.reset();
    root->Set("anim", nullptr);
    root->Commit();
    EXPECT_EQ(surfaces.uses[a], 0);
    EXPECT_EQ(surfaces.uses[surfaces.images["c"].get()], 0);
}

}  // namespace
}  // namespace vantrel
