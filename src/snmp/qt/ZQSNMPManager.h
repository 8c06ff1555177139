#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;

namespace snmp {
class SNMPMgrEventSink;
}

// The SNMP manager as the rest of the program uses it: one engine component behind named
// properties, methods and overridable on... events. With a timeout above 0 a request blocks the
// calling thread until its reply has been handled (its events raised inside the call). With
// timeout 0 it returns once sent, and replies arrive as events from the Qt event loop of the
// thread that opened the socket, through a socket notifier. Nothing is thrown: a failed call
// leaves its text and code in lastError and lastErrorCode until the next call.
//
// One object is used by one thread at a time. A walk runs blocking, typically with an object of
// its own on a worker thread, where it polls its own socket.
class ZQSNMPManager : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSNMPManager)

    Q_PROPERTY(bool acceptData READ acceptData WRITE setAcceptData)
    Q_PROPERTY(bool active READ active WRITE setActive)
    Q_PROPERTY(QString community READ community WRITE setCommunity)
    Q_PROPERTY(QString remoteHost READ remoteHost WRITE setRemoteHost)
    Q_PROPERTY(int remotePort READ remotePort WRITE setRemotePort)
    Q_PROPERTY(int requestId READ requestId WRITE setRequestId)
    Q_PROPERTY(int SNMPVersion READ SNMPVersion WRITE setSNMPVersion)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout)
    Q_PROPERTY(int objCount READ objCount WRITE setObjCount)

public:
    // The error of a text that the code page cannot carry; the old value stays.
    static constexpr int kErrCannotConvert = 440;

    explicit ZQSNMPManager(QObject *parent = nullptr);
    ~ZQSNMPManager() override;

    // False when the engine component could not be made; every call then fails.
    bool isValid() const { return m_pObj != nullptr; }

    QString lastError() const;
    int lastErrorCode() const;

    // Properties.
    bool acceptData();
    void setAcceptData(bool on);
    bool active();
    void setActive(bool on);
    QString authenticationPassword();
    void setAuthenticationPassword(const QString &password);
    int authenticationProtocol();
    void setAuthenticationProtocol(int protocol);
    QString community();
    void setCommunity(const QString &community);
    int encryptionAlgorithm();
    void setEncryptionAlgorithm(int algorithm);
    QString encryptionPassword();
    void setEncryptionPassword(const QString &password);
    QString errorDescription();
    int errorIndex();
    int errorStatus();
    QString localEngineId();
    QByteArray localEngineIdB();
    void setLocalEngineId(const QString &engineId);
    void setLocalEngineIdB(const QByteArray &engineId);
    QString localHost();
    void setLocalHost(const QString &host);
    int localPort();
    void setLocalPort(int port);
    int objCount();
    void setObjCount(int count);
    int objType(int index);
    void setObjType(int index, int type);
    QString objId(int index);
    void setObjId(int index, const QString &oid);
    QString objTypeString(int index);
    QString objValue(int index);
    QByteArray objValueB(int index);
    void setObjValue(int index, const QString &value);
    void setObjValueB(int index, const QByteArray &value);
    int remoteEngineBoots();
    void setRemoteEngineBoots(int boots);
    QString remoteEngineId();
    QByteArray remoteEngineIdB();
    void setRemoteEngineId(const QString &engineId);
    void setRemoteEngineIdB(const QByteArray &engineId);
    int remoteEngineTime();
    void setRemoteEngineTime(int time);
    QString remoteHost();
    void setRemoteHost(const QString &host);
    int remotePort();
    void setRemotePort(int port);
    int requestId();
    void setRequestId(int requestId);
    int SNMPVersion();
    void setSNMPVersion(int version);
    bool storeWalkObjects();
    void setStoreWalkObjects(bool on);
    int timeout();
    void setTimeout(int timeout);
    QString user();
    void setUser(const QString &user);
    int walkLimit();
    void setWalkLimit(int limit);

    // Methods.
    QString config(const QString &setting);
    void discover();
    void doEvents();
    void hashPasswords();
    void interrupt();
    void reset();
    void sendGetBulkRequest(int nonRepeaters, int maxRepetitions);
    void sendGetNextRequest();
    void sendGetRequest();
    void sendInformRequest();
    void sendSetRequest();
    QString value(const QString &oid);
    void walk(const QString &oid);

protected:
    // Events, raised on the thread that runs the socket pass. Byte arguments are copies. While
    // a handler runs, the binding list holds the message's bindings. In/out arguments (the
    // report and respond flags, the hash) are read back when the handler returns.
    virtual void onBadPacket(const QByteArray &packet, const QString &sourceAddress, int sourcePort,
        int errorCode, const QString &errorDescription, int &report);
    virtual void onDiscoveryRequest(const QByteArray &engineId, int engineBoots, int engineTime,
        const QString &user, int securityLevel, const QString &sourceAddress, int sourcePort,
        int &respond);
    virtual void onDiscoveryResponse(const QByteArray &engineId, int engineBoots, int engineTime,
        const QString &user, int securityLevel, const QString &sourceAddress, int sourcePort);
    virtual void onError(int errorCode, const QString &description);
    virtual void onHashPassword(const QString &password, int protocol, QString &hash);
    virtual void onInformRequest(int requestId, int snmpVersion, const QString &community,
        const QString &user, int securityLevel, const QString &sourceAddress, int sourcePort,
        int errorIndex, int errorStatus, const QString &errorDescription, int &respond);
    virtual void onPacketTrace(
        const QByteArray &packet, int direction, const QString &address, int port);
    virtual void onReadyToSend();
    virtual void onReport(int requestId, int snmpVersion, const QString &community,
        const QString &user, int securityLevel, const QString &sourceAddress, int sourcePort,
        int errorIndex, int errorStatus, const QString &errorDescription);
    virtual void onResponse(int requestId, int snmpVersion, const QString &community,
        const QString &user, int securityLevel, const QString &sourceAddress, int sourcePort,
        int errorIndex, int errorStatus, const QString &errorDescription);
    virtual void onTrap(int requestId, int snmpVersion, const QString &community,
        const QString &user, int securityLevel, const QString &trapOid, int timeStamp,
        const QString &sourceAddress, int sourcePort);

    // The socket notifier that watches the engine's socket, if any (for tests of the
    // asynchronous mode).
    bool isWatchingSocket() const;
    int socketPassCount() const { return m_socketPasses; }

private:
    struct EventTarget;
    struct SocketPass;

    static int eventCallback(
        void *userData, int eventId, int argCount, std::int64_t *args, int *lengths);
    int handleEvent(int eventId, int argCount, std::int64_t *args, int *lengths);
    void startNotification(int fd, int mask, std::int64_t &handle);
    void stopNotification(std::int64_t handle);
    void runSocketPass(int fd);

    // Text through the component's code page.
    int innerGetCodePage();
    void refreshCodePage();
    QString cStringToString(const char *text, int length = -1);
    // False (with the conversion error set) when the code page cannot carry the text.
    bool stringToCString(const QString &text, QByteArray &out);

    void beginCall();
    void checkResult(int code);
    void checkLastErrorCode();
    std::int64_t get(int id, int index = 0, int *length = nullptr);
    int getInt(int id, int index = 0);
    QString getText(int id, int index = 0);
    QByteArray getBytes(int id, int index = 0);
    void set(int id, std::int64_t value, int index = 0, int length = 0);
    void setText(int id, const QString &text, int index = 0);
    void setBytes(int id, const QByteArray &bytes, int index = 0);
    int call(int id, int argCount = 0, std::int64_t *args = nullptr, int *lengths = nullptr);

    snmp::SNMPMgrEventSink *m_pObj = nullptr;
    std::unique_ptr<EventTarget> m_target; // the engine's events go through it
    SocketPass *m_socketPass = nullptr; // the outermost socket pass running, if any
    // Watches the engine's socket: read and write notifiers as children.
    QPointer<QObject> m_pNotifier;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    bool m_conversionFailed = false;
    bool m_destroying = false;
    QByteArray m_hashOut; // keeps the text handed back by onHashPassword alive
    int m_socketPasses = 0;
    int m_socketPassDepth = 0; // inside runSocketPass
    int m_codePage = 0;
};
