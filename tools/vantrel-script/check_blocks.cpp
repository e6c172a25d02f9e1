// The checks of one scenario's blocks: tags, macros and parameters, the
// targets and files they name, `$` expressions and the pairs of tags that
// open and close.
#include <algorithm>

#include "base/text_encoding.h"
#include "check_game.h"
#include "engine/tag_parameters.h"
#include "engine/vantrel.h"

namespace vantrel {

namespace {

// Tags that open a pair, with the tag that closes it.
struct CPairTags {
    const char* open;
    const char* close;
};
// checkPairs compares pointers into this table by identity, so each pair has one entry here.
const CPairTags kPairs[] = {
    {"if", "/if"}, {"loop", "/loop"}, {"ruby", "/ruby"}, {"link", "/link"}, {"font", "/font"}};

const CPairTags* pairOpenedBy(std::string_view name) {
    for (const CPairTags& pair : kPairs)
        if (name == pair.open) return &pair;
    return nullptr;
}
const CPairTags* pairClosedBy(std::string_view name) {
    for (const CPairTags& pair : kPairs)
        if (name == pair.close) return &pair;
    return nullptr;
}

// The noun used for a value kind in messages; kinds not listed are called "file".
const char* kindWord(TagValueKind kind) {
    switch (kind) {
        case TagValueKind::kImageFile:
            return "image";
        case TagValueKind::kSoundFile:
            return "sound";
        case TagValueKind::kFontFace:
            return "font file";
        case TagValueKind::kMovieFile:
            return "movie";
        case TagValueKind::kScenarioFile:
            return "scenario file";
        default:
            return "file";
    }
}

bool isFontFileName(std::string_view face) {
    // Lowercases the last 4 characters (or the whole name if it has 4 or fewer). "Gothic.TTF"
    // gives ".ttf" and counts as a file; "Gothic" does not.
    std::string lower(face.size() > 4 ? face.substr(face.size() - 4) : face);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == ".ttf" || lower == ".otf" || lower == ".ttc" || lower == ".otc";
}

}  // namespace

void CGameCheck::checkFile(const std::string& name) {
    const auto blocks = m_loader.blocks(name);
    // A file with no block list produces no messages.
    if (!blocks) return;
    const auto spans = m_faultSpans.find(name);
    // Blocks on lines inside a span listed in m_faultSpans for this file skip the per-block
    // checks. They still take part in checkPairs, so pair counting sees every block.
    for (const CScriptBlock& block : *blocks) {
        bool inFault = false;
        if (spans != m_faultSpans.end())
            for (const auto& [first, last] : spans->second)
                inFault = inFault || (block.line() >= first && block.line() <= last);
        if (!inFault) checkBlock(name, block);
    }
    checkPairs(name, *blocks);
}

void CGameCheck::checkBlock(const std::string& file, const CScriptBlock& block) {
    const std::string_view name = block.name();
    const int line = block.line();
    // `$` values are evaluated before any handler or macro sees them.
    for (const CScriptBlock::Param param : block) {
        // Every leading $ is stripped, so "$$a+1" evaluates "a+1". evaluate returns true on
        // failure.
        if (!param.value.starts_with("$")) continue;
        std::string_view text = param.value;
        while (text.starts_with("$")) text.remove_prefix(1);
        std::string result;
        if (m_compute.evaluate(text, result))
            add(file, line,
                "expression \"" + shown(text) + "\" in " + shown(param.key) + "= of [" +
                    shown(name) + "] does not parse");
    }
    // A name that is not a tag must be a macro. Either way the block ends here, since its
    // parameters cannot be checked.
    if (!m_tags.count(std::string(name))) {
        if (!m_macros.count(std::string(name)))
            add(file, line,
                "unknown tag or undefined macro [" + shown(name) +
                    "] (a macro is a label in macro.iet or in a file given to [macroadd])");
        return;  // a macro takes any parameter
    }
    const CTagParameters* entry = findTagParameters(name);
    // A tag with no parameter table is not checked further.
    if (!entry) return;
    for (const CScriptBlock::Param param : block) {
        const CTagParameter* parameter = entry->find(param.key);
        if (!parameter) {
            if (entry->anyParameter) continue;
            // For a tag that passes parameters to a handler, an unknown key is accepted if the
            // handler tag has no table, takes any parameter, or knows the key.
            if (entry->handlerRecord && block.has("handler")) {
                // Passed on to the handler tag.
                const std::string_view handler = block.get("handler");
                const CTagParameters* target = findTagParameters(handler);
                if (!target || target->anyParameter || target->find(param.key)) continue;
            }
            add(file, line, "unknown parameter " + shown(param.key) + "= of [" + shown(name) + "]");
            continue;
        }
        // Reached only for keys found in the table, which checkParameter relies on.
        checkParameter(file, block, param.key, param.value);
    }
    // The target check runs only for tags whose label parameter is of the label kind, and uses
    // their file= and label=.
    if (entry->find("label") && entry->find("label")->kind == TagValueKind::kLabel)
        checkTarget(file, block, "file", "label");
    // Only allow=0 skips the check; a missing allow reads as "" and is checked.
    if (name == "rclick" && block.get("allow") != "0") checkRightClick(file, block);
}

void CGameCheck::checkRightClick(const std::string& file, const CScriptBlock& block) {
    // The right-click subroutine is left through its label "leave".
    std::string name =
        block.has("file") ? std::string(block.get("file")) : CVantrel::kDefaultRightClickFile;
    // A name computed at run time cannot be checked.
    if (name.starts_with("$")) return;
    // Only the default name, which no parameter check sees, is checked here; if it is not found,
    // nothing more is done.
    if (!block.has("file") && !checkFileName(file, block.line(), "the right-click file of [rclick]",
                                             name, TagValueKind::kScenarioFile))
        return;
    // The leave label is looked for only in a file that is found exactly and loads (load returns
    // true on failure).
    if (m_files.resolve(name, TagValueKind::kScenarioFile).match != CGameFiles::Match::kFound ||
        m_loader.load(name))
        return;
    const auto labels = m_loader.labels(name);
    // A file with no label list gets no message.
    if (labels && !labels->count(CVantrel::kRightClickLeaveLabel))
        add(file, block.line(),
            "the right-click file " + displayName(name) + " of [rclick] has no label \"" +
                CVantrel::kRightClickLeaveLabel + "\" to leave it through");
}

void CGameCheck::checkParameter(const std::string& file, const CScriptBlock& block,
                                std::string_view key, std::string_view value) {
    // Values computed at run time and empty values are not checked.
    if (value.starts_with("$") || value.empty()) return;
    // checkBlock calls this only for keys it found in the table, so neither lookup is null here.
    const CTagParameter* parameter = findTagParameters(block.name())->find(key);
    const std::string what = shown(key) + "= of [" + shown(block.name()) + "]";
    switch (parameter->kind) {
        case TagValueKind::kImageFile:
        case TagValueKind::kSoundFile:
        case TagValueKind::kMovieFile:
            checkFileName(file, block.line(), what, std::string(value), parameter->kind);
            break;
        case TagValueKind::kFontFace:
            // Other faces are installed fonts, found or stood in for at run time.
            if (isFontFileName(value))
                checkFileName(file, block.line(), what, std::string(value), parameter->kind);
            break;
        case TagValueKind::kScenarioFile:
            // Where a label goes with it, the target check covers the file.
            if (!findTagParameters(block.name())->find("label"))
                checkFileName(file, block.line(), what, std::string(value), parameter->kind);
            break;
        case TagValueKind::kTagName:
            if (!isTagOrMacro(value))
                add(file, block.line(),
                    "handler \"" + shown(value) + "\" of [" + shown(block.name()) +
                        "] is no tag and no macro");
            break;
        default:
            break;
    }
}

bool CGameCheck::checkFileName(const std::string& file, int line, const std::string& what,
                               const std::string& name, TagValueKind kind, std::string* actual) {
    // Returns true when the file is usable under this name and false otherwise. Every case but an
    // exact match adds one message.
    const CGameFiles::CResult found = m_files.resolve(name, kind);
    const std::string quoted = "\"" + shown(name) + "\"";
    switch (found.match) {
        case CGameFiles::Match::kFound:
            return true;
        // A match differing only in letter case still counts as found, with a warning, and its
        // actual name is handed back for loading.
        case CGameFiles::Match::kFolderCaseOnly:
            add(file, line,
                std::string(kindWord(kind)) + " " + quoted + " (" + what + ") matches \"" +
                    displayName(found.actual) +
                    "\" only in another letter case: it loads from a folder on Linux, "
                    "not from an archive");
            if (actual) *actual = found.actual;
            return true;
        // An archive match differing only in letter case counts as missing.
        case CGameFiles::Match::kArchiveCaseOnly:
            add(file, line,
                std::string(kindWord(kind)) + " " + quoted + " (" + what +
                    ") not found: the archive holds \"" + displayName(found.actual) +
                    "\", in another letter case");
            return false;
        case CGameFiles::Match::kMissing:
            break;
    }
    add(file, line, std::string(kindWord(kind)) + " " + quoted + " (" + what + ") not found");
    return false;
}

void CGameCheck::checkTarget(const std::string& file, const CScriptBlock& block,
                             const char* fileKey, const char* labelKey) {
    // Absent keys read as empty here, which the has() tests below tell apart from empty values.
    const std::string_view target = block.get(fileKey);
    const std::string_view label = block.get(labelKey);
    if (target.starts_with("$") || label.starts_with("$")) return;
    if (!block.has(fileKey) && !block.has(labelKey)) return;
    // Without file=, the label is looked for in the current file.
    std::string name = file;
    if (!target.empty()) {
        const std::string what = std::string(fileKey) + "= of [" + shown(block.name()) + "]";
        std::string actual;
        if (!checkFileName(file, block.line(), what, std::string(target),
                           TagValueKind::kScenarioFile, &actual))
            return;
        // The file as listed, so that it is read (and its warnings told) once.
        name = actual.empty() ? std::string(target) : actual;
        // Separators are normalised to '/' before loading.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (m_loader.load(name)) return;
    }
    // With only file= given, the check ends once the file loads.
    if (label.empty()) return;
    const auto labels = m_loader.labels(name);
    if (!labels || labels->count(std::string(label))) return;
    std::string message = "label \"" + shown(label) + "\" (" + std::string(labelKey) + "= of [" +
                          shown(block.name()) + "]) not found in " + displayName(name);
    // Two hints: label "*start" where the file has "start" gets the first one; label "Start" where
    // the file has "start" gets the second.
    if (label.starts_with("*") && labels->count(std::string(label.substr(1))))
        message += " (write the label without its *)";
    for (const auto& [other, index] : *labels) {
        if (other.size() == label.size() &&
            std::equal(other.begin(), other.end(), label.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            message += " (there is \"" + shown(other) + "\"; labels match in exact letter case)";
            break;
        }
    }
    add(file, block.line(), message);
}

void CGameCheck::checkPairs(const std::string& file, const ScriptBlockList& blocks) {
    // One stack entry per pair still open, with the line that opened it.
    struct COpen {
        const CPairTags* pair;
        int line;
    };
    std::vector<COpen> open;
    auto unclosed = [&](const COpen& o, const std::string& where) {
        add(file, o.line,
            "[" + std::string(o.pair->open) + "] is not closed by [" + o.pair->close + "] " +
                where);
    };
    for (const CScriptBlock& block : blocks) {
        const std::string_view name = block.name();
        if (const CPairTags* pair = pairOpenedBy(name)) {
            // A font with stack=0 changes the top of the stack; it pushes nothing.
            if (name == "font" && block.get("stack") == "0") continue;
            // A link or ruby group cannot hold another one.
            if ((name == "link" || name == "ruby") && !open.empty() && open.back().pair == pair) {
                // In "[link]a[link]b", the first [link] is reported at its own line and replaced
                // by the second.
                unclosed(open.back(), "before the next [" + std::string(name) + "]");
                open.pop_back();
            }
            open.push_back({pair, block.line()});
            continue;
        }
        const bool branch = name == "else" || name == "elseif";
        // [else] and [elseif] need an [if] open somewhere on the stack, but they do not close it.
        const CPairTags* pair = branch ? pairOpenedBy("if") : pairClosedBy(name);
        if (!pair) continue;
        // Finds the nearest open entry of the same pair, searching from the top of the stack.
        auto match = std::find_if(open.rbegin(), open.rend(),
                                  [pair](const COpen& o) { return o.pair == pair; });
        if (match == open.rend()) {
            add(file, block.line(),
                "[" + shown(name) + "] without an open [" + pair->open + "] before it");
            continue;
        }
        if (branch) continue;
        // Pairs opened inside this one and never closed.
        const size_t index = static_cast<size_t>(open.rend() - match) - 1;
        while (open.size() > index + 1) {
            unclosed(open.back(),
                     "before the [" + shown(name) + "] of line " + std::to_string(block.line()));
            open.pop_back();
        }
        open.pop_back();
    }
    // Anything still open at the end of the file is reported at the line that opened it.
    for (const COpen& o : open) unclosed(o, "in this file");
}

}  // namespace vantrel
