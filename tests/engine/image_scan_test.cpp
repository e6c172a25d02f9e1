// The scan of the blocks ahead for the images they will show.
#include "engine/image_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/tag_parameters.h"
#include "script/scenario_loader.h"

namespace vantrel {
namespace {

using Files = std::map<std::string, std::string>;

// One scan case: `files` are loaded into the loader, `expected` lists the image names in the order
// the scan yields them, and each name in `unloaded` can be read but is never loaded, so a scan
// that follows a jump into it would report "never".
struct ScanCase {
    const char* what;
    Files files;  // every file here is loaded before the scan
    std::vector<std::string> expected;
    std::vector<std::string> unloaded = {};  // readable but not loaded
};

// Builds a loader over an in-memory copy of the case's files, loads each of `c.files`, and scans
// from block 0 of main.iet with the given return stack and limits.
std::vector<std::string> Scan(const ScanCase& c, const std::vector<CScanPosition>& returns = {},
                              CImageScanLimits limits = {}) {
    Files all = c.files;
    // Every unloaded file names the image "never", so any result holding "never" shows the scan
    // reached a file that was not loaded.
    for (const std::string& name : c.unloaded) all[name] = "[lyc id=x file=never]\n";
    CScenarioLoader loader(
        [all](const std::string& name, std::string& out) {
            // A name outside the map returns true; a found one fills `out` and returns false, the
            // same result that the `EXPECT_FALSE(loader.load(...))` below treats as a successful
            // load.
            auto it = all.find(name);
            if (it == all.end()) return true;
            out = it->second;
            return false;
        },
        [](const std::string&, std::string&) { return true; });
    // Only `c.files` is loaded here, not `all`, so the unloaded names stay readable but absent
    // from the loader.
    for (const auto& [name, text] : c.files) {
        std::string loaded = name;
        EXPECT_FALSE(loader.load(loaded)) << name;
    }
    // The names the scan takes as tags; `std::less<>` lets `count` look up a `string_view`
    // directly. The macro case relies on `bg` being missing from this set.
    static const std::set<std::string, std::less<>> kTags = {
        "lyc",  "anime",  "slider", "jump", "call", "return", "exit",  "link", "/link", "if",
        "else", "elseif", "/if",    "flip", "@",    "print",  "trans", "wait", "loop",  "/loop"};
    CImageScanSource source;
    // These callbacks hold `loader` by reference, which holds because the scan runs and returns
    // within this call.
    source.blocks = [&](const std::string& file) { return loader.blocks(file); };
    source.labelIndex = [&](const std::string& file, const std::string& label) {
        return loader.labelIndex(file, label);
    };
    source.isTag = [](std::string_view name) { return kTags.count(name) != 0; };
    source.macroFiles = {"macro.iet"};
    return scanImagesAhead(source, {"main.iet", 0}, returns, limits);
}

TEST(ImageScan, FindsTheImagesTheBlocksAheadShow) {
    const ScanCase cases[] = {
        {"image tags, literal values only",
         {{"main.iet",
           "[lyc id=a file=bg1][flip]\n[lyc id=b file=ch mask=m]\n[lyc id=c file=$var]\n"
           "[anime id=d mode=init file=cells][slider id=s background_path=track "
           "controller_path=knob]\n[trans rule=rule]\n"}},
         {"bg1", "ch", "m", "cells", "track", "knob"}},
        {"both branches of an if, and past a loop",
         {{"main.iet",
           "[if estimate=\"$f==1\"][lyc file=then][elseif estimate=\"$f==2\"][lyc file=other]"
           "[else][lyc file=else][/if][loop estimate=\"$i<3\"][lyc file=body][/loop]"
           "[lyc file=after]\n"}},
         {"then", "other", "else", "body", "after"}},
        {"a jump goes on at its target; nothing after it is reached",
         {{"main.iet", "[jump file=b.iet label=go][lyc file=skipped]\n"},
          {"b.iet", "[lyc file=not_here]\n*go\n[lyc file=there]\n"}},
         {"there"}},
        {"a jump into a file not loaded yet is not followed (nothing is loaded)",
         {{"main.iet", "[lyc file=here][jump file=later.iet]\n"}},
         {"here"},
         {"later.iet"}},
        {"a call returns to the block after it",
         {{"main.iet", "[call file=sub label=s][lyc file=after]\n"},
          {"sub.iet", "*s\n[lyc file=inner][return]\n"}},
         {"inner", "after"}},
        {"a macro sees its literal parameters as $name, also joined to literals",
         {{"main.iet", "[bg file=image/x][bg file=$v][bg file=image/y n=1]\n"},
          {"macro.iet",
           "*bg\n[lyc id=bg file=\"$file\"][lyc file=\"$'a/' + file\"][lyc file=\"$'2' + n\"]"
           "[lyc file=\"$file + other\"][lyc file=\"$file(1)\"][lyc file=\"$$file\"][return]\n"}},
         {"image/x", "a/image/x", "image/y", "a/image/y"}},
        {"a link's target is a branch, and the text goes on (nearest first)",
         {{"main.iet", "[link file=other.iet label=l]Go[/link][lyc file=here]\n"},
          {"other.iet", "*l\n[lyc file=there]\n"}},
         {"there", "here"}},
        {"a loop back to a label ends once every block was seen",
         {{"main.iet", "*top\n[lyc file=a][lyc file=b][jump label=top]\n"}},
         {"a", "b"}},
        {"exit ends the path", {{"main.iet", "[lyc file=a][exit][lyc file=b]\n"}}, {"a"}},
    };
    // Whole vectors are compared, so both the order of the names and any duplicate make a case
    // fail; `what` names the failing case.
    for (const ScanCase& c : cases) EXPECT_EQ(Scan(c), c.expected) << c.what;
}

// Every image parameter of the tag table is scanned, except the rule images
// that their tags load afresh (not through the surface cache).
TEST(ImageScan, CoversEveryImageParameterOfTheTagTable) {
    // Every (tag, parameter) pair that the tag table marks as an image file.
    std::set<std::pair<std::string, std::string>> table;
    for (const auto& [tag, entry] : tagParameterTable())
        for (const CTagParameter& parameter : entry.parameters)
            if (parameter.kind == TagValueKind::kImageFile) table.insert({tag, parameter.name});
    std::set<std::pair<std::string, std::string>> scanned(imageScanParameters().begin(),
                                                          imageScanParameters().end());
    // Every pair the scan reads must be an image parameter of the table.
    for (const auto& pair : scanned) EXPECT_TRUE(table.count(pair)) << pair.first;
    for (const auto& pair : table) {
        // Only a parameter named `rule` may be left out of the scan; every other image parameter
        // of the table must be in it.
        if (pair.second != "rule") {
            EXPECT_TRUE(scanned.count(pair)) << pair.first << " " << pair.second;
        }
    }
}

TEST(ImageScan, ReturnsThroughTheCallStackAndStopsAtItsLimits) {
    // In caller.iet the blocks are 0 `[lyc file=no]`, 1 `[call]` and 2 `[lyc file=back]`; the
    // return entry points at block 2, so after main.iet's return the scan yields "back" and never
    // "no".
    const ScanCase nested = {"",
                             {{"main.iet", "[lyc file=a][return]\n"},
                              {"caller.iet", "[lyc file=no][call file=main][lyc file=back]\n"}},
                             {}};
    EXPECT_EQ(Scan(nested, {{"caller.iet", 2}}), (std::vector<std::string>{"a", "back"}));

    std::string many;
    // Fifty blocks on their own lines, each naming one image, i0 to i49.
    for (int i = 0; i < 50; ++i) many += "[lyc file=i" + std::to_string(i) + "]\n";
    const ScanCase longFile = {"", {{"main.iet", many}}, {}};
    CImageScanLimits limits;
    limits.blocks = 10;
    // Each block yields one name, so the cap of 10 blocks gives exactly 10 names.
    EXPECT_EQ(Scan(longFile, {}, limits).size(), 10u);
    // With 400 blocks allowed (more than the 50 there are), the cap of 4 names is what stops the
    // scan, keeping the first four in order.
    limits.blocks = 400;
    limits.names = 4;
    EXPECT_EQ(Scan(longFile, {}, limits), (std::vector<std::string>{"i0", "i1", "i2", "i3"}));
}

}  // namespace
}  // namespace vantrel
