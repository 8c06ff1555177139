#pragma once

#include <memory>

#include <QMap>
#include <QString>
#include <QVariantMap>

class ZQPingScanner;
class ZQPingScanReplyItem;

// What a sweep reports, in the order it happens. The scanner may be deleted from inside any
// of these.
class ZQPingScannerDelegate
{
public:
    virtual ~ZQPingScannerDelegate() = default;
    virtual void zqPingScannerScanStatusChanged(ZQPingScanner *, const QVariantMap &) { }
    virtual void zqPingScannerWillScanIPWithIndex(ZQPingScanner *, int, int, const QString &) { }
    virtual void zqPingScannerDidScanIP(ZQPingScanner *, const QString &) { }
    virtual void zqPingScannerDidFindDevice(
        ZQPingScanner *, const std::shared_ptr<ZQPingScanReplyItem> &)
    { }
    virtual void zqPingScannerDidFinishJobWithResults(
        ZQPingScanner *, const QMap<QString, std::shared_ptr<ZQPingScanReplyItem>> &)
    { }
    virtual void zqPingScannerPingTimedOutWithItem(
        ZQPingScanner *, const std::shared_ptr<ZQPingScanReplyItem> &)
    { }
};
