// Record 31 of a save slot without the backlog: there is no backlog to write,
// and one in a slot is passed over.
#include "engine/vantrel.h"

namespace vantrel {

void CVantrel::writeBacklogRecord(IFieldWriter&) {}

void CVantrel::readBacklogRecord(CSerializer&) {}

}  // namespace vantrel
