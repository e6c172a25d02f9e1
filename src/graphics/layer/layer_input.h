#pragma once

#include <memory>

namespace vantrel {

// What a layer needs of the mouse for hit tests, clicks and drags: the
// cursor in game-screen coordinates and the left button. The engine serves
// it from its input object; the layers read it through the process-wide slot
// below, so the display code does not depend on the engine's input classes.
class ILayerInput {
  public:
    virtual ~ILayerInput() = default;
    virtual int GetMouseX() = 0;
    virtual int GetMouseY() = 0;
    // The left button went down in this frame.
    virtual bool IsLeftPressed() = 0;
    // The left button is down.
    virtual bool IsLeftDown() = 0;
};

using LayerInputPtr = std::shared_ptr<ILayerInput>;

// The input object of the layers that were not given one of their own (null:
// such layers see no cursor and take no hits).
void SetLayerInput(LayerInputPtr input);
const LayerInputPtr& GetLayerInput();

}  // namespace vantrel
