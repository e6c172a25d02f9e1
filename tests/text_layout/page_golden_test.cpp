// A laid-out page drawn through the layer tree of a headless stage by the
// software back end, compared pixel for pixel with a golden picture: ruby,
// an indented bracket, a hovered link and the four alignments, in the
// installed Japanese Gothic face. VANTREL_UPDATE_GOLDEN=1 writes this run's
// picture as the golden one; on a difference the picture and a map of the
// differing pixels are kept under build/test-output/text_layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "file/file_factory.h"
#include "graphics/layer/layer_input.h"
#include "graphics/layer/vantrel_layer.h"
#include "graphics/memory_surface.h"
#include "graphics/stage/surface_manager.h"
#include "graphics/tween/tween_registry.h"
#include "stage/stage_fixture.h"
#include "support/golden/golden_picture.h"
#include "support/temp_dir.h"
#include "text/fontconfig_font.h"
#include "text/freetype_font.h"
#include "text/layout/linkable_text_renderer.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(VANTREL_SOURCE_DIR) / "tests" / "text_layout" / "golden";

class CPointer : public ILayerInput {
  public:
    int GetMouseX() override { return x; }
    int GetMouseY() override { return y; }
    bool IsLeftPressed() override { return false; }
    bool IsLeftDown() override { return false; }
    int x = -1, y = -1;
};

TEST(TextPageGolden, RubyIndentLinkAndTheFourAlignments) {
    test::TempDir dir;
    CFontRenderer::clearCaches();
    test::SetStageSettings(320, 240);
    CStage stage(nullptr, 320, 240);
    auto pointer = std::make_shared<CPointer>();
    SetLayerInput(pointer);

    auto fonts = std::make_shared<CFontRenderer>(
        CFontRenderer::FontList{std::make_shared<CFreeTypeFont>(stage.GetFileFactory()),
                                std::make_shared<CFontconfigFont>()},
        stage.GetSurfaceFactory());
    auto text = std::make_shared<CLinkableTextRenderer>(fonts, stage.GetLayerFactory(),
                                                        stage.GetSurfaceFactory());
    text->setCharset(2);
    text->setIndent({{"「", "」"}}, false);
    CProperty p = text->getProperty();
    p.left = 10;
    p.top = 8;
    p.width = 300;
    p.height = 224;
    p.size = 20;
    p.rubysize = 10;
    p.spacemiddle = 1;
    p.style = CProperty::STYLE_SHADOW;
    p.shadowcolor = 0x101030;
    const auto align = [&](int value) {
        p.align = value;
        text->setProperty(p);
    };

    align(CProperty::ALIGN_LEFT);
    text->addText("ルビの");
    text->addBlock("振仮名", "ふりがな");
    text->addText("と「括弧の中で折り返すと、字下げ」。\n");
    align(CProperty::ALIGN_CENTER);
    text->addText("中央揃えの");
    CScriptBlock record("link");
    record.set("label", "*next");
    text->beginLink(record);
    text->addText("リンク");
    text->endLink();
    text->addText("です\n");
    align(CProperty::ALIGN_RIGHT);
    text->addText("右揃え Right\n");
    align(CProperty::ALIGN_EQUALIZE);
    text->addText("均等割り付け");

    auto root = std::make_shared<CVantrelLayer>(&stage.GetSurfaceManager());
    auto background = test::ImageLayer(stage, test::SolidImage(stage, 320, 240, 0xFF283048));
    root->Set("0", std::make_shared<CVantrelLayer>(background, &stage.GetSurfaceManager()));
    auto message = std::make_shared<CVantrelLayer>(text, nullptr);
    message->SetImmediate(true);
    root->Set("message", message);
    root->Commit();
    stage.SetRootLayer(root);

    // Hover the link: its highlight pulses, a quarter of the way after 250 ms.
    stage.Update();
    const auto& link = text->getLinks().at(0)->getChars().at(1);
    const CMatrix2D& where = link->GetWorldMatrix();
    pointer->x = int(where.tx) + 5;
    pointer->y = int(where.ty) + 5;
    stage.Update();
    ASSERT_NE(link->getTween(), 0);
    UpdateTweens(1000);
    UpdateTweens(1250);
    EXPECT_EQ(link->getHighlight()->GetAlpha(), 64);

    stage.Render();
    stage.Render();  // past the cleared first frames: the layers cover everything
    const fs::path shot = dir.path() / "text_page.png";
    ASSERT_FALSE(stage.WriteScreenPng(shot.string()));
    test::expectGolden(shot, kGoldenDir, "text_page.png", "text_layout");

    SetLayerInput(nullptr);
    stage.SetRootLayer(nullptr);
    DestroyTweens();
}

}  // namespace
}  // namespace vantrel
