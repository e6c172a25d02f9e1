#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel {

// What a tag parameter's value names, for tools that check scenarios without
// running them.
enum class TagValueKind {
    kText,          // anything else: numbers, layer ids, words, expressions
    kScenarioFile,  // a scenario file (".iet" added when the name does not open)
    kLabel,         // a label of the scenario file named beside it (or the current one)
    kImageFile,     // an image, found with or without one of the image loaders' extensions
    kSoundFile,     // a sound, found with or without one of the sound loaders' extensions
    kFontFace,      // a face name; a game font file when it opens under that name
    kMovieFile,     // a movie file
    kTagName,       // the name of a tag (or macro) that a handler record runs
};

struct CTagParameter {
    std::string name;
    TagValueKind kind = TagValueKind::kText;
};

// The parameters one tag's handler reads.
struct CTagParameters {
    std::vector<CTagParameter> parameters;
    // Accepted and ignored tags take any parameter.
    bool anyParameter = false;
    // A handler record: with `handler`, every parameter is passed on to the
    // tag that `handler` names, so that tag's parameters are accepted too.
    bool handlerRecord = false;

    const CTagParameter* find(std::string_view name) const;
};

// Tag name -> the parameters its handler reads, for every tag the engine
// registers (kept beside the registration in CVantrel::registerTags; a test
// holds the two together).
const std::unordered_map<std::string, CTagParameters>& tagParameterTable();

// The entry of `tag`, or null for a name the table does not hold.
const CTagParameters* findTagParameters(std::string_view tag);

}  // namespace vantrel
