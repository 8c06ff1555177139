#pragma once

#include <memory>

#include <QMap>
#include <QString>
#include <QVariantMap>

class ZQBroadcastPingScanner;
class ZQPingScanReplyItem;

// What a broadcast ping reports. The first two are declared for symmetry with the sweep and
// never sent. The scanner may be deleted from inside any of these.
class ZQBroadcastPingScannerDelegate
{
public:
    virtual ~ZQBroadcastPingScannerDelegate() = default;
    virtual void zqBroadcastPingScannerScanStatusChanged(
        ZQBroadcastPingScanner *, const QVariantMap &)
    { }
    virtual void zqBroadcastPingScannerWillScanIPWithIndex(
        ZQBroadcastPingScanner *, int, int, const QString &)
    { }
    virtual void zqBroadcastPingScannerDidFindDevice(
        ZQBroadcastPingScanner *, const std::shared_ptr<ZQPingScanReplyItem> &)
    { }
    virtual void zqBroadcastPingScannerDidFinishJobWithResults(
        ZQBroadcastPingScanner *, const QMap<QString, std::shared_ptr<ZQPingScanReplyItem>> &)
    { }
};
