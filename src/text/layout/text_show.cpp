// Display tweens of the page: showing new characters, ending a page with
// fading lines, and the numbering that staggers the characters.
#include <algorithm>
#include <limits>

#include "graphics/scene_generation.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"
#include "text/layout/text_renderer.h"

namespace vantrel {

namespace {

// Maps a tween param code to the matching getter. Any code other than left, top, alpha or the two
// scales reads rotation, so callers must range-check the code first.
int readParam(const CDisplayObject& target, int param) {
    switch (param) {
        case CTweenInfo::PARAM_LEFT:
            return target.GetLeft();
        case CTweenInfo::PARAM_TOP:
            return target.GetTop();
        case CTweenInfo::PARAM_ALPHA:
            return target.GetAlpha();
        case CTweenInfo::PARAM_XSCALE:
            return target.GetXScale();
        case CTweenInfo::PARAM_YSCALE:
            return target.GetYScale();
        default:
            return target.GetRotate();
    }
}

// The setter side of readParam, with the same fall-through to rotation.
void writeParam(CDisplayObject& target, int param, int value) {
    switch (param) {
        case CTweenInfo::PARAM_LEFT:
            target.SetLeft(value);
            break;
        case CTweenInfo::PARAM_TOP:
            target.SetTop(value);
            break;
        case CTweenInfo::PARAM_ALPHA:
            target.SetAlpha(value);
            break;
        case CTweenInfo::PARAM_XSCALE:
            target.SetXScale(value);
            break;
        case CTweenInfo::PARAM_YSCALE:
            target.SetYScale(value);
            break;
        default:
            target.SetRotate(value);
            break;
    }
}

// Keeps current + diff inside int range instead of letting it wrap. For example, INT_MAX plus 10
// stays INT_MAX.
int clampToInt(long long value) {
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

// One display tween of `info` on `target` after `delay` ms; 0 for an
// unknown param. Hiding tweens run from the shown value to shown + diff;
// the others jump to shown + diff and run back.
int startTween(const std::shared_ptr<CDisplayObject>& target, const CTweenInfo& info,
               TweenTime delay) {
    // A param outside LEFT..ROTATE starts nothing and returns 0, which applyTweens does not
    // record.
    if (info.param < CTweenInfo::PARAM_LEFT || info.param > CTweenInfo::PARAM_ROTATE) return 0;
    const int param = info.param;
    const int current = readParam(*target, param);
    const int moved = clampToInt((long long)current + info.diff);
    // The setter holds only a weak reference. A tween that outlives its character, for example
    // after clear() drops the lines, then writes nothing.
    std::weak_ptr<CDisplayObject> weak = target;
    auto setter = [weak, param](int value) {
        if (auto object = weak.lock()) writeParam(*object, param, value);
    };
    int from = current, to = moved;
    // A showing tween sets the offset value at once, so the character waits at it during the
    // delay. For example, alpha 255 with diff -255 is set to 0 now and runs back to 255.
    if (!info.hiding) {
        writeParam(*target, param, moved);
        from = moved;
        to = current;
    }
    auto tween = std::make_unique<TTween<int>>(std::move(setter), from, to, info.msec, info.ease);
    tween->SetDelay(delay).SetYoyo(info.turn);
    return RegisterTween(std::move(tween));
}

}  // namespace

// Numbers restart at 0 with the first block whose first index is at least `start`, so delays count
// from the first new character.
void CTextRenderer::numberCharacters(int start, std::vector<int>& charNumbers,
                                     std::vector<double>& rubyNumbers,
                                     std::vector<int>& blockNumbers) const {
    charNumbers.clear();
    rubyNumbers.clear();
    blockNumbers.clear();
    int next = 0;
    for (const LinePtr& line : m_lines) {
        for (const BlockPtr& block : line->m_blocks) {
            if (block->m_firstIndex < start) continue;
            const int first = next;
            blockNumbers.push_back(first);
            for (size_t i = 0; i < block->m_base.size(); ++i) charNumbers.push_back(next++);
            if (block->m_ruby.empty()) continue;
            // Spreads ruby over the base. For example, base numbers 4 and 5 with three ruby
            // characters give a step of 2/3, so the ruby numbers are 4, 4.667 and 5.333.
            const double step = double(block->m_base.size()) / double(block->m_ruby.size());
            for (size_t i = 0; i < block->m_ruby.size(); ++i)
                rubyNumbers.push_back(double(first) + double(i) * step);
        }
    }
}

void CTextRenderer::applyTweens(const TweenList& tweens, int start, std::vector<int>& handles) {
    std::vector<int> chars, blocks;
    std::vector<double> ruby;
    numberCharacters(start, chars, ruby, blocks);
    // Each tween record gets its own copy of the numbers, so with random delays every record
    // shuffles independently.
    for (const CTweenInfo& info : tweens) {
        std::vector<int> charOrder = chars, blockOrder = blocks;
        std::vector<double> rubyOrder = ruby;
        // Shuffling only permutes the numbers. Delays stay delay × 0..n-1, but in random order.
        if (info.randomdelay) {
            std::shuffle(charOrder.begin(), charOrder.end(), m_random);
            std::shuffle(rubyOrder.begin(), rubyOrder.end(), m_random);
            std::shuffle(blockOrder.begin(), blockOrder.end(), m_random);
        }
        size_t nextChar = 0, nextRuby = 0, nextBlock = 0;
        const auto keep = [&](int handle, auto& owner) {
            if (handle == 0) return;
            handles.push_back(handle);
            owner.addTween(handle);
        };
        for (const LinePtr& line : m_lines) {
            for (const BlockPtr& block : line->m_blocks) {
                if (block->m_firstIndex < start) continue;
                // In whole-block mode, one tween moves the block and its characters are left
                // alone. With a delay of 30 ms, a block whose first character is numbered 4 starts
                // at 120 ms.
                if (info.entire) {
                    const TweenTime delay = TweenTime(info.delay) * blockOrder[nextBlock++];
                    keep(startTween(block, info, delay), *block);
                    continue;
                }
                // Characters without a glyph still use up a number, so the characters after them
                // keep their place in the stagger.
                for (const CharPtr& c : block->m_base) {
                    const int number = charOrder[nextChar++];
                    if (c->hasGlyph())
                        keep(startTween(c, info, TweenTime(info.delay) * number), *c);
                }
                for (const CharPtr& c : block->m_ruby) {
                    const double number = rubyOrder[nextRuby++];
                    keep(startTween(c, info, TweenTime(number * double(info.delay))), *c);
                }
            }
        }
    }
}

// Lays out first so startTween reads the final positions. With keep false, m_displayed drops to 0
// and every block on the page is tweened again.
void CTextRenderer::showNew(const TweenList& tweens, bool keep) {
    if (!m_laidOut) layout();
    if (!keep) m_displayed = 0;
    // Drops finished handles so the list does not grow across calls.
    std::erase_if(m_showTweens, [](int h) { return !IsDisplayTweenActive(h); });
    applyTweens(tweens, m_displayed, m_showTweens);
    // The next showNew starts after everything added so far.
    m_displayed = m_added;
}

void CTextRenderer::finishShow() {
    // Finishing a tween runs its setter only; nothing here can add to the set.
    const std::vector<int> handles = std::move(m_showTweens);
    m_showTweens.clear();
    for (int handle : handles) FinishTween(handle);
}

void CTextRenderer::finishShowAndRelayout() {
    finishShow();
    // Makes the next draw or event pass run layout again.
    m_laidOut = false;
    MarkSceneChanged();
}

// An empty handle list counts as finished.
bool CTextRenderer::isShowFinished() const {
    return std::none_of(m_showTweens.begin(), m_showTweens.end(), IsDisplayTweenActive);
}

bool CTextRenderer::isHideFinished() const {
    return std::none_of(m_hideTweens.begin(), m_hideTweens.end(), IsDisplayTweenActive);
}

void CTextRenderer::clear(const TweenList& tweens) {
    if (m_added == 0 && m_openLine == 0) return;
    // Shown characters reach their final values before any hide tween reads them as its start.
    finishShow();
    // Only one page fades at a time: the previous fading page jumps to its end and is dropped.
    for (int handle : m_hideTweens) FinishTween(handle);
    m_fadingLines.clear();
    m_hideTweens.clear();
    if (!tweens.empty()) {
        // Hide tweens read positioned values, so the page must be laid out first.
        if (!m_laidOut) layout();
        applyTweens(tweens, 0, m_hideTweens);
        m_fadingLines = std::move(m_lines);
    }
    // Clears m_lines in both branches, including after the move into m_fadingLines.
    m_lines.clear();
    m_laidOut = false;
    MarkSceneChanged();
    m_wrapOpened = false;
    m_openLine = 0;
    m_summedHeight = 0;
    m_added = 0;
    m_displayed = 0;
    m_lines.push_back(createLine());
    // An indentation still open carries over: the new page's first line starts with an indent
    // block as wide as the innermost one.
    if (!m_indentWidths.empty()) addIndentBlock(m_indentWidths.back());
}

void CTextRenderer::clear() {
    clear(TweenList());
}

}  // namespace vantrel
