/*
 * Sends SNMP GET, multi-GET and GETBULK requests through the inherited manager and returns without
 * waiting for the reply. Each request is set up in the same order: fill the manager's objects,
 * record the caller's key under the request id, then send. When a reply arrives, onResponse finds
 * that key by id, copies the reply objects at once, and queues their delivery to the delegate on
 * the main thread. Walks run on the pool through a replaceable Walker that uses its own manager. A
 * QPointer and m_generation let every queued delivery see that the object is gone or that
 * cancelPendingRequests ran in between.
 */
#include "basestation/SNMPInterface.h"

#include "basestation/BaseStationLog.h"
#include "model/net/ZQIPStringTools.h"
#include "platform/Dispatch.h"

#include <algorithm>

#include <QPointer>

SNMPInterface::SNMPInterface(QObject *parent)
    : ZQSNMPManager(parent)
    , m_walker(&SNMPInterface::managerWalk)
{
    m_requestIDs.reserve(1);
}

SNMPInterface::~SNMPInterface() = default;

void SNMPInterface::remember(const QString &returnKey)
{
    // The manager puts its current id into the next request and then counts on.
    const QString id = QString::number(requestId());
    m_requestIDs.insert(id, SNMPRequest { returnKey, id, QDateTime::currentDateTimeUtc() });
}

void SNMPInterface::getSNMPValueForID(
    const QString &oid, int objectCount, const QString &, int objectType, const QString &returnKey)
{
    setObjCount(objectCount);
    setObjId(0, oid);
    setObjType(0, objectType);
    // Must come before the send: requestId() only names the request that is about to go out until
    // the send counts it on.
    remember(returnKey);
    transmitGet();
}

void SNMPInterface::getSNMPValuesForIDs(const QStringList &oids, const QString &returnKey)
{
    setObjCount(int(oids.size()));
    for (int i = 0; i < oids.size(); ++i)
        setObjId(i, oids.at(i));
    remember(returnKey);
    transmitGet();
}

void SNMPInterface::getTableWithBulkRequest(
    int nonRepeaters, int maxRepetitions, const QStringList &oids, const QString &returnKey)
{
    setObjCount(int(oids.size()));
    for (int i = 0; i < oids.size(); ++i)
        setObjId(i, oids.at(i));
    remember(returnKey);
    transmitGetBulk(nonRepeaters, maxRepetitions);
}

void SNMPInterface::transmitGet()
{
    sendGetRequest();
    // On a failed send nothing is pumped, and the key stays in m_requestIDs until
    // clearOldRequestIDs ages it out.
    if (lastErrorCode() != 0) {
        qCWarning(lcBaseStation, "SNMP Error: %s", qPrintable(lastError()));
        return;
    }
    doEvents();
}

void SNMPInterface::transmitGetBulk(int nonRepeaters, int maxRepetitions)
{
    sendGetBulkRequest(nonRepeaters, maxRepetitions);
    if (lastErrorCode() != 0) {
        qCWarning(lcBaseStation, "SNMP Error: %s", qPrintable(lastError()));
        return;
    }
    doEvents();
}

QList<SNMPReplyItem> SNMPInterface::currentItems()
{
    QList<SNMPReplyItem> items;
    const int n = objCount();
    items.reserve(n);
    for (int i = 0; i < n; ++i)
        items.append(SNMPReplyItem { objId(i), objValue(i), objValueB(i), objType(i) });
    return items;
}

void SNMPInterface::onResponse(int requestId, int, const QString &, const QString &, int,
    const QString &, int, int, int, const QString &)
{
    const QString id = QString::number(requestId);
    const auto found = m_requestIDs.constFind(id);
    // Unknown ids, such as replies to cancelled or aged-out requests, are dropped. Removing the
    // entry makes a repeated reply to the same id a no-op.
    if (found == m_requestIDs.constEnd() || found->requestKey.isEmpty())
        return;
    const QString key = found->requestKey;
    m_requestIDs.remove(id);

    const int n = objCount();
    // Even with no objects or no delegate, the request is already forgotten.
    if (n <= 0 || !m_delegate)
        return;
    QPointer<SNMPInterface> self(this);
    const quint64 generation = m_generation;
    // Runs at delivery time, so the check fails if the object was destroyed, cancelPendingRequests
    // ran, or the delegate was cleared after the reply came in.
    auto alive = [self, generation] {
        return self && self->m_generation == generation && self->m_delegate;
    };
    if (n >= 2) {
        // Copied now for the same reason as the single value below.
        QList<SNMPReplyItem> items = currentItems();
        platform::runOnMain([alive, self, items = std::move(items), key] {
            if (alive())
                self->m_delegate->gotMultiValueAnswerForKey(items, key);
        });
    } else {
        // The value is taken now: another reply may fill the objects before this one is
        // delivered.
        const QString value = objValue(0);
        platform::runOnMain([alive, self, value, key] {
            if (alive())
                self->m_delegate->setValueForKey(value, key);
        });
    }
}

void SNMPInterface::walkSubtreeAtOID(const QString &oid, const QString &returnKey)
{
    // Only one walk per interface can run; a second request is not queued for later.
    if (m_walkInFlight) {
        qCDebug(lcBaseStation, "walk of %s skipped: the previous walk still runs", qPrintable(oid));
        return;
    }
    m_walkInFlight = true;
    // The target is copied on the main thread because the walker runs on a pool thread and must
    // not read this object.
    WalkTarget target;
    target.host = remoteHost();
    target.port = remotePort();
    target.community = community();
    target.ipv6 = ZQIPStringTools::addressTypeOfIP(target.host) == ZQIPStringTools::kFamilyIPv6;
    QPointer<SNMPInterface> self(this);
    const quint64 generation = m_generation;
    // A copy, so a setWalker call during the walk does not touch the running one.
    const Walker walker = m_walker;
    platform::runOnPool([self, generation, walker, target, oid, returnKey] {
        const WalkResult result = walker(target, oid);
        platform::runOnMain([self, generation, result, returnKey] {
            if (!self)
                return;
            // Cleared before the cancel check, so a cancelled walk still frees the slot for the
            // next one.
            self->m_walkInFlight = false;
            if (self->m_generation != generation)
                return; // cancelled
            // A walk cut short (time-out, agent gone) is no table: deliver nothing.
            if (result.errorCode != 0) {
                qCDebug(lcBaseStation, "walk failed: %s", qPrintable(result.error));
                return;
            }
            SNMPInterfaceDelegate *d = self->m_delegate;
            if (!d)
                return;
            // A walk that found nothing delivers nothing.
            if (result.items.size() >= 2)
                d->gotMultiValueAnswerForKey(result.items, returnKey);
            else if (result.items.size() == 1)
                d->gotSingleValueAnswerForKey(result.items.first().value, returnKey);
        });
    });
}

SNMPInterface::WalkResult SNMPInterface::managerWalk(const WalkTarget &target, const QString &oid)
{
    WalkResult result;
    ZQSNMPManager walker;
    // IPv6 is configured before any other setting.
    if (target.ipv6)
        walker.config(QStringLiteral("UseIPV6=true"));
    walker.setSNMPVersion(2);
    walker.setCommunity(target.community);
    walker.setRemoteHost(target.host);
    walker.setRemotePort(target.port);
    walker.setTimeout(kWalkTimeoutSeconds);
    walker.setWalkLimit(kWalkLimit);
    // The walk starts with an empty object list, so the result holds only what the walk found.
    walker.setObjCount(0);
    walker.walk(oid);
    result.errorCode = walker.lastErrorCode();
    result.error = walker.lastError();
    const int n = walker.objCount();
    for (int i = 0; i < n; ++i) {
        result.items.append(SNMPReplyItem {
            walker.objId(i), walker.objValue(i), walker.objValueB(i), walker.objType(i) });
    }
    return result;
}

void SNMPInterface::clearOldRequestIDs(const QDateTime &now)
{
    // 10.0 s gives 10000 ms. An entry sent 10001 ms before now is dropped; one sent exactly 10000
    // ms before stays.
    const qint64 lifetimeMs = qint64(kRequestLifetimeSeconds * 1000);
    for (auto it = m_requestIDs.begin(); it != m_requestIDs.end();) {
        if (it->timestamp.msecsTo(now) > lifetimeMs)
            it = m_requestIDs.erase(it);
        else
            ++it;
    }
}

void SNMPInterface::cancelPendingRequests()
{
    m_requestIDs.clear();
    // Deliveries already queued and a running walk both compare against this, so their results are
    // discarded.
    ++m_generation;
}

QString SNMPInterface::extractMACAddress(const QByteArray &octets)
{
    QString text;
    text.reserve(octets.size() * 3);
    for (const char c : octets)
        text += QStringLiteral("%1:").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return text;
}

int SNMPInterface::codePage()
{
    const int page = config(QStringLiteral("CodePage")).toInt();
    // A missing or non-numeric setting reads as 0 and is treated as page 1.
    return page == 0 ? 1 : page;
}

QString SNMPInterface::textEncodingName()
{
    switch (codePage()) {
    case 1:
        return QStringLiteral("ASCII");
    case 5:
        return QStringLiteral("ISO Latin 1");
    default:
        return QStringLiteral("UTF-8");
    }
}

bool SNMPInterface::canCarryText(const QString &text)
{
    const int page = codePage();
    // Every other page counts as UTF-8, which can carry any text.
    if (page != 1 && page != 5)
        return true;
    // Checked per UTF-16 unit. On page 1 "é" (0xE9) fails, while on page 5 it passes. A surrogate
    // pair fails on both pages.
    const char16_t limit = page == 1 ? 0x80 : 0x100;
    return std::all_of(
        text.cbegin(), text.cend(), [limit](QChar c) { return c.unicode() < limit; });
}
