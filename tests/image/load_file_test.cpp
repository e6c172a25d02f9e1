// The loader registry: search order by extension, content and added extensions.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>

#include "file/file_factory.h"
#include "fixtures.h"
#include "graphics/image/graphic_loaders.h"
#include "graphics/image/jpg_codec.h"
#include "graphics/image/png_codec.h"
#include "graphics/image/psd_loader.h"
#include "support/temp_dir.h"

namespace vantrel {
namespace {

// A loader that records the names it was given and always refuses.
class CRecordingLoader : public IGraphicLoader {
  public:
    // Claims the extension "rec" and refuses every file, returning true after recording its path.
    void GetExtensions(std::vector<std::string>& list) const override { list.push_back("rec"); }
    bool Load(ISurface*, CFile& file) override {
        tried.push_back(file.path());
        return true;
    }
    std::vector<std::string> tried;
};

class LoadFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loader order is PNG, JPEG, PSD, and the bare-name tests depend on it.
        loaders.AddLoader(std::make_shared<CPng>());
        loaders.AddLoader(std::make_shared<CJpg>());
        loaders.AddLoader(std::make_shared<CPsdLoader>());
    }
    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
    // Marker images told apart by size: PNG 1 wide, JPEG 8, PSD 3.
    void WritePng(const std::string& name) const {
        test::PngFixture fixture;
        fixture.rows = {{5}};
        dir.write(name, test::MakePng(fixture));
    }
    void WriteJpeg(const std::string& name) const {
        dir.write(name, test::MakeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 77)));
    }
    void WritePsd(const std::string& name) const {
        dir.write(name, test::MakePsd(3, 1, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0));
    }
    // Returns -1 on failure, otherwise the width, which tells the marker images apart.
    int LoadedWidth(const std::string& name) {
        CSurface s;
        if (loaders.LoadFile(&s, Path(name))) return -1;
        return s.GetWidth();
    }

    test::TempDir dir;
    CGraphicLoaders loaders{std::make_shared<CFileFactory>()};
};

TEST_F(LoadFile, AddLoaderRefusesNullAndKeepsOneOfEach) {
    auto png = std::make_shared<CPng>();
    CGraphicLoaders registry(std::make_shared<CFileFactory>());
    // true means the null loader was refused. Adding the same pointer twice reports success both
    // times.
    EXPECT_TRUE(registry.AddLoader(nullptr));
    EXPECT_FALSE(registry.AddLoader(png));
    EXPECT_FALSE(registry.AddLoader(png));
    auto recorder = std::make_shared<CRecordingLoader>();
    EXPECT_FALSE(registry.AddLoader(recorder));
    EXPECT_FALSE(registry.AddLoader(recorder));
    WriteJpeg("a");
    CSurface s;
    // "a" holds a JPEG, but this registry has no JPEG loader.
    EXPECT_TRUE(registry.LoadFile(&s, Path("a")));
    // One attempt by content, then a.rec (not there).
    EXPECT_EQ(recorder->tried.size(), 1u);
}

TEST_F(LoadFile, BareNameFindsTheFirstExistingCandidate) {
    WriteJpeg("a.JPG");
    // "a" does not exist, so extensions are added, and a.JPG is found despite its upper case.
    EXPECT_EQ(LoadedWidth("a"), 8);
    WriteJpeg("a.jpeg");
    WritePsd("a.psd");
    // a.psd does not win, because the PSD loader comes after the JPEG loader.
    EXPECT_EQ(LoadedWidth("a"), 8);
    WritePng("a.PNG");
    // The PNG loader is first, so a.PNG now wins.
    EXPECT_EQ(LoadedWidth("a"), 1);
    WritePsd("b.PSD");
    EXPECT_EQ(LoadedWidth("b"), 3);
    EXPECT_EQ(LoadedWidth("missing"), -1);
}

TEST_F(LoadFile, CandidatesAreTriedInLoaderAndExtensionOrder) {
    // A loader in front that records every file it is asked about.
    auto recorder = std::make_shared<CRecordingLoader>();
    CGraphicLoaders registry(std::make_shared<CFileFactory>());
    registry.AddLoader(std::make_shared<CPng>());
    registry.AddLoader(recorder);
    registry.AddLoader(std::make_shared<CJpg>());
    // Junk sits under every earlier candidate, so each of those fails before a.JPG.
    for (const char* name : {"a.png", "a.PNG", "a.rec", "a.jpg", "a.jpeg"}) dir.write(name, "junk");
    WriteJpeg("a.JPG");
    CSurface s;
    ASSERT_FALSE(registry.LoadFile(&s, Path("a")));
    // The recorder was asked only about a.rec: each candidate goes to the loader that claims its
    // extension, and the missing "a" gets no content attempt.
    EXPECT_EQ(recorder->tried, std::vector<std::string>({Path("a.rec")}));
    EXPECT_EQ(s.GetWidth(), 8);
}

TEST_F(LoadFile, ContentDecidesWhenTheExtensionLies) {
    WriteJpeg("x.png");
    // x.png holds a JPEG; the extension leads to the wrong loader and the content settles it.
    EXPECT_EQ(LoadedWidth("x.png"), 8);
    WritePng("y.Png");  // no loader claims "Png"
    EXPECT_EQ(LoadedWidth("y.Png"), 1);
    WritePsd("noext");
    EXPECT_EQ(LoadedWidth("noext"), 3);
}

TEST_F(LoadFile, AFileThatDoesNotDecodeFallsBackToAddedExtensions) {
    // "c" exists but nothing decodes it, so extensions are then added and c.png loads.
    dir.write("c", "not an image");
    WritePng("c.png");
    EXPECT_EQ(LoadedWidth("c"), 1);
    dir.write("d.png", "not an image either");
    // A name that already has an extension and holds junk fails.
    EXPECT_EQ(LoadedWidth("d.png"), -1);
}

TEST_F(LoadFile, DotsInFolderNamesAreNotExtensions) {
    WritePng("dir.v2/bg.png");
    // The dot in "dir.v2" is not taken as an extension, so ".png" is still added; a backslash also
    // counts as a separator.
    EXPECT_EQ(LoadedWidth("dir.v2/bg"), 1);
    EXPECT_EQ(LoadedWidth("dir.v2\\bg"), 1);
}

TEST_F(LoadFile, LoadOnAnOpenedFileStartsEachLoaderAtTheBeginning) {
    WritePsd("p.bin");
    CFile file;
    ASSERT_FALSE(file.open(Path("p.bin")));
    char skip[5];
    // The file position is 5 when Load starts, yet the PSD still decodes, so each loader starts
    // reading from offset 0.
    ASSERT_EQ(file.read(skip, 5), 5u);
    CSurface s;
    ASSERT_FALSE(loaders.Load(&s, file));
    EXPECT_EQ(s.GetWidth(), 3);
}

}  // namespace
}  // namespace vantrel
