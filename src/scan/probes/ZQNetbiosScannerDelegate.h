#pragma once

#include <QString>

class ZQNetbiosScanner;

// The reply of one NetBIOS node-status probe: the host and its workstation name.
struct ZQNetbiosScannerReplyItem
{
    QString ip;
    QString name;
};

// At most one reply per scanner. The scanner may be deleted from inside it.
class ZQNetbiosScannerDelegate
{
public:
    virtual ~ZQNetbiosScannerDelegate() = default;
    virtual void zqNetbiosScannerGotReply(ZQNetbiosScanner *, const ZQNetbiosScannerReplyItem &) { }
};
