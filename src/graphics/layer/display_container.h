#pragma once

#include <cstddef>

namespace vantrel {

// A display object that holds child nodes (a container of the layer tree).
// The stage asks its root through this whether anything is there to draw.
class IDisplayContainer {
  public:
    virtual ~IDisplayContainer() = default;
    // Children shown now (on the fore page).
    virtual size_t GetChildCount() const = 0;
};

}  // namespace vantrel
