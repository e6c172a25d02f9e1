#include "engine/image_scan.h"

#include <deque>
#include <set>
#include <utility>

namespace vantrel {

namespace {

// Local variables of a macro: its literal parameters (a parameter given
// with `$` has a value the scan cannot know).
using Locals = std::map<std::string, std::optional<std::string>, std::less<>>;

struct Frame {
    CScanPosition position;
    std::shared_ptr<const Locals> locals;
};

struct Path {
    CScanPosition position;
    std::shared_ptr<const Locals> locals;  // null: no known locals
    std::vector<Frame> returns;
};

// The image-naming parameters of the tags whose images go through the
// surface cache.
struct ImageTag {
    const char* tag;
    std::vector<const char*> parameters;
};
const ImageTag kImageTags[] = {
    {"lyc", {"file", "mask"}},
    {"anime", {"file", "mask"}},
    {"slider", {"background_path", "controller_path"}},
};

bool isIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

bool looksNumeric(std::string_view text) {
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One operand of a sum: an apostrophe literal without backslashes (a
// backslash byte may be the second byte of a Shift_JIS character) or the
// name of a literal macro parameter.
std::optional<std::string> operand(std::string_view text, const Locals* locals) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        const std::string_view inner = text.substr(1, text.size() - 2);
        if (inner.find_first_of("'\\") != std::string_view::npos) return std::nullopt;
        return std::string(inner);
    }
    if (!locals || !isIdentifier(text)) return std::nullopt;
    const auto it = locals->find(text);
    if (it == locals->end()) return std::nullopt;
    return it->second;
}

// The value a parameter has when its block runs, when that is known without
// evaluating anything: a literal, or one `$` before literals and literal
// macro parameters joined by `+` (texts that are not both numbers join end
// to end). Nothing is looked up in the variable store: reading a variable
// that does not exist would create it.
std::optional<std::string> resolve(std::string_view value, const Locals* locals) {
    if (value.empty() || value[0] != '$') return std::string(value);
    const std::string_view expression = value.substr(1);
    std::optional<std::string> result;
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i <= expression.size(); ++i) {
        if (i < expression.size()) {
            if (expression[i] == '\'') quoted = !quoted;
            if (quoted || expression[i] != '+') continue;
        }
        std::optional<std::string> term = operand(expression.substr(start, i - start), locals);
        if (!term) return std::nullopt;
        if (!result) {
            result = std::move(term);
        } else {
            // Two numbers would be added, not joined.
            if (looksNumeric(*result) && looksNumeric(*term)) return std::nullopt;
            *result += *term;
        }
        start = i + 1;
    }
    return quoted ? std::nullopt : result;
}

class CScan {
  public:
    CScan(const CImageScanSource& source, const CImageScanLimits& limits)
        : m_source(source), m_limits(limits) {}

    std::vector<std::string> run(const CScanPosition& start,
                                 const std::vector<CScanPosition>& returns) {
        Path first;
        first.position = start;
        for (const CScanPosition& position : returns) first.returns.push_back({position, nullptr});
        m_paths.push_back(std::move(first));
        while (!m_paths.empty() && m_looked < m_limits.blocks && m_names.size() < m_limits.names) {
            Path path = std::move(m_paths.front());
            m_paths.pop_front();
            step(path);
        }
        return m_names;
    }

  private:
    // The file a scenario name is cached under ("" when it is not loaded).
    std::string cachedName(const std::string& file) const {
        if (m_source.blocks(file)) return file;
        if (m_source.blocks(file + ".iet")) return file + ".iet";
        return std::string();
    }

    // Moves `path` to `file` (the current one when "") at `label`; false
    // when the target is not known without loading anything.
    bool moveTo(Path& path, const std::string& file, const std::string& label) const {
        const std::string name = cachedName(file.empty() ? path.position.file : file);
        if (name.empty()) return false;
        unsigned index = 0;
        if (!label.empty()) {
            const int found = m_source.labelIndex(name, label);
            if (found < 0) return false;
            index = unsigned(found);
        }
        path.position = {name, index};
        return true;
    }

    void addName(const std::string& name) {
        if (name.empty()) return;
        for (const std::string& known : m_names)
            if (known == name) return;
        m_names.push_back(name);
    }

    void keep(Path path) {
        std::string key = path.position.file;
        key += '\0';
        key += std::to_string(path.position.index);
        if (path.locals) {
            for (const auto& [name, value] : *path.locals) {
                key += '\0';
                key += name;
                key += '=';
                key += value ? *value : std::string("$");
            }
        }
        if (!m_seen.insert(std::move(key)).second) return;
        m_paths.push_back(std::move(path));
    }

    void step(Path& path) {
        const auto blocks = m_source.blocks(path.position.file);
        if (!blocks || path.position.index >= blocks->size()) {
            // The end of a file returns like `return`.
            leave(path);
            return;
        }
        ++m_looked;
        const CScriptBlock& block = (*blocks)[path.position.index];
        ++path.position.index;
        const std::string_view name = block.name();
        const Locals* locals = path.locals.get();

        for (const ImageTag& tag : kImageTags) {
            if (name != tag.tag) continue;
            for (const char* parameter : tag.parameters) {
                if (!block.has(parameter)) continue;
                if (auto value = resolve(block.get(parameter), locals)) addName(*value);
            }
        }

        auto target = [&](Path& to) {
            const auto file = resolve(block.get("file"), locals);
            const auto label = resolve(block.get("label"), locals);
            return file && label && moveTo(to, *file, *label);
        };

        if (name == "exit") return;
        if (name == "return") {
            leave(path);
            return;
        }
        if (name == "jump") {
            if (target(path)) keep(std::move(path));
            return;
        }
        if (name == "link") {
            Path branch;
            branch.position = path.position;
            if (target(branch)) keep(std::move(branch));
        } else if (name == "call") {
            Path inner = path;
            if (target(inner)) {
                inner.returns.push_back({path.position, path.locals});
                inner.locals = std::make_shared<Locals>();
                keep(std::move(inner));
            }
            return;
        } else if (!m_source.isTag(name)) {
            enterMacro(path, block);
            return;
        }
        keep(std::move(path));
    }

    void enterMacro(Path& path, const CScriptBlock& block) {
        for (const std::string& file : m_source.macroFiles) {
            Path inner = path;
            if (!moveTo(inner, file, std::string(block.name()))) continue;
            auto locals = std::make_shared<Locals>();
            for (const CScriptBlock::Param param : block) {
                auto value = resolve(param.value, path.locals.get());
                (*locals)[std::string(param.key)] = value;
            }
            inner.returns.push_back({path.position, path.locals});
            inner.locals = std::move(locals);
            keep(std::move(inner));
            return;
        }
        // An unknown name does nothing: the script goes on.
        keep(std::move(path));
    }

    void leave(Path& path) {
        if (path.returns.empty()) return;
        Frame frame = std::move(path.returns.back());
        path.returns.pop_back();
        path.position = std::move(frame.position);
        path.locals = std::move(frame.locals);
        keep(std::move(path));
    }

    const CImageScanSource& m_source;
    const CImageScanLimits& m_limits;
    std::deque<Path> m_paths;
    std::set<std::string> m_seen;
    std::vector<std::string> m_names;
    size_t m_looked = 0;
};

}  // namespace

const std::vector<std::pair<std::string, std::string>>& imageScanParameters() {
    static const std::vector<std::pair<std::string, std::string>> list = [] {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const ImageTag& tag : kImageTags)
            for (const char* parameter : tag.parameters) pairs.emplace_back(tag.tag, parameter);
        return pairs;
    }();
    return list;
}

std::vector<std::string> scanImagesAhead(const CImageScanSource& source, const CScanPosition& start,
                                         const std::vector<CScanPosition>& returns,
                                         const CImageScanLimits& limits) {
    return CScan(source, limits).run(start, returns);
}

}  // namespace vantrel
