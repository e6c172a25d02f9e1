// The backlog in a save slot: record 31, written only when the save asks for
// the backlog. Loading a slot replaces the whole backlog by the saved one.
#include "engine/vantrel.h"
#include "file/serializer.h"

namespace vantrel {

namespace {
constexpr uint32_t kBacklogRecord = 31;
}  // namespace

void CVantrel::writeBacklogRecord(CSerializer& out) {
    out.writeObject(kBacklogRecord, *m_backlog);
}

void CVantrel::readBacklogRecord(CSerializer& in) {
    std::unique_ptr<CBackLog> loaded = makeBacklog();
    in.readObject(kBacklogRecord, *loaded);
    m_backlog = std::move(loaded);
}

}  // namespace vantrel
