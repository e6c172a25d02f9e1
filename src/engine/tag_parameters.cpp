/*
 * Builds, once, a table that maps each tag name to the parameters its handler reads and the kind
 * of value each one names. buildTable fills the table through three helpers. add sets a tag's
 * parameter list. none creates an entry with no parameters. record puts the handler-record
 * steering parameters first and marks the entry as a handler record. Lists used by several tags
 * (font and display properties) are built by helper functions and joined with append.
 * tagParameterTable builds the table as a function-local static on first use. findTagParameters
 * and CTagParameters::find then look up tags and parameters by exact, case-sensitive name.
 */
#include "engine/tag_parameters.h"

#include <initializer_list>

namespace vantrel {

namespace {

using Kind = TagValueKind;
using Table = std::unordered_map<std::string, CTagParameters>;

// Plain parameters, by name.
std::vector<CTagParameter> plain(std::initializer_list<const char*> names) {
    // Every name gets kText, and the names keep the order they were given in.
    std::vector<CTagParameter> list;
    for (const char* name : names) list.push_back({name, Kind::kText});
    return list;
}

// Lists are concatenated with no check for duplicates, so callers must avoid overlapping names.
// For example, lyprop's id, clickablethreshold and draggable share no name with the display list.
void append(std::vector<CTagParameter>& list, const std::vector<CTagParameter>& more) {
    list.insert(list.end(), more.begin(), more.end());
}

// What the text property reader (applyFontParameters) takes.
std::vector<CTagParameter> fontParameters() {
    // The 31 plain names are followed by face and rubyface, which are typed kFontFace, giving 33
    // parameters in total.
    std::vector<CTagParameter> list = plain(
        {"left",          "top",          "width",       "height",  "entirealpha", "entireanchorx",
         "entireanchory", "entirerotate", "alpha",       "rotate",  "size",        "rubysize",
         "spacetop",      "spacemiddle",  "spacebottom", "kerning", "rubykerning", "entirexscale",
         "entireyscale",  "xscale",       "yscale",      "color",   "shadowcolor", "outlinecolor",
         "anchorcenter",  "visible",      "vertical",    "hung",    "layermode",   "align",
         "style"});
    list.push_back({"face", Kind::kFontFace});
    list.push_back({"rubyface", Kind::kFontFace});
    return list;
}

// What the display-property reader (ApplyDisplayProperties) takes.
std::vector<CTagParameter> displayParameters() {
    // All 13 display properties are plain text values.
    return plain({"left", "top", "alpha", "anchorx", "anchory", "rotate", "xscale", "yscale",
                  "reversex", "reversey", "visible", "clip", "layermode"});
}

// The steering parameters of a handler record (fireHandlerRecord).
std::vector<CTagParameter> recordParameters() {
    // record() always puts these four first, in this order, before any tag-specific parameters.
    return {{"file", Kind::kScenarioFile},
            {"label", Kind::kLabel},
            {"call", Kind::kText},
            {"handler", Kind::kTagName}};
}

Table buildTable() {
    Table t;
    // add assigns only the parameter list. t[tag] creates the entry if needed and keeps any flags
    // already set. A second add for the same tag replaces its list.
    auto add = [&t](const char* tag, std::vector<CTagParameter> parameters) {
        t[tag].parameters = std::move(parameters);
    };
    // operator[] default-inserts an entry with no parameters and both flags false. This still
    // marks the tag as known, so the table holds it.
    auto none = [&t](std::initializer_list<const char*> tags) {
        for (const char* tag : tags) t[tag];
    };
    // Example: record("setonclick", plain({"id", "penetration"})) yields file, label, call,
    // handler, id and penetration, with handlerRecord set to true.
    auto record = [&t](const char* tag, std::vector<CTagParameter> extra) {
        CTagParameters& entry = t[tag];
        entry.parameters = recordParameters();
        append(entry.parameters, extra);
        entry.handlerRecord = true;
    };

    // Control flow and engine commands.
    add("tag", plain({"data"}));
    add("jump", {{"file", Kind::kScenarioFile}, {"label", Kind::kLabel}});
    add("call", {{"file", Kind::kScenarioFile}, {"label", Kind::kLabel}});
    add("lua", plain({"script"}));
    // Every parameter goes to the Lua function.
    add("calllua", plain({"function"}));
    // The flag is set after add, and the later add call does not clear it, because add touches
    // only the parameter list.
    t["calllua"].anyParameter = true;
    add("callnative", plain({"module", "method", "param", "result"}));
    add("caption", plain({"data"}));
    add("openbrowser", plain({"url"}));
    add("exec", plain({"command"}));
    add("if", plain({"estimate"}));
    add("elseif", plain({"estimate"}));
    add("loop", plain({"estimate"}));
    add("file", plain({"command", "src", "dst", "target"}));
    add("macroadd", {{"file", Kind::kScenarioFile}});
    add("macrodel", {{"file", Kind::kScenarioFile}});

    // Web requests: the event target runs when the request ends. The numbered
    // parameters (header_key0, key1, value1, file1, ...) have no fixed names.
    for (const char* tag : {"httpget", "httppost"}) {
        // Each web tag is both a handler record and open to any parameter name.
        record(tag, plain({"url", "filename", "varname_code", "varname_data"}));
        t[tag].anyParameter = true;
    }
    add("unison", plain({"file", "server", "appname", "id", "pass"}));
    none({"stop", "return", "exit", "reset", "else", "/if", "/loop"});
    add("debug", plain({"mode", "level"}));
    add("debugprint", plain({"level", "data"}));
    none({"debugreload"});
    // These tags get entries with no listed parameters but accept any name.
    for (const char* ignored : {"statusbar", "direction", "vibrate"})
        t[ignored].anyParameter = true;

    // Waits, modes and input.
    none({"@"});
    add("wait", plain({"time", "input", "scenario", "se", "video"}));
    add("automode", plain({"allow", "layer", "stopbyclick", "stopbystop", "syncse"}));
    add("skip", plain({"allow", "unread"}));
    add("hide", plain({"allow", "window"}));
    add("keyconfig", plain({"role", "keys"}));
    add("mouse", plain({"left", "top"}));
    add("rclick", {{"allow", Kind::kText}, {"file", Kind::kScenarioFile}});

    // Widgets.
    add("ime", plain({"type", "left", "top", "width", "height", "default", "varname"}));
    add("dialog", plain({"title", "message", "varname", "textfield", "textfieldsize"}));
    add("slider", {{"id", Kind::kText},
                   {"x", Kind::kText},
                   {"y", Kind::kText},
                   {"width", Kind::kText},
                   {"height", Kind::kText},
                   {"background_path", Kind::kImageFile},
                   {"controller_path", Kind::kImageFile},
                   {"var_min", Kind::kText},
                   {"var_max", Kind::kText},
                   {"var_name", Kind::kText}});
    add("uidel", plain({"id"}));

    // Transitions and screenshots.
    add("trans", {{"type", Kind::kText},
                  {"time", Kind::kText},
                  {"input", Kind::kText},
                  {"rule", Kind::kImageFile},
                  {"vague", Kind::kText}});
    none({"takess"});
    add("savess", plain({"file", "width", "height"}));

    // Save and load. The save file is written and read in the save-data
    // folder, not among the game's files.
    add("save", plain({"file"}));
    // Only rule names a game image, so it is the only parameter here that is typed as a file kind.
    add("load", {{"file", Kind::kText},
                 {"type", Kind::kText},
                 {"time", Kind::kText},
                 {"input", Kind::kText},
                 {"rule", Kind::kImageFile},
                 {"vague", Kind::kText}});
    add("autosave", plain({"allow"}));

    // Sound: music, effect channels and voices.
    for (const char* music : {"splay", "sfadein", "sxfade"})
        add(music, {{"file", Kind::kSoundFile},
                    {"gain", Kind::kText},
                    {"time", Kind::kText},
                    {"loop", Kind::kText}});
    add("sfadeout", plain({"time"}));
    add("sstop", plain({"time"}));
    add("sfade", plain({"gain", "time"}));
    for (const char* effect : {"seplay", "sefadein", "voice"})
        add(effect, {{"id", Kind::kText},
                     {"file", Kind::kSoundFile},
                     {"gain", Kind::kText},
                     {"time", Kind::kText},
                     {"loop", Kind::kText},
                     {"skippable", Kind::kText}});
    add("sefadeout", plain({"id", "time"}));
    add("sestop", plain({"id", "time"}));
    none({"/voice"});

    // Text and message layers.
    add("print", plain({"data"}));
    add("rp", plain({"backlog"}));
    none({"rt", "scein", "sceout", "fontinit", "/font", "/ruby", "/link", "linkreset", "linkenable",
          "linkdisable", "/chgmsg"});
    add("fontdefault", fontParameters());
    {
        std::vector<CTagParameter> font = fontParameters();
        font.push_back({"stack", Kind::kText});
        add("font", std::move(font));
    }
    add("scetween",
        plain({"type", "mode", "param", "ease", "diff", "msec", "delay", "randomdelay"}));
    add("prohibit", plain({"head", "foot"}));
    add("indent", plain({"pair", "nest"}));
    add("ruby", plain({"text"}));
    // link has only the four steering parameters.
    record("link", {});
    add("chgmsg", plain({"id", "stack", "layered"}));
    add("glyph", plain({"layer", "left", "top", "rplayer", "rpleft", "rptop", "homing"}));

    // Backlog.
    add("backlog", plain({"allow", "includefont", "messagelayer", "layer", "hide", "clear"}));
    add("writebacklog", plain({"mode"}));

    // Layers.
    add("lyc", {{"id", Kind::kText}, {"file", Kind::kImageFile}, {"mask", Kind::kImageFile}});
    add("lydel", plain({"id"}));
    add("video", {{"id", Kind::kText},
                  {"file", Kind::kMovieFile},
                  {"skip", Kind::kText},
                  {"loop", Kind::kText}});
    add("animedel", plain({"id"}));
    {
        std::vector<CTagParameter> prop = plain({"id", "clickablethreshold", "draggable"});
        append(prop, displayParameters());
        add("lyprop", std::move(prop));
    }
    record("lyevent", plain({"id", "type", "mode", "penetration"}));
    add("lydrag", plain({"id"}));
    add("lyedit", plain({"id", "mode"}));
    record("lytween", plain({"id", "param", "from", "to", "msec", "ease", "delay", "loop", "repeat",
                             "yoyo", "sync", "delete"}));
    add("lytweendel", plain({"id"}));
    none({"tweenset", "/tweenset", "flip"});
    {
        std::vector<CTagParameter> anime = {{"id", Kind::kText},
                                            {"mode", Kind::kText},
                                            {"file", Kind::kImageFile},
                                            {"mask", Kind::kImageFile},
                                            {"time", Kind::kText}};
        append(anime, displayParameters());
        add("anime", std::move(anime));
    }

    // Engine and layer events: the seton tags store handler records, the
    // delon tags remove them.
    for (const char* event :
         {"automodein", "automodeout", "commandskipin", "commandskipout", "controlskipin",
          "controlskipout", "hidein", "hideout", "backlogin", "backlogout", "dirchg"}) {
        // Example: "automodein" produces a "setonautomodein" handler record and an empty
        // "delonautomodein" entry. The temporary string from the concatenation lives until the end
        // of the full expression, and t[tag] copies it into a std::string key before that.
        record(("seton" + std::string(event)).c_str(), {});
        none({("delon" + std::string(event)).c_str()});
    }
    record("setonpush", plain({"key"}));
    // Unlike the events above, delonpush names the key whose handler it removes.
    add("delonpush", plain({"key"}));
    record("setonsoundfinish", plain({"id"}));
    add("delonsoundfinish", plain({"id"}));
    for (const char* event : {"click", "rollover"}) {
        record(("seton" + std::string(event)).c_str(), plain({"id", "penetration"}));
        // delonclick and delonrollover take only id. They do not take penetration.
        add(("delon" + std::string(event)).c_str(), plain({"id"}));
    }
    for (const char* event : {"rollout", "dragin", "drag", "dragout"}) {
        // These four events take only id, for both setting and removing.
        record(("seton" + std::string(event)).c_str(), plain({"id"}));
        add(("delon" + std::string(event)).c_str(), plain({"id"}));
    }

    // Variables.
    add("var",
        plain({"name",      "data",   "system",  "source",  "string", "position",  "length",
               "delimiter", "escape", "from",    "to",      "min",    "max",       "message",
               "key",       "file",   "format",  "noexist", "id",     "style",     "target",
               "local",     "save",   "allfont", "caps",    "zerox",  "monospace", "vertical"}));
    return t;
}

}  // namespace

// The lookup is a linear scan that returns the first exact match. The returned pointer stays valid
// as long as the vector is not changed, and for the static table that is the whole program's
// lifetime.
const CTagParameter* CTagParameters::find(std::string_view name) const {
    for (const CTagParameter& parameter : parameters)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

const std::unordered_map<std::string, CTagParameters>& tagParameterTable() {
    // The table is built once, on the first call. C++ guarantees that a function-local static is
    // initialised only once, even with concurrent callers.
    static const Table table = buildTable();
    return table;
}

const CTagParameters* findTagParameters(std::string_view tag) {
    const Table& table = tagParameterTable();
    // The string_view is converted to std::string because the map's find takes its key type. A tag
    // the table does not hold returns null.
    const auto it = table.find(std::string(tag));
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace vantrel
