#pragma once

#include <QByteArray>
#include <QString>

namespace wifi {

// The kernel's answer to one nl80211 request: the reply messages as they came (netlink
// headers included), or the errno that refused it (positive; 0 on success).
struct RadioReply
{
    QByteArray messages;
    int error = 0;

    static RadioReply failure(int code) { return { QByteArray(), code }; }
};

// The radio side of the Wi-Fi scanner, one request per call. Calls block and may come from any
// thread; each answers the raw replies so that one reader (Nl80211Messages) serves the real
// kernel and the replayed fixtures alike.
class WiFiRadio
{
public:
    virtual ~WiFiRadio() = default;

    // A GET_INTERFACE dump of every wireless interface.
    virtual RadioReply dumpInterfaces() = 0;
    // TRIGGER_SCAN on the interface, then a bounded wait on the "scan" group until the kernel
    // says the results are ready (success) or the scan was aborted (ECANCELED); ETIMEDOUT when
    // it says nothing in time.
    virtual RadioReply triggerScan(int ifindex) = 0;
    // The kernel's current scan results (a GET_SCAN dump).
    virtual RadioReply dumpScan(int ifindex) = 0;
    // The per-channel survey (a GET_SURVEY dump), the source of the noise figures.
    virtual RadioReply dumpSurvey(int ifindex) = 0;
};

} // namespace wifi
