#pragma once

#include <QString>

class ZQmDNS;

// Receiver of a multicast-DNS reverse lookup's answers.
class ZQmDNSDelegate
{
public:
    virtual ~ZQmDNSDelegate() = default;
    // `name` is the first label of the host name ("Office-Mac" of Office-Mac.local.). The
    // lookup may be deleted from inside this call.
    virtual void zqmDNSFoundNameForIPViaMulticastDNS(
        ZQmDNS *lookup, const QString &name, const QString &ip, bool viaMulticastDNS)
    {
        Q_UNUSED(lookup);
        Q_UNUSED(name);
        Q_UNUSED(ip);
        Q_UNUSED(viaMulticastDNS);
    }
};
