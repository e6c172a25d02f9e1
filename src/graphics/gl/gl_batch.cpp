/*
 * Implements the batch. Build compiles a one-image and a many-image program and sets up a vertex
 * array whose per-instance attributes read CQuad records from one buffer. Add puts each quad into
 * a run: it reuses a recent run with the same blend and mask when the cell grid shows no later run
 * has drawn over the quad's cells, and it stores the quad's image slot in its flags. Flush
 * regroups the quads run by run, uploads them once, and issues one instanced draw per run,
 * rebinding only state that changed, then discards the collection.
 */
#include "graphics/gl/gl_batch.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>

namespace vantrel {

// BLEND_COPY turns blending off, so the fragment's colour and alpha replace the destination
// outright.
void SetGlBlend(CGlBatch::Blend blend) {
    if (blend == CGlBatch::BLEND_COPY) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The destination's fourth byte is kept by every blend.
    switch (blend) {
        case CGlBatch::BLEND_ADD:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        // Multiply scales the destination by the source colour; the shader outputs mix(1, colour,
        // alpha), so a low alpha leaves the destination nearly unchanged.
        case CGlBatch::BLEND_MULTIPLY:
            glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
            break;
        // Screen gives source times (1 - destination) plus destination, and the shader
        // premultiplies the colour by alpha.
        case CGlBatch::BLEND_SCREEN:
            glBlendFuncSeparate(GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_ZERO, GL_ONE);
            break;
        default:
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            break;
    }
}

namespace {

// Attribute locations of the batched program, with each one's place in CQuad.
struct CAttribute {
    unsigned location;
    int size;
    // True for int32 fields, which go through glVertexAttribIPointer so the shader gets exact
    // integers, not values converted to float.
    bool integer;
    size_t offset;
};
// Locations 0-9 match the layout qualifiers of the batched vertex shader, in CQuad's field order.
constexpr CAttribute kAttributes[] = {
    {0, 4, false, offsetof(CGlBatch::CQuad, rect)},
    {1, 2, true, offsetof(CGlBatch::CQuad, origin)},
    {2, 2, true, offsetof(CGlBatch::CQuad, start)},
    {3, 2, true, offsetof(CGlBatch::CQuad, stepX)},
    {4, 2, true, offsetof(CGlBatch::CQuad, stepY)},
    {5, 4, true, offsetof(CGlBatch::CQuad, area)},
    {6, 2, false, offsetof(CGlBatch::CQuad, texSize)},
    {7, 1, true, offsetof(CGlBatch::CQuad, flags)},
    {8, 1, true, offsetof(CGlBatch::CQuad, key)},
    {9, 1, false, offsetof(CGlBatch::CQuad, opacity)},
};

}  // namespace

// Names stay zero until Build creates them, so a batch that was never built deletes nothing.
CGlBatch::~CGlBatch() {
    if (m_buffer) glDeleteBuffers(1, &m_buffer);
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
}

bool CGlBatch::Build(std::string& error) {
    // Program 0 gets one image slot and program 1 gets kGlImageSlots; Flush picks between them by
    // a run's image count.
    if (!m_programs[0].Build(error, 1) || !m_programs[1].Build(error, kGlImageSlots)) return false;
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(1, &m_buffer);
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    for (const CAttribute& a : kAttributes) {
        glEnableVertexAttribArray(a.location);
        // Divisor 1 advances every attribute once per instance, so the four strip vertices of an
        // instance share one quad.
        glVertexAttribDivisor(a.location, 1);
    }
    // Attribute pointers capture the buffer bound at this moment, so this call must follow the
    // bind of m_buffer.
    pointAttributes(0);
    glBindVertexArray(0);
    return true;
}

void CGlBatch::pointAttributes(int first) {
    // Byte offsets into the buffer: with first = 3, instance 0 reads from 3 * sizeof(CQuad). This
    // rebasing lets each run draw only its own quads.
    const size_t base = size_t(first) * sizeof(CQuad);
    for (const CAttribute& a : kAttributes) {
        const void* at = reinterpret_cast<const void*>(base + a.offset);
        if (a.integer) {
            glVertexAttribIPointer(a.location, a.size, GL_INT, sizeof(CQuad), at);
        } else {
            glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(CQuad), at);
        }
    }
}

void CGlBatch::resetGrid(const CTarget& target) {
    // Ceiling division with at least one cell: a width of 100 gives (100 + 31) / 32 = 4 columns,
    // and a width of 0 still gives 1.
    m_gridColumns = std::max(1, (target.width + kCell - 1) / kCell);
    m_gridRows = std::max(1, (target.height + kCell - 1) / kCell);
    m_grid.assign(size_t(m_gridColumns) * size_t(m_gridRows), -1);
}

int CGlBatch::slotIn(CRun& run, unsigned image) const {
    for (int i = 0; i < run.imageCount; ++i)
        if (run.images[i] == image) return i;
    // The limit is m_slots, not the array size, so SetImageSlots(1) keeps every run to a single
    // image.
    if (run.imageCount >= m_slots) return -1;
    run.images[run.imageCount] = image;
    return run.imageCount++;
}

void CGlBatch::Add(const CTarget& target, Blend blend, unsigned image, unsigned mask, CQuad quad) {
    // A first quad or a new target closes all earlier runs to joining and starts an empty grid.
    if (m_runs.empty() || !(m_runs.back().target == target)) {
        m_firstOpenRun = int(m_runs.size());
        resetGrid(target);
    }
    // The cells the quad covers, and the last run drawn in any of them: the
    // quad must be drawn after that run.
    const int x0 = std::clamp(int(quad.rect[0]) / kCell, 0, m_gridColumns - 1);
    const int y0 = std::clamp(int(quad.rect[1]) / kCell, 0, m_gridRows - 1);
    // rect[2] and rect[3] are exclusive, so 1 is subtracted; for left 40 and right + 1 = 100, the
    // quad covers columns 1 through 99 / 32 = 3.
    const int x1 = std::clamp((int(quad.rect[2]) - 1) / kCell, x0, m_gridColumns - 1);
    const int y1 = std::clamp((int(quad.rect[3]) - 1) / kCell, y0, m_gridRows - 1);
    int latest = m_firstOpenRun;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            latest = std::max(latest, m_grid[size_t(y) * m_gridColumns + x]);
    // Runs older than kLookBack are not searched, which bounds the cost of each Add.
    latest = std::max(latest, int(m_runs.size()) - kLookBack);

    int chosen = -1, slot = -1;
    // The search goes newest first, and it may join run `latest` itself, because the quad then
    // follows that run's quads and no later run touches its cells.
    for (int r = int(m_runs.size()) - 1; r >= latest && chosen < 0; --r) {
        CRun& run = m_runs[size_t(r)];
        if (run.blend != blend || run.mask != mask) continue;
        slot = slotIn(run, image);
        if (slot >= 0) chosen = r;
    }
    if (chosen < 0) {
        chosen = int(m_runs.size());
        m_runs.push_back(CRun{target, blend, mask, {image}, 1, 0, 0});
        slot = 0;
    }
    // chosen is at least every value read from these cells, so grid entries never decrease.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m_grid[size_t(y) * m_gridColumns + x] = chosen;
    quad.flags |= slot << 8;
    m_quads.push_back(quad);
    m_quadRuns.push_back(chosen);
    ++m_runs[size_t(chosen)].count;
}

bool CGlBatch::Uses(unsigned texture, unsigned framebuffer) const {
    for (const CRun& run : m_runs) {
        // A zero framebuffer or texture is never looked for, so a run without a mask cannot match
        // texture 0.
        if (framebuffer && run.target.framebuffer == framebuffer) return true;
        if (!texture) continue;
        if (run.mask == texture) return true;
        for (int i = 0; i < run.imageCount; ++i)
            if (run.images[i] == texture) return true;
    }
    return false;
}

void CGlBatch::SetImageSlots(int slots) {
    m_slots = std::clamp(slots, 1, kGlImageSlots);
}

void CGlBatch::Discard() {
    m_quads.clear();
    m_quadRuns.clear();
    m_runs.clear();
}

void CGlBatch::Flush() {
    if (m_quads.empty()) return;
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    // The quads run by run (each run keeps the order its quads came in).
    int first = 0;
    // Prefix sums of the counts: counts 3, 1, 2 give first = 0, 3, 4.
    for (CRun& run : m_runs) {
        run.first = first;
        first += run.count;
    }
    m_ordered.resize(m_quads.size());
    {
        std::vector<int> next(m_runs.size());
        for (size_t r = 0; r < m_runs.size(); ++r) next[r] = m_runs[r].first;
        // Counting sort: each quad takes its run's next place, so quads keep their arrival order
        // within a run.
        for (size_t i = 0; i < m_quads.size(); ++i)
            m_ordered[size_t(next[size_t(m_quadRuns[i])]++)] = m_quads[i];
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_ordered.size() * sizeof(CQuad)), m_ordered.data(),
                 GL_STREAM_DRAW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // What is bound, so that each run changes only what differs from the one
    // before; nothing is known at the start.
    CTarget boundTarget{~0u, -1, -1};
    const CGlProgram* boundProgram = nullptr;
    // uTarget is state kept by each program, so it is tracked per program, apart from the
    // framebuffer binding.
    CTarget programTarget[2];  // the target size each program was last given
    int boundBlend = -1;
    unsigned boundMask = ~0u;
    unsigned boundImages[kGlImageSlots];
    for (unsigned& b : boundImages) b = ~0u;

    for (const CRun& run : m_runs) {
        // One image needs no slot choice, so such runs use program 0.
        const int form = run.imageCount == 1 ? 0 : 1;
        const CGlProgram& program = m_programs[form];
        if (&program != boundProgram) {
            glUseProgram(program.program);
            boundProgram = &program;
        }
        if (!(run.target == boundTarget)) {
            glBindFramebuffer(GL_FRAMEBUFFER, run.target.framebuffer);
            glViewport(0, 0, run.target.width, run.target.height);
            boundTarget = run.target;
        }
        if (!(programTarget[form] == run.target)) {
            glUniform2f(program.uTarget, float(run.target.width), float(run.target.height));
            programTarget[form] = run.target;
        }
        if (run.blend != boundBlend) {
            SetGlBlend(run.blend);
            boundBlend = run.blend;
        }
        if (run.mask != boundMask) {
            glActiveTexture(GL_TEXTURE0 + kGlMaskUnit);
            glBindTexture(GL_TEXTURE_2D, run.mask);
            boundMask = run.mask;
        }
        // Slot i is texture unit i, matching the uImages units Build set; units past imageCount
        // keep what they held.
        for (int i = 0; i < run.imageCount; ++i) {
            if (run.images[i] == boundImages[i]) continue;
            glActiveTexture(GL_TEXTURE0 + unsigned(i));
            glBindTexture(GL_TEXTURE_2D, run.images[i]);
            boundImages[i] = run.images[i];
        }
        pointAttributes(run.first);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, run.count);
        ++m_drawCalls;
    }
    // The framebuffer stays as the last run left it.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    Discard();
}

}  // namespace vantrel
