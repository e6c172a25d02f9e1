#pragma once

#include <string>

#include "graphics/surface.h"

namespace vantrel {

// The named-image cache as the layer tree sees it: images are acquired by
// name and given back when the last node showing them goes away.
class ISurfaceManager {
  public:
    virtual ~ISurfaceManager() = default;
    // The image `name`, shared with its other users; empty when it does not load.
    virtual SurfacePtr Acquire(const std::string& name) = 0;
    // One user less. Surfaces the manager does not hold are ignored.
    virtual void Release(const SurfacePtr& surface) = 0;
};

}  // namespace vantrel
