/*
 * Tests the configurable base parser through a subclass that records each callback as a short
 * event, joined by "; ". record can set a full custom marker set before parsing Shift_JIS text.
 * The cases compare the order of events, and the current line for line tags, tags and blank lines.
 */
#include "script/script_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/charset.h"

namespace vantrel {
namespace {

// Records every callback as a short event text.
class CRecorder : public CScriptParser {
  public:
    std::string events;

  protected:
    void onSpecialChar(char c) override { add(std::string("special ") + c); }
    void onLineTag(char sign, const std::string& name, const ArgList& args) override {
        std::string event = "linetag ";
        // A sign of 0 means the line tag began with a letter and had no prefix sign; it prints as
        // '0'.
        event += sign ? sign : '0';
        event += " " + name + " (";
        for (size_t i = 0; i < args.size(); ++i) event += (i ? "," : "") + args[i];
        add(event + ") @" + std::to_string(currentLine()));
    }
    void onTag(char open, char close, const std::string& name, const ParamMap& params) override {
        std::string event = std::string("tag ") + open + name;
        for (const auto& [key, value] : params) event += " " + key + "=" + value;
        add(event + close + " @" + std::to_string(currentLine()));
    }
    void onTextLineBegin() override { add("begin"); }
    void onText(const std::string& text) override { add("text '" + text + "'"); }
    void onTextLineEnd(const std::string& last) override { add("end '" + last + "'"); }
    void onBlankLine() override { add("blank @" + std::to_string(currentLine())); }

  private:
    void add(const std::string& event) { events += (events.empty() ? "" : "; ") + event; }
};

// With configure set, every marker is replaced by an unusual one, so each case shows that the
// callbacks follow the configured markers and not fixed characters.
std::string record(const std::string& text, bool configure) {
    CRecorder parser;
    if (configure) {
        parser.setSpecialChars("!");
        parser.setBracket('{', '}');
        parser.setLineTagSigns("#");
        parser.addLineComment("%");
        parser.addBlockComment("<<", ">>");
        parser.setEscapeChar('^');
        parser.setLetterLineTags(false);
    }
    parser.setText(text.c_str(), kShiftJis);
    parser.parse();
    return parser.events;
}

TEST(ScriptParserTest, ConfiguredMarkersDriveTheCallbacks) {
    struct {
        const char* what;
        std::string input;
        std::string expected;
    } cases[] = {
        {"line tag, text around a tag, special", "#go a,b\nx{t k=v}y!\n",
         "linetag # go (a,b) @1; begin; text 'x'; tag {t k=v} @2; text 'y'; special !"},
        {"blank line only for a newline at line start", "\n%c\n\t\n", "blank @1; blank @3"},
        {"escape at line start reads text; block comment spans lines", "^#z<<q\n>>w\n",
         "begin; text '#zw'; end 'w'"},
        {"letters are text when letter line tags are off", "ab\n", "begin; text 'ab'; end 'b'"},
        {"multi-byte last character", "x\x83\x5C\n", "begin; text 'x\x83\x5C'; end '\x83\x5C'"},
        {"default markers are inert", "[a]@;\n", "begin; text '[a]@;'; end ';'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case with this exact name runs without configuration, which shows that '[', '@'
        // and ';' have no meaning in the base parser's defaults.
        EXPECT_EQ(record(c.input, std::string(c.what) != "default markers are inert"), c.expected);
    }
}

// By default, a line that starts with a letter is a line tag, reported with sign 0.
TEST(ScriptParserTest, DefaultConfigurationHasLetterLineTags) {
    EXPECT_EQ(record("go a\n", false), "linetag 0 go (a) @1");
}

}  // namespace
}  // namespace vantrel
