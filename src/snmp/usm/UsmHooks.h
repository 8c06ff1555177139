#pragma once

#include "snmp/InlineBuffer.h"
#include "snmp/ShortInlineBuffer.h"

namespace snmp {

// What the user-based security model asks of the component that holds it. Empty bodies: a
// component answers only what it overrides.
class UsmHooks
{
public:
    virtual ~UsmHooks() = default;

    // Raised before a password is hashed to its key (protocol 1 MD5, 2 SHA-1) with `hash`
    // empty: a handler that fills it with the key in hexadecimal spares the 1 MB hashing. Raised
    // again after hashing with the key in lower-case hexadecimal, for the handler to keep.
    virtual void OnHashPassword(
        const char * /*password*/, int /*protocol*/, InlineBuffer & /*hash*/)
    { }

    // The password of a user seen in a received message: kind 1 authentication, 2 privacy.
    // Returns false when the component supplies nothing; `privAlgorithm` may be set with a
    // privacy password. Only the user name and the kind are given out.
    virtual bool UserPassword(const char * /*userName*/, int /*kind*/,
        ShortInlineBuffer & /*password*/, int & /*privAlgorithm*/)
    {
        return false;
    }

    // The security level a received v3 message is checked at (-1 unknown user, 0 none, 1
    // authentication, 2 privacy), as the table and the message's flags give it; the component
    // may change it.
    virtual void UserSecurityLevel(
        const char * /*userName*/, const ShortInlineBuffer & /*engineId*/, int & /*level*/)
    { }

    // Told of the user name and engine id of every received v3 message.
    virtual void OnIncomingUser(const char * /*userName*/, const ShortInlineBuffer & /*engineId*/)
    { }
};

} // namespace snmp
