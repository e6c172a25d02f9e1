/*
 * Walks the body one LF-ended line at a time and keeps each line that splits at its only comma
 * into a name and a digest.
 */
#include "updater/update_list.h"

namespace vantrel {

std::vector<CListEntry> parseUpdateList(const std::string& body) {
    std::vector<CListEntry> entries;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string_view line(body.data() + start, end - start);
        size_t comma = line.find(',');
        // A second comma rejects the line, so "a,b,c" is dropped, while "a," gives an empty
        // digest.
        if (comma != std::string_view::npos &&
            line.find(',', comma + 1) == std::string_view::npos) {
            entries.push_back(
                {std::string(line.substr(0, comma)), std::string(line.substr(comma + 1))});
        }
        start = end + 1;
    }
    return entries;
}

}  // namespace vantrel
