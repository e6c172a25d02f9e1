#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "script/vantrel_parser.h"

namespace vantrel {

// What the scan of the blocks ahead reads from the engine. Nothing here runs
// code or loads a file: only scenarios already parsed are followed.
struct CImageScanSource {
    // The parsed blocks of a scenario name (null when not loaded).
    std::function<std::shared_ptr<const ScriptBlockList>(const std::string& file)> blocks;
    // The block index after `label` in `file`, -1 when unknown.
    std::function<int(const std::string& file, const std::string& label)> labelIndex;
    // Whether a block name is a registered tag (else it may call a macro).
    std::function<bool(std::string_view name)> isTag;
    std::vector<std::string> macroFiles;
};

// A script position: the file as cached and the index of the next block.
struct CScanPosition {
    std::string file;
    unsigned index = 0;
};

struct CImageScanLimits {
    size_t blocks = 400;  // blocks looked at, over every path
    size_t names = 32;    // image names returned at most
};

// The tag parameters that name an image shown through the surface cache, as
// (tag, parameter) pairs. The rule images of `trans` and `load` are loaded
// afresh by their tags and are not among them.
const std::vector<std::pair<std::string, std::string>>& imageScanParameters();

// The image names the blocks ahead of `start` show through the surface
// cache (the `file` and `mask` of `lyc` and `anime`, the pictures of
// `slider`), nearest first, each once. Paths are followed breadth-first:
// straight on through both branches of an `if` and through loops, into
// `jump` and `call` targets, into macros (whose `$name` values are the
// macro's own literal parameters), to the targets of `link`, and back out
// through `return` to `returns` (the call stack, innermost last). A value
// that needs evaluating in any other way is skipped.
std::vector<std::string> scanImagesAhead(const CImageScanSource& source, const CScanPosition& start,
                                         const std::vector<CScanPosition>& returns,
                                         const CImageScanLimits& limits = {});

}  // namespace vantrel
