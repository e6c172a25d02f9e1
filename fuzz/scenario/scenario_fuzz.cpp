// The scenario reader: tokenizer, directives, line tags and automatic
// insertions, in Shift_JIS and UTF-8, with and without tag.ini.
// The blocks read are then scanned for the images ahead, from the first
// block, with the file as its own macro file.
// Input: one flag byte (bit 0: UTF-8, bit 1: a tag.ini exists), then, with
// tag.ini, its text up to the first NUL byte; the rest is the scenario.
#include <cstdint>
#include <string>

#include "base/dynamic_variables.h"
#include "engine/image_scan.h"
#include "engine/tag_parameters.h"
#include "script/scenario_loader.h"
#include "support/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::enableLog();
    const uint8_t flags = data[0];
    std::string_view rest = fuzz::asText(data + 1, size - 1);
    std::string tagIni;
    const bool withTagIni = flags & 2;
    if (withTagIni) {
        const size_t nul = rest.find('\0');
        tagIni = std::string(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    const std::string scenario(rest);
    CDynamicVariables::instance().setString("ini.Charset", flags & 1 ? "utf-8" : "shift_jis");
    CScenarioLoader loader(
        [&scenario](const std::string&, std::string& out) {
            out = scenario;
            return false;
        },
        [&](const std::string&, std::string& out) {
            if (!withTagIni) return true;
            out = tagIni;
            return false;
        });
    std::string name = "main.iet";
    if (!loader.load(name)) {
        CImageScanSource source;
        source.blocks = [&](const std::string& file) { return loader.blocks(file); };
        source.labelIndex = [&](const std::string& file, const std::string& label) {
            return loader.labelIndex(file, label);
        };
        source.isTag = [](std::string_view tag) { return findTagParameters(tag) != nullptr; };
        source.macroFiles = {name};
        scanImagesAhead(source, {name, 0}, {{name, 1}});
    }
    fuzz::dropLog();
    return 0;
}
