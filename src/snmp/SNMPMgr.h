#pragma once

#include "snmp/SNMPEntity.h"

namespace snmp {

// The manager: an entity in the manager role with the walk, a loop of GetNext requests that
// collects a whole subtree into the binding list.
class SNMPMgr : public SNMPEntity
{
public:
    SNMPMgr();

    int Walk(const char *startOid);

    bool StoreWalkObjects() const { return m_storeWalkObjects; }
    void SetStoreWalkObjects(bool on) { m_storeWalkObjects = on; }
    int WalkLimit() const { return m_walkLimit; }
    // 0 = no limit; above 1024 reads 1024.
    void SetWalkLimit(int limit);
    bool WalkInsideRange() const { return m_walkInsideRange; }
    void SetWalkInsideRange(bool on) { m_walkInsideRange = on; }
    const char *WalkStartOid() const { return m_walkStartOid.Text(); }
    void SetWalkStartOid(const char *oid) { m_walkStartOid.Assign(oid); }

    int HandleConfig(const char *name, const char *value, InlineBuffer &answer) override;

    // The manager knows the passwords of its own User only: any other user of a received
    // message gets an empty password, so its authenticated messages fail.
    bool UserPassword(
        const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm) override;

private:
    bool m_storeWalkObjects = true;
    int m_walkLimit = 0;
    bool m_walkInsideRange = false;
    InlineBuffer m_walkStartOid;
};

} // namespace snmp
