#pragma once

namespace vantrel {

class CGlRenderer;

// The OpenGL context of the window. Surfaces hold it so that their textures
// are deleted while it still exists; `renderer` is null once the renderer is
// gone.
struct CGlContext {
    void* context = nullptr;  // SDL_GLContext
    CGlRenderer* renderer = nullptr;
    ~CGlContext();
};

}  // namespace vantrel
