#include "graphics/tween/tween.h"

namespace vantrel {

template class TTween<int>;

}  // namespace vantrel
