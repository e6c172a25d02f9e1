// The backlog in a save slot: record 31, written only when the save asks for
// the backlog. Loading a slot replaces the whole backlog by the saved one
// (a slot whose backlog record is damaged is refused as a whole).
#include "engine/vantrel.h"
#include "file/serializer.h"

namespace vantrel {

namespace {
constexpr uint32_t kBacklogRecord = 31;
}  // namespace

void CVantrel::writeBacklogRecord(IFieldWriter& out) {
    out.writeObject(kBacklogRecord, *m_backlog);
}

std::unique_ptr<CBackLog> CVantrel::readBacklogRecord(CSerializer& in) {
    std::unique_ptr<CBackLog> loaded = makeBacklog();
    in.readObject(kBacklogRecord, *loaded);
    return loaded;
}

}  // namespace vantrel
