// Tags of scenario text: printing and page breaks with the overflow
// sequence, the font stack, ruby groups and the display tweens of the
// current message layer. Each tag that changes the page records itself in
// the page record (unless replaying), from which a loaded game rebuilds the
// page and the backlog its pages.
#include "debug/log.h"
#include "engine/vantrel.h"
#include "text/layout/linkable_text_renderer.h"
#include "text/message/font_parameters.h"

namespace vantrel {

namespace {
// The first three formats take the scenario file and line, two of them also the text involved; the
// last three have no arguments and are passed through textTagMessage.
const char* const kUnitTooWide =
    "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
const char* const kOverflow = "%s(%d): メッセージレイヤーがあふれました。(%s)";
const char* const kTextWithoutMessageLayer =
    "%s(%d): テキストを表示するメッセージレイヤーがないため、テキストは表示されません。";
const char* const kFontPairMissing = "対になるfontタグが見つかりません。";
const char* const kDoubleRuby = "rubyタグは二重にできません。";
const char* const kRubyPairMissing = "対になるrubyタグが見つかりません。";

// Nothing is on the page: a unit that does not fit now never will.
bool pageIsEmpty(const CTextRenderer& text) {
    return text.getLineIndex() == 0 && text.getBlockCount() == 0;
}
}  // namespace

// Prefixes the message with the scenario file, the block's line and its flattened text, so each
// message needs no format arguments of its own.
void CVantrel::textTagMessage(int level, const CScriptBlock& block, const char* message) const {
    log(level, "%s(%d): [%s] %s", logText(m_caret.file).c_str(), block.line(),
        logText(block.flatText()).c_str(), message);
}

// The block goes into the current message layer's page record in the save data; callers skip this
// while replaying, so a rebuilt page does not record its blocks again.
void CVantrel::recordPageBlock(const CScriptBlock& block) {
    m_saveData.appendMessageLayerBlock(m_currentMessageLayer, block);
}

// Logs the overflow, sets s.overflowed to 1 and requeues the remainder as `next`; `rest` is used
// only for the log line.
void CVantrel::queueOverflow(const CScriptBlock& block, std::string_view rest, CScriptBlock next) {
    log(2, kOverflow, logText(m_caret.file).c_str(), block.line(), logText(rest).c_str());
    m_variables.setNumber("s.overflowed", 1);
    // Ahead of everything else still queued, in this order.
    m_caret.pending.push_front(std::move(next));
    // Each push_front goes before the last, so after these three calls the queue starts with "@",
    // then "rp", then next.
    m_caret.pending.emplace_front("rp", block.line());
    m_caret.pending.emplace_front("@", block.line());
}

// The live renderer's property wins; without a current layer it falls back to the top of the
// layer's font stack, or to the default font when that stack is empty.
CProperty CVantrel::currentProperty() {
    if (CLinkableTextRenderer* text = currentText()) return text->getProperty();
    const FontStack& stack = m_messages.fontStack(m_currentMessageLayer);
    return stack.empty() ? m_messages.defaultFont().get() : stack.back().get();
}

// Does nothing without a current message layer; callers keep the font stack themselves.
void CVantrel::setCurrentProperty(const CProperty& property) {
    if (CLinkableTextRenderer* text = currentText()) text->setProperty(property);
}

// While a ruby group is open, text is only added to its base and is drawn when endruby comes.
void CVantrel::tagPrint(CScriptBlock& block, bool replay) {
    CMessageLayerState::CRuby& ruby = m_messages.ruby();
    if (ruby.active) {
        ruby.base += block.get("data");
        if (!replay) recordPageBlock(block);
        return;
    }
    CLinkableTextRenderer* text = currentText();
    if (!text) {
        log(3, kTextWithoutMessageLayer, logText(m_caret.file).c_str(), block.line());
        return;
    }
    const std::string data(block.get("data"));
    size_t position = 0;
    // addText leaves position where it stopped: -1 means a unit cannot fit in a line and is
    // dropped, -2 means the area filled up, and any other result counts as done.
    const int result = text->addText(data, position);
    if (result == -2 && pageIsEmpty(*text)) {
        // Taller than the whole area: a new page would overflow again.
        log(2, kUnitTooWide, logText(m_caret.file).c_str(), block.line(),
            logText(std::string_view(data).substr(position)).c_str());
        return;
    }
    if (result == -1) {
        log(2, kUnitTooWide, logText(m_caret.file).c_str(), block.line(),
            logText(std::string_view(data).substr(position)).c_str());
        return;
    }
    if (result == -2) {
        // Example: data "abcdef" stopping at position 4 queues a print of "ef" after the page
        // break and records "abcd" as the part shown on this page.
        const std::string rest = data.substr(position);
        queueOverflow(block, rest, CScriptBlock("print", "data", rest, block.line()));
        // Nothing is recorded when no character fit; the requeued print carries the whole text.
        if (!replay && position > 0) {
            CScriptBlock shown = block;
            shown.set("data", std::string_view(data).substr(0, position));
            recordPageBlock(shown);
        }
        return;
    }
    if (!replay) recordPageBlock(block);
}

void CVantrel::tagRt(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText()) text->newLine();
    if (!replay) recordPageBlock(block);
}

// Clears the page with the layer's out tweens, files the finished page in the backlog, then starts
// a new page record with the current font stack.
void CVantrel::tagRp(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText()) {
        // While skipping the page goes at once.
        if (isSkipping())
            text->clear();
        else
            text->clear(m_messages.findTweens(kTweenOut, m_currentMessageLayer));
    }
    if (replay) return;
    recordBacklogPage(block);
    m_saveData.startNextPage(m_currentMessageLayer, m_messages.fontStack(m_currentMessageLayer));
    // A ruby group still open goes on on the new page: its record starts
    // with the group's opening, so that the page can be rebuilt on its own.
    const CMessageLayerState::CRuby& ruby = m_messages.ruby();
    if (ruby.active) {
        recordPageBlock(CScriptBlock("ruby", "text", ruby.text, block.line()));
        if (!ruby.base.empty())
            recordPageBlock(CScriptBlock("print", "data", ruby.base, block.line()));
    }
}

void CVantrel::tagFont(CScriptBlock& block, bool replay) {
    CProperty property = currentProperty();
    applyFontParameters(block, property);
    setCurrentProperty(property);
    FontStack& stack = m_messages.fontStack(m_currentMessageLayer);
    // stack=0 replaces the top entry instead of pushing, so a later endfont does not undo it; an
    // empty stack always gets a push.
    if (stack.empty() || block.get("stack") != "0")
        stack.emplace_back(property);
    else
        stack.back().set(property);
    if (!replay) recordPageBlock(block);
}

void CVantrel::tagEndFont(CScriptBlock& block, bool replay) {
    FontStack& stack = m_messages.fontStack(m_currentMessageLayer);
    // The bottom entry is never popped: with one entry left there is no matching font tag, and the
    // current property stays.
    if (stack.size() > 1) {
        stack.pop_back();
        setCurrentProperty(stack.back().get());
    } else {
        textTagMessage(3, block, kFontPairMissing);
    }
    if (!replay) recordPageBlock(block);
}

// Only the default font changes; the stack and the current property keep their values until
// fontinit, or chgmsg to a layer with no font stack.
void CVantrel::tagFontDefault(CScriptBlock& block, bool) {
    applyFontParameters(block, m_messages.defaultFont().get());
}

// Resets the layer's stack to a single default entry, so a later endfont has nothing to pop.
void CVantrel::tagFontInit(CScriptBlock& block, bool replay) {
    const CFontProperty& initial = m_messages.defaultFont();
    setCurrentProperty(initial.get());
    FontStack& stack = m_messages.fontStack(m_currentMessageLayer);
    stack.assign(1, initial);
    if (!replay) recordPageBlock(block);
}

void CVantrel::tagRuby(CScriptBlock& block, bool replay) {
    CMessageLayerState::CRuby& ruby = m_messages.ruby();
    // A nested ruby is reported but still recorded, and the open group keeps its text and base.
    if (ruby.active) {
        textTagMessage(1, block, kDoubleRuby);
    } else {
        ruby.active = true;
        ruby.base.clear();
        ruby.text = std::string(block.get("text"));
    }
    if (!replay) recordPageBlock(block);
}

void CVantrel::tagEndRuby(CScriptBlock& block, bool replay) {
    CMessageLayerState::CRuby& ruby = m_messages.ruby();
    if (!ruby.active) {
        textTagMessage(1, block, kRubyPairMissing);
        return;
    }
    CLinkableTextRenderer* text = currentText();
    // Base and ruby text are drawn as one block; without a renderer the result 0 counts as success
    // and the group simply closes.
    const int result = text ? text->addBlock(ruby.base, ruby.text) : 0;
    // A group that fits no line, or overflows an empty page, is dropped, and resetting the state
    // lets later print tags draw normally.
    if (result == -1 || (result == -2 && pageIsEmpty(*text))) {
        log(2, kUnitTooWide, logText(m_caret.file).c_str(), block.line(),
            logText(ruby.base).c_str());
        ruby = CMessageLayerState::CRuby();
        return;
    }
    // This endruby itself is requeued: with ruby still active, tagRp records the opening and the
    // base on the new page, and the requeued endruby then draws them there.
    if (result == -2) {
        // The group stays open and is given again on the next page.
        queueOverflow(block, ruby.base, block);
        return;
    }
    ruby = CMessageLayerState::CRuby();
    if (!replay) recordPageBlock(block);
}

// scein and sceout differ only in the list passed to showNew, kTweenShow or kTweenHide, after the
// showing in progress is finished.
void CVantrel::tagSceIn(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText()) {
        text->finishShowAndRelayout();
        text->showNew(m_messages.findTweens(kTweenShow, m_currentMessageLayer), false);
    }
    if (!replay) recordPageBlock(block);
}

void CVantrel::tagSceOut(CScriptBlock& block, bool replay) {
    if (CLinkableTextRenderer* text = currentText()) {
        text->finishShowAndRelayout();
        text->showNew(m_messages.findTweens(kTweenHide, m_currentMessageLayer), false);
    }
    if (!replay) recordPageBlock(block);
}

// Mode init empties the chosen list and add appends an entry built from this block; other modes
// and unknown types change nothing, and the tag is not recorded on the page.
void CVantrel::tagSceTween(CScriptBlock& block, bool) {
    const int type = tweenListType(block.get("type"));
    if (type < 0) return;
    // The page turns of the backlog keep their lists in the backlog.
    const int backlogKind = CBackLog::tweenKind(type);
    TweenInfoList& list = backlogKind >= 0 ? m_backlog->tweens(backlogKind)
                                           : m_messages.tweens(type, m_currentMessageLayer);
    const std::string_view mode = block.get("mode");
    if (mode == "init")
        list.clear();
    else if (mode == "add")
        list.push_back(tweenInfoFromBlock(block, type));
}

}  // namespace vantrel
