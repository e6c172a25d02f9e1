#pragma once

#include <string>

namespace vantrel {

// Texture units of the batched program: images on 0 .. kGlImageSlots - 1,
// the mask on kGlMaskUnit.
inline constexpr int kGlImageSlots = 8;
inline constexpr int kGlMaskUnit = kGlImageSlots;

// A shader program of the OpenGL back end. The single form draws one layer
// per draw call from uniforms, with an empty vertex array (the quad's corners
// come from the vertex index). The batched form reads each layer's quad from
// per-instance attributes (see CGlBatch) and picks its image among up to
// kGlImageSlots texture units; both share the fragment computation, so they
// put the same pixels down.
class CGlProgram {
  public:
    CGlProgram() = default;
    ~CGlProgram();
    CGlProgram(const CGlProgram&) = delete;
    CGlProgram& operator=(const CGlProgram&) = delete;

    // Compiles and links the single form, or with `batchedSlots` > 0 the
    // batched form choosing among that many images (at most kGlImageSlots);
    // false with `error` filled on failure.
    bool Build(std::string& error, int batchedSlots = 0);
    void Use() const;

    unsigned program = 0;
    unsigned vertexArray = 0;  // single form only
    // Uniform locations (the batched form has uTarget only).
    int uTarget = -1, uRect = -1, uImage = -1, uMask = -1, uStart = -1, uStepX = -1, uStepY = -1,
        uArea = -1, uTexSize = -1, uBilinear = -1, uMaskMode = -1, uMode = -1, uHasAlpha = -1,
        uOpaque = -1, uOpacity = -1, uKey = -1, uOrigin = -1;
};

}  // namespace vantrel
