// The edit box's text model: whole characters under each character set, the
// caret and the selection, and the byte limit.
#include "widget/text_edit.h"

#include <gtest/gtest.h>

#include "base/charset.h"

namespace vantrel {
namespace {

// "aあb" in each set: UTF-8 has a three-byte character, Shift_JIS and
// EUC-JP two-byte ones.
struct Encoded {
    int charset;
    std::string text;
    size_t wide;  // bytes of the wide character
} const kSets[] = {
    {kUtf8,
     "a\xE3\x81\x82"
     "b",
     3},
    {kShiftJis,
     "a\x82\xA0"
     "b",
     2},
    {kEucJp,
     "a\xA4\xA2"
     "b",
     2},
};

TEST(TextEdit, StepsAndDeletesWholeCharacters) {
    for (const Encoded& e : kSets) {
        SCOPED_TRACE(e.charset);
        CTextEdit edit(e.charset);
        edit.setText(e.text);
        EXPECT_EQ(edit.caret(), e.text.size());
        edit.left(false);
        edit.left(false);
        EXPECT_EQ(edit.caret(), 1u);  // before the wide character
        edit.right(false);
        EXPECT_EQ(edit.caret(), 1 + e.wide);
        EXPECT_TRUE(edit.backspace());
        EXPECT_EQ(edit.text(), "ab");
        edit.setText(e.text);
        edit.home(false);
        edit.right(false);
        EXPECT_TRUE(edit.deleteForward());
        EXPECT_EQ(edit.text(), "ab");
        EXPECT_EQ(edit.boundaries(), (std::vector<size_t>{0, 1, 2}));
        // A caret asked for inside a character lands at its start.
        edit.setText(e.text);
        edit.setCaret(2, false);
        EXPECT_EQ(edit.caret(), 1u);
    }
}

TEST(TextEdit, SelectionIsReplacedAndCollapsedByMovement) {
    CTextEdit edit(kUtf8);
    edit.setText("hello");
    edit.left(true);
    edit.left(true);
    EXPECT_EQ(edit.selectedText(), "lo");
    edit.left(false);  // collapses to the selection's start
    EXPECT_FALSE(edit.hasSelection());
    EXPECT_EQ(edit.caret(), 3u);
    edit.end(true);
    EXPECT_TRUE(edit.insert("p!"));
    EXPECT_EQ(edit.text(), "help!");
    edit.selectAll();
    EXPECT_TRUE(edit.backspace());
    EXPECT_EQ(edit.text(), "");
    EXPECT_FALSE(edit.backspace());  // nothing before the caret
    EXPECT_FALSE(edit.deleteForward());
}

TEST(TextEdit, LimitKeepsWholeCharacters) {
    CTextEdit edit(kUtf8, 5);
    EXPECT_TRUE(edit.insert("ab\xE3\x81\x82\xE3\x81\x84"));  // ab + two three-byte characters
    EXPECT_EQ(edit.text(), "ab\xE3\x81\x82");                // the second one would pass 5 bytes
    EXPECT_FALSE(edit.insert("c"));
    EXPECT_EQ(edit.text().size(), 5u);
    // A character cut at the end of the text is taken as far as it goes.
    CTextEdit cut(kShiftJis);
    cut.setText("a\x82");
    EXPECT_EQ(cut.boundaries(), (std::vector<size_t>{0, 1, 2}));
}

}  // namespace
}  // namespace vantrel
