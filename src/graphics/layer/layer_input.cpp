/*
 * Keeps the shared layer input in a function-local static, empty until SetLayerInput stores one or
 * replaces it.
 */
#include "graphics/layer/layer_input.h"

namespace vantrel {

namespace {
LayerInputPtr& slot() {
    static LayerInputPtr input;
    return input;
}
}  // namespace

void SetLayerInput(LayerInputPtr input) {
    slot() = std::move(input);
}

const LayerInputPtr& GetLayerInput() {
    return slot();
}

}  // namespace vantrel
