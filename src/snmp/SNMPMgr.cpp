/*
 * Adds the manager role and the walk to SNMPEntity. The constructor sets defaults through the
 * setters. Walk sends GetNext requests through DoAction, using entry 0 of the binding list as its
 * cursor; it collects results in a vector and writes them back into the list at the end.
 * HandleConfig serves two walk settings before passing other names to the base, and UserPassword
 * gives passwords for the own User only.
 */
#include "snmp/SNMPMgr.h"

#include "snmp/TextHelpers.h"

#include <cstring>
#include <vector>

namespace snmp {

SNMPMgr::SNMPMgr()
{
    SetRole(RoleManager);
    SetCommunity("vorbel");
    SetLocalEngineId(nullptr, 0);
    SetLocalPort(0);
    SetRemoteEngineBoots(0);
    SetRemoteEngineId(nullptr, 0);
    SetRemoteEngineTime(0);
    SetRemoteHost("");
    SetRemotePort(161);
    SetSNMPVersion(2);
    SetTimeout(60);
}

void SNMPMgr::SetWalkLimit(int limit)
{
    // The limit is clamped to 0 through Capacity: -5 is stored as 0 and 2000 as 1024.
    m_walkLimit = limit > VarBindList::Capacity ? VarBindList::Capacity : limit < 0 ? 0 : limit;
}

namespace {

struct WalkResult
{
    InlineBuffer oid;
    int type = 0;
    InlineBuffer value;
};

// An OID is in the subtree if it equals `start` or begins with `start` plus a dot. With start
// "1.3.6.1.2.1", the OID "1.3.6.1.2.10" is outside it.
bool InSubtree(const char *oid, const char *start, const InlineBuffer &prefix)
{
    return std::strcmp(oid, start) == 0 || std::strncmp(oid, prefix.Text(), prefix.Length()) == 0;
}

} // namespace

// The subtree test always uses startOid, and a null startOid becomes "". A set WalkStartOid only
// moves the first cursor and keeps the entries already in the list.
int SNMPMgr::Walk(const char *startOid)
{
    ClearError();
    if (TimeoutMillis() == 0)
        return SetError(
            ErrTimeoutNotPositive, "Timeout must be positive for the requested operation.");
    const char *start = startOid ? startOid : "";
    InlineBuffer prefix;
    prefix.Assign(start);
    prefix.Append(".");

    VarBindList &list = List();
    std::vector<WalkResult> results;
    // A continued walk appends to what the list holds.
    if (!m_walkStartOid.IsEmpty()) {
        for (int i = 0; i < list.Count(); ++i) {
            const VarBindList::Entry *entry = list.Find(i);
            results.push_back({ entry->oid, entry->type, entry->value });
        }
    }

    int rc = SetObjCount(1);
    if (rc)
        return rc;
    list.At(0)->type = ber::ObjectId;
    list.At(0)->oid.Assign(m_walkStartOid.IsEmpty() ? start : m_walkStartOid.Text());
    list.At(0)->value.Clear();

    InlineBuffer previous;
    for (int count = 0;; ++count) {
        // A reply without bindings leaves nothing to go on from.
        if (list.Count() < 1 || !InSubtree(list.At(0)->oid.Text(), start, prefix))
            break;
        if (m_walkLimit >= 1 && count >= m_walkLimit)
            break;
        previous = list.At(0)->oid;
        // Trimming the list to one entry makes each GetNext ask for the cursor OID alone.
        list.SetCount(1);
        rc = DoAction(ActionGetNext);
        if (rc)
            break;
        if (list.Count() < 1)
            break;
        const VarBindList::Entry *returned = list.At(0);
        // CompareOids below 1 means the answer is not after the OID asked for.
        if (m_walkInsideRange && CompareOids(returned->oid.Text(), previous.Text()) < 1) {
            FireError(ErrOutOfRange, "Returned OID was out of range.");
            break;
        }
        // An agent that answers with the OID it was asked for would be asked again forever.
        if (std::strcmp(returned->oid.Text(), previous.Text()) == 0)
            break;
        // A positive error status or endOfMibView ends the walk without storing that binding.
        if (ErrorStatus() > 0 || returned->type == ber::EndOfMibView)
            break;
        if (m_storeWalkObjects
            && std::strncmp(returned->oid.Text(), prefix.Text(), prefix.Length()) == 0) {
            // The table holds 1024 entries, also when a continued walk started with some.
            if (results.size() < std::size_t(VarBindList::Capacity))
                results.push_back({ returned->oid, returned->type, returned->value });
            else
                FireError(ErrWalkOverflow, "Walk object index exceeds table capacity - ignored.");
        }
    }

    // Only a failed DoAction leaves rc non-zero; every other stop returns 0. The error text is
    // saved, and set again after the list is rewritten.
    const int stopCode = rc;
    const std::string keptText = LastError();
    // The list ends up holding exactly the collected results, with a count of 0 if nothing was
    // stored.
    list.SetCount(static_cast<int>(results.size()));
    for (std::size_t i = 0; i < results.size(); ++i) {
        VarBindList::Entry *entry = list.At(static_cast<int>(i));
        entry->oid = results[i].oid;
        entry->type = results[i].type;
        entry->value = results[i].value;
    }
    if (stopCode)
        SetError(stopCode, keptText.c_str());
    return stopCode;
}

// Names are matched without regard to case. A null value reads the setting into `answer`, and any
// other value stores it.
int SNMPMgr::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    if (EqualsNoCase(name, "WalkInsideRange")) {
        if (value)
            m_walkInsideRange = ParseFlag(value);
        else
            answer.Assign(m_walkInsideRange ? "1" : "0");
        return 0;
    }
    if (EqualsNoCase(name, "WalkStartOid")) {
        if (value)
            return m_walkStartOid.Assign(value);
        return answer.Assign(m_walkStartOid.Data(), static_cast<long>(m_walkStartOid.Length()));
    }
    return SNMPEntity::HandleConfig(name, value, answer);
}

bool SNMPMgr::UserPassword(
    const char *userName, int kind, ShortInlineBuffer &password, int &privAlgorithm)
{
    const bool own = EqualsNoCase(userName, User());
    // Kind 1 gives the authentication password and any other kind the encryption password; a user
    // other than User() gets an empty password.
    password.Assign(!own ? "" : kind == 1 ? AuthenticationPassword() : EncryptionPassword());
    if (own && kind == 2)
        privAlgorithm = EncryptionAlgorithm();
    // The result is true whatever the user. privAlgorithm is written only for the own user with
    // kind 2.
    return true;
}

} // namespace snmp
