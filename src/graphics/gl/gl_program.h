#pragma once

#include <string>

namespace vantrel {

// The one shader program of the OpenGL back end and the empty vertex array it
// draws with (the quad's corners come from the vertex index).
class CGlProgram {
  public:
    CGlProgram() = default;
    ~CGlProgram();
    CGlProgram(const CGlProgram&) = delete;
    CGlProgram& operator=(const CGlProgram&) = delete;

    // Compiles and links; false with `error` filled on failure.
    bool Build(std::string& error);
    void Use() const;

    unsigned program = 0;
    unsigned vertexArray = 0;
    // Uniform locations.
    int uTarget = -1, uRect = -1, uImage = -1, uMask = -1, uStart = -1, uStepX = -1, uStepY = -1,
        uArea = -1, uTexSize = -1, uBilinear = -1, uMaskMode = -1, uMode = -1, uHasAlpha = -1,
        uOpaque = -1, uOpacity = -1, uKey = -1, uOrigin = -1;
};

}  // namespace vantrel
