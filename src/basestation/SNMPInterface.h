#pragma once

#include "snmp/qt/ZQSNMPManager.h"

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One object of a reply: its OID, the manager's text of its value, the raw octets and the
// value's BER tag.
struct SNMPReplyItem
{
    QString oid;
    QString value;
    QByteArray rawData;
    int type = 0;

    QString description() const { return QStringLiteral("OID: %1; Value: %2").arg(oid, value); }
};

// A request waiting for its reply: the reply key the caller chose and when it was sent.
struct SNMPRequest
{
    QString requestKey;
    QString requestID;
    QDateTime timestamp;
};

// Receives replies on the main thread, always after the event that brought them has returned.
class SNMPInterfaceDelegate
{
public:
    virtual ~SNMPInterfaceDelegate() = default;
    // Two or more objects, in the order asked (walks: in the order walked).
    virtual void gotMultiValueAnswerForKey(const QList<SNMPReplyItem> &, const QString &) { }
    // A walk that found exactly one object.
    virtual void gotSingleValueAnswerForKey(const QString &, const QString &) { }
    // A reply of exactly one object: its value for the key's setter.
    virtual void setValueForKey(const QString &, const QString &) { }
};

// The base-station monitor's SNMP client: GET, multi-GET and GETBULK sent without waiting,
// each remembered under its request id with the reply key the caller chose; the reply is handed
// to the delegate under that key. Walks run on the thread pool with a manager object of their
// own, one at a time. Everything but the walk itself runs on the main thread.
class SNMPInterface : public ZQSNMPManager
{
    Q_OBJECT

public:
    // A request without a reply is forgotten by clearOldRequestIDs after this long.
    static constexpr double kRequestLifetimeSeconds = 10.0;
    // A walk's requests give up after this many seconds each; a silent agent must not hold the
    // only walk slot for long.
    static constexpr int kWalkTimeoutSeconds = 3;
    static constexpr int kWalkLimit = 1000;

    struct WalkTarget
    {
        QString host;
        int port = 161;
        QString community;
        bool ipv6 = false;
    };
    struct WalkResult
    {
        QList<SNMPReplyItem> items;
        int errorCode = 0;
        QString error;
    };
    // Runs one walk, blocking, on a pool thread. Must not touch the SNMPInterface.
    using Walker = std::function<WalkResult(const WalkTarget &, const QString &oid)>;

    explicit SNMPInterface(QObject *parent = nullptr);
    ~SNMPInterface() override;

    void setDelegate(SNMPInterfaceDelegate *delegate) { m_delegate = delegate; }
    SNMPInterfaceDelegate *delegate() const { return m_delegate; }

    void getSNMPValueForID(const QString &oid, int objectCount, const QString &objectValue,
        int objectType, const QString &returnKey);
    void getSNMPValuesForIDs(const QStringList &oids, const QString &returnKey);
    void getTableWithBulkRequest(
        int nonRepeaters, int maxRepetitions, const QStringList &oids, const QString &returnKey);
    // Ignored (and logged) while a walk of this interface is still running.
    void walkSubtreeAtOID(const QString &oid, const QString &returnKey);
    bool isWalking() const { return m_walkInFlight; }

    // Drops requests older than kRequestLifetimeSeconds before now; their replies are ignored.
    void clearOldRequestIDs(const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Forgets every waiting request and drops the results of a running walk.
    void cancelPendingRequests();
    const QHash<QString, SNMPRequest> &requestIDs() const { return m_requestIDs; }

    // The text encoding the community and other texts go out in: the engine's code page,
    // "ASCII" unless set otherwise, "ISO Latin 1" or "UTF-8". A text it cannot carry would
    // never reach the station.
    QString textEncodingName();
    bool canCarryText(const QString &text);

    // Each octet as two lower-case hexadecimal digits followed by ":".
    static QString extractMACAddress(const QByteArray &octets);

    // The walk as the program runs it: a ZQSNMPManager of its own.
    static WalkResult managerWalk(const WalkTarget &target, const QString &oid);
    void setWalker(Walker walker) { m_walker = std::move(walker); }

protected:
    void onResponse(int requestId, int snmpVersion, const QString &community, const QString &user,
        int securityLevel, const QString &sourceAddress, int sourcePort, int errorIndex,
        int errorStatus, const QString &errorDescription) override;

    // The sends, after the objects are set: a subclass may record them instead.
    virtual void transmitGet();
    virtual void transmitGetBulk(int nonRepeaters, int maxRepetitions);

private:
    int codePage();
    void remember(const QString &returnKey);
    QList<SNMPReplyItem> currentItems();

    QHash<QString, SNMPRequest> m_requestIDs;
    SNMPInterfaceDelegate *m_delegate = nullptr; // not owned
    Walker m_walker;
    bool m_walkInFlight = false;
    quint64 m_generation = 0;
};
