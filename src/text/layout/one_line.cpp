// The pieces of a laid-out page: characters, blocks and lines. Each draws
// and passes the event pass to what it holds, in text order, then to an
// attached click-wait glyph.
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"
#include "text/layout/text_renderer.h"

namespace vantrel {

using COneLine = CTextRenderer::COneLine;
using COneBlock = CTextRenderer::COneBlock;
using COneChar = CTextRenderer::COneChar;

bool IsDisplayTweenActive(int handle) {
    ITween* tween = FindTween(handle);
    if (!tween) return false;
    if (auto* single = dynamic_cast<TTween<int>*>(tween)) return !single->IsFinished();
    return true;
}

namespace {
// Drops the handles of tweens that have ended; true when one still runs.
bool pruneTweens(std::vector<int>& handles) {
    std::erase_if(handles, [](int h) { return !IsDisplayTweenActive(h); });
    return !handles.empty();
}
}  // namespace

// ---------------------------------------------------------------- COneChar

bool COneChar::isTweening() {
    return !m_tweens.empty() && pruneTweens(m_tweens);
}

void COneChar::place(int x, int y) {
    m_ownX = x;
    m_ownY = y;
    reapply();
}

void COneChar::reapply() {
    // A character under a display tween keeps the tween's value; putting
    // its own value back would show it for one frame before the tween
    // writes again.
    if (isTweening()) return;
    SetLeft(m_ownX);
    SetTop(m_ownY);
    SetAlpha(m_ownAlpha);
    SetXScale(m_ownXScale);
    SetYScale(m_ownYScale);
    SetRotate(m_ownRotate);
}

std::shared_ptr<COneChar> COneChar::cloneChar() const {
    auto copy = std::make_shared<COneChar>(*this);
    copy->m_tweens.clear();
    if (m_display) copy->m_display = std::dynamic_pointer_cast<ILayer>(m_display->Clone(true));
    return copy;
}

void COneChar::ProcessEvents(const CMatrix2D& matrix, float opacity, int) {
    if (m_display) m_display->ProcessEvents(matrix, opacity);
}

void COneChar::Draw(const CMatrix2D& matrix, float opacity, int) {
    if (m_display) m_display->ProcessDraw(matrix, opacity);
}

// --------------------------------------------------------------- COneBlock

bool COneBlock::isTweening() {
    return !m_tweens.empty() && pruneTweens(m_tweens);
}

void COneBlock::ProcessEvents(const CMatrix2D& matrix, float opacity, int) {
    for (const CharPtr& c : m_base) c->ProcessEvents(matrix, opacity);
    for (const CharPtr& c : m_ruby) c->ProcessEvents(matrix, opacity);
    if (m_attached) m_attached->ProcessEvents(matrix, opacity);
}

void COneBlock::Draw(const CMatrix2D& matrix, float opacity, int) {
    for (const CharPtr& c : m_base) c->ProcessDraw(matrix, opacity);
    for (const CharPtr& c : m_ruby) c->ProcessDraw(matrix, opacity);
    if (m_attached) m_attached->ProcessDraw(matrix, opacity);
}

// ---------------------------------------------------------------- COneLine

void COneLine::ProcessEvents(const CMatrix2D& matrix, float opacity, int) {
    for (const BlockPtr& b : m_blocks) b->ProcessEvents(matrix, opacity);
    if (m_attached) m_attached->ProcessEvents(matrix, opacity);
}

void COneLine::Draw(const CMatrix2D& matrix, float opacity, int) {
    for (const BlockPtr& b : m_blocks) b->ProcessDraw(matrix, opacity);
    if (m_attached) m_attached->ProcessDraw(matrix, opacity);
}

}  // namespace vantrel
