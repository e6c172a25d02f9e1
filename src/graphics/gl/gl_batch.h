#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/gl/gl_program.h"

namespace vantrel {

// Collects the layer quads of the OpenGL back end and draws them together.
// Quads that go into the same target with the same blend and mask share one
// instanced draw call (a run), with up to kGlImageSlots different images
// bound at once (a run of one image draws with a program that makes no
// choice); all quads of a flush go up in one buffer. A quad joins the run
// before it, or an earlier run when no run after that one has drawn where the
// quad draws (on a grid of kGlBatchCell-pixel cells): so every pixel still
// receives its quads in the order they came, and overlapping layers blend
// exactly as one draw call per layer would, while layers that do not overlap
// are sorted into fewer draw calls. Whatever else touches the GPU (a texture
// upload, a clear, a read-back, presenting) flushes first.
class CGlBatch {
  public:
    // Blend settings of a quad: the plain copy (blending off) or the layer
    // mode's blend (transparent colour blends as normal).
    enum Blend { BLEND_COPY = 0, BLEND_NORMAL, BLEND_ADD, BLEND_MULTIPLY, BLEND_SCREEN };

    // One quad as the batched program reads it (one instance). flags packs:
    // bit 0 bilinear, bits 1-2 mask kind, bits 3-5 layer mode, bit 6 has
    // alpha, bit 7 opaque source, bits 8-11 image slot (set by Add).
    struct CQuad {
        float rect[4];  // left, top, right + 1, bottom + 1 in target pixels
        int32_t origin[2];
        int32_t start[2];
        int32_t stepX[2];
        int32_t stepY[2];
        int32_t area[4];
        float texSize[2];
        int32_t flags;
        int32_t key;  // transparent colour 0xRRGGBB
        float opacity;
    };

    // Where and how a quad draws: its target framebuffer and size, blend and
    // mask texture (0 for none).
    struct CTarget {
        unsigned framebuffer = 0;
        int width = 0, height = 0;
        bool operator==(const CTarget&) const = default;
    };

    CGlBatch() = default;
    ~CGlBatch();
    CGlBatch(const CGlBatch&) = delete;
    CGlBatch& operator=(const CGlBatch&) = delete;

    // Compiles the program and makes the buffers; false with `error` on failure.
    bool Build(std::string& error);
    void Add(const CTarget& target, Blend blend, unsigned image, unsigned mask, CQuad quad);
    // Draws what was collected. The bound framebuffer afterwards is unknown.
    void Flush();
    // Forgets what was collected without drawing it.
    void Discard();
    bool Empty() const { return m_quads.empty(); }
    // Whether a collected quad reads the texture or draws into the framebuffer.
    bool Uses(unsigned texture, unsigned framebuffer) const;
    // How many images one draw call may choose among (1 .. kGlImageSlots).
    // A software rasteriser runs every branch of the choice for every
    // fragment, so there one image per draw call draws faster.
    void SetImageSlots(int slots);
    int ImageSlots() const { return m_slots; }
    // Draw calls issued since construction.
    uint64_t DrawCalls() const { return m_drawCalls; }

  private:
    struct CRun {
        CTarget target;
        Blend blend;
        unsigned mask;
        unsigned images[kGlImageSlots];
        int imageCount;
        int first;  // set by Flush
        int count;
    };
    // Side of a cell of the grid that records the last run drawn there, and
    // how many runs back a quad looks for one to join.
    static constexpr int kCell = 32;
    static constexpr int kLookBack = 16;

    void pointAttributes(int first);
    // Starts the grid anew for a target.
    void resetGrid(const CTarget& target);
    // The image slot of `image` in the run, taking a free one; -1 if full.
    int slotIn(CRun& run, unsigned image) const;

    // The program for runs of one image, and the one choosing among several.
    CGlProgram m_programs[2];
    unsigned m_vertexArray = 0;
    unsigned m_buffer = 0;
    std::vector<CQuad> m_quads;    // in the order they came
    std::vector<int> m_quadRuns;   // the run of each quad
    std::vector<CQuad> m_ordered;  // the quads run by run, as uploaded
    std::vector<CRun> m_runs;
    // Runs before this one belong to another target and are not joined.
    int m_firstOpenRun = 0;
    // The last run drawn in each cell of the current target (-1: none).
    std::vector<int> m_grid;
    int m_gridColumns = 0, m_gridRows = 0;
    uint64_t m_drawCalls = 0;
    int m_slots = kGlImageSlots;
};

// Sets the fixed-function blend for a quad's blend settings.
void SetGlBlend(CGlBatch::Blend blend);

}  // namespace vantrel
