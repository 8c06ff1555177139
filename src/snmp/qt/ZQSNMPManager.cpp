#include "snmp/qt/ZQSNMPManager.h"

#include "snmp/SNMPMgrInterface.h"
#include "snmp/qt/ZQExceptionWrapper.h"

#include <memory>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

using namespace snmp;

namespace {

const char kCannotConvert[] = "Cannot convert string using specified encoding.";

// Socket readiness as the engine numbers it.
constexpr int kMaskRead = 1;
constexpr int kMaskWrite = 2;
constexpr int kMaskAccept = 8;

} // namespace

// What the engine's events reach: the manager, until it is destroyed. A handler may destroy the
// manager inside a socket pass while the engine is still on the stack; the engine then lives
// until the pass unwinds, and what it raises meanwhile reaches nobody.
struct ZQSNMPManager::EventTarget
{
    ZQSNMPManager *manager = nullptr;
};

// The engine and target of the outermost socket pass, which destroys them when a handler has
// destroyed the manager during the pass.
struct ZQSNMPManager::SocketPass
{
    snmp::SNMPMgrEventSink *engine = nullptr;
    std::unique_ptr<EventTarget> orphanedTarget; // set when the manager went during the pass
};

ZQSNMPManager::ZQSNMPManager(QObject *parent)
    : QObject(parent)
    , m_target(std::make_unique<EventTarget>())
{
    m_target->manager = this;
    m_pObj = SNMPMgr_Create(&ZQSNMPManager::eventCallback, m_target.get());
    if (m_pObj)
        SNMPMgr_Do(m_pObj, mgr::kSocketNotificationOn, 0, nullptr, nullptr);
    refreshCodePage();
}

ZQSNMPManager::~ZQSNMPManager()
{
    // A subclass's handlers are gone by now: the engine may still tell us to stop watching
    // its socket, but no other event is delivered.
    m_destroying = true;
    if (m_socketPass) {
        // A handler of one of our own socket passes deletes us: the engine is still running
        // below it, and the pass destroys it once it returns.
        m_target->manager = nullptr;
        m_socketPass->orphanedTarget = std::move(m_target);
    } else if (m_pObj) {
        SNMPMgr_Destroy(m_pObj);
    }
    m_pObj = nullptr;
    stopNotification(reinterpret_cast<std::intptr_t>(m_pNotifier.data()));
}

// ---- errors ------------------------------------------------------------------------------

QString ZQSNMPManager::lastError() const
{
    if (m_conversionFailed)
        return QString::fromLatin1(kCannotConvert);
    return m_pObj ? QString::fromLatin1(SNMPMgr_GetLastError(m_pObj)) : QString();
}

int ZQSNMPManager::lastErrorCode() const
{
    if (m_conversionFailed)
        return kErrCannotConvert;
    return m_pObj ? SNMPMgr_GetLastErrorCode(m_pObj) : 200;
}

void ZQSNMPManager::beginCall()
{
    m_conversionFailed = false;
}

void ZQSNMPManager::checkResult(int code)
{
    if (code != 0)
        ZQExceptionWrapper::raise(lastError(), QStringLiteral("%1"), lastError());
}

void ZQSNMPManager::checkLastErrorCode()
{
    checkResult(lastErrorCode());
}

// ---- text through the code page ----------------------------------------------------------

int ZQSNMPManager::innerGetCodePage()
{
    return m_codePage == 0 ? 1 : m_codePage;
}

void ZQSNMPManager::refreshCodePage()
{
    // Read once here and after each config call (the only way to change it), so that reading
    // it never clears the error that the call before left.
    m_codePage = m_pObj ? int(SNMPMgr_Get(m_pObj, mgr::kCodePage, 0, nullptr)) : 0;
}

// Code pages are the platform's text-encoding numbers: 1 ASCII, 4 UTF-8, 5 ISO Latin 1. Any
// other number is read as UTF-8.
QString ZQSNMPManager::cStringToString(const char *text, int length)
{
    if (!text)
        return QString();
    if (length < 0)
        length = int(qstrlen(text));
    switch (innerGetCodePage()) {
    case 1:
    case 5:
        return QString::fromLatin1(text, length);
    default:
        return QString::fromUtf8(text, length);
    }
}

bool ZQSNMPManager::stringToCString(const QString &text, QByteArray &out)
{
    const int codePage = innerGetCodePage();
    if (codePage == 1 || codePage == 5) {
        const char16_t limit = codePage == 1 ? 0x80 : 0x100;
        for (const QChar c : text) {
            if (c.unicode() >= limit) {
                m_conversionFailed = true;
                ZQExceptionWrapper::raise(
                    QString(), QStringLiteral("%1"), QLatin1String(kCannotConvert));
                return false;
            }
        }
        out = text.toLatin1();
    } else {
        out = text.toUtf8();
    }
    return true;
}

// ---- calls -------------------------------------------------------------------------------

std::int64_t ZQSNMPManager::get(int id, int index, int *length)
{
    beginCall();
    if (!m_pObj)
        return 0;
    const std::int64_t value = SNMPMgr_Get(m_pObj, id, index, length);
    checkLastErrorCode();
    return value;
}

int ZQSNMPManager::getInt(int id, int index)
{
    return int(get(id, index));
}

QString ZQSNMPManager::getText(int id, int index)
{
    return cStringToString(ArgumentText(get(id, index)));
}

QByteArray ZQSNMPManager::getBytes(int id, int index)
{
    int length = 0;
    const char *bytes = ArgumentText(get(id, index, &length));
    // A copy: the component's buffer changes with the next operation.
    return QByteArray(bytes, qMax(length, 0));
}

void ZQSNMPManager::set(int id, std::int64_t value, int index, int length)
{
    beginCall();
    if (!m_pObj)
        return;
    checkResult(SNMPMgr_Set(m_pObj, id, index, value, length));
}

void ZQSNMPManager::setText(int id, const QString &text, int index)
{
    beginCall();
    QByteArray bytes;
    // A text the code page cannot carry is refused: a password must never silently become
    // empty.
    if (!stringToCString(text, bytes))
        return;
    set(id, TextArgument(bytes.constData()), index, int(bytes.size()));
}

void ZQSNMPManager::setBytes(int id, const QByteArray &bytes, int index)
{
    set(id, TextArgument(bytes.constData()), index, int(bytes.size()));
}

int ZQSNMPManager::call(int id, int argCount, std::int64_t *args, int *lengths)
{
    if (!m_pObj)
        return 200;
    const int code = SNMPMgr_Do(m_pObj, id, argCount, args, lengths);
    checkResult(code);
    return code;
}

// ---- properties --------------------------------------------------------------------------

bool ZQSNMPManager::acceptData()
{
    return getInt(mgr::kAcceptData) != 0;
}
void ZQSNMPManager::setAcceptData(bool on)
{
    set(mgr::kAcceptData, on ? 1 : 0);
}
bool ZQSNMPManager::active()
{
    return getInt(mgr::kActive) != 0;
}
void ZQSNMPManager::setActive(bool on)
{
    set(mgr::kActive, on ? 1 : 0);
}
QString ZQSNMPManager::authenticationPassword()
{
    return getText(mgr::kAuthenticationPassword);
}
void ZQSNMPManager::setAuthenticationPassword(const QString &password)
{
    setText(mgr::kAuthenticationPassword, password);
}
int ZQSNMPManager::authenticationProtocol()
{
    return getInt(mgr::kAuthenticationProtocol);
}
void ZQSNMPManager::setAuthenticationProtocol(int protocol)
{
    set(mgr::kAuthenticationProtocol, protocol);
}
QString ZQSNMPManager::community()
{
    return getText(mgr::kCommunity);
}
void ZQSNMPManager::setCommunity(const QString &community)
{
    setText(mgr::kCommunity, community);
}
int ZQSNMPManager::encryptionAlgorithm()
{
    return getInt(mgr::kEncryptionAlgorithm);
}
void ZQSNMPManager::setEncryptionAlgorithm(int algorithm)
{
    set(mgr::kEncryptionAlgorithm, algorithm);
}
QString ZQSNMPManager::encryptionPassword()
{
    return getText(mgr::kEncryptionPassword);
}
void ZQSNMPManager::setEncryptionPassword(const QString &password)
{
    setText(mgr::kEncryptionPassword, password);
}
QString ZQSNMPManager::errorDescription()
{
    return getText(mgr::kErrorDescription);
}
int ZQSNMPManager::errorIndex()
{
    return getInt(mgr::kErrorIndex);
}
int ZQSNMPManager::errorStatus()
{
    return getInt(mgr::kErrorStatus);
}
QString ZQSNMPManager::localEngineId()
{
    const QByteArray bytes = getBytes(mgr::kLocalEngineId);
    return cStringToString(bytes.constData(), int(bytes.size()));
}
QByteArray ZQSNMPManager::localEngineIdB()
{
    return getBytes(mgr::kLocalEngineId);
}
void ZQSNMPManager::setLocalEngineId(const QString &engineId)
{
    setText(mgr::kLocalEngineId, engineId);
}
void ZQSNMPManager::setLocalEngineIdB(const QByteArray &engineId)
{
    setBytes(mgr::kLocalEngineId, engineId);
}
QString ZQSNMPManager::localHost()
{
    return getText(mgr::kLocalHost);
}
void ZQSNMPManager::setLocalHost(const QString &host)
{
    setText(mgr::kLocalHost, host);
}
int ZQSNMPManager::localPort()
{
    return getInt(mgr::kLocalPort);
}
void ZQSNMPManager::setLocalPort(int port)
{
    set(mgr::kLocalPort, port);
}
int ZQSNMPManager::objCount()
{
    return getInt(mgr::kObjCount);
}
void ZQSNMPManager::setObjCount(int count)
{
    set(mgr::kObjCount, count);
}
int ZQSNMPManager::objType(int index)
{
    return getInt(mgr::kObjType, index);
}
void ZQSNMPManager::setObjType(int index, int type)
{
    set(mgr::kObjType, type, index);
}
QString ZQSNMPManager::objId(int index)
{
    return getText(mgr::kObjId, index);
}
void ZQSNMPManager::setObjId(int index, const QString &oid)
{
    setText(mgr::kObjId, oid, index);
}
QString ZQSNMPManager::objTypeString(int index)
{
    return getText(mgr::kObjTypeString, index);
}
QString ZQSNMPManager::objValue(int index)
{
    const QByteArray bytes = getBytes(mgr::kObjValue, index);
    return cStringToString(bytes.constData(), int(bytes.size()));
}
QByteArray ZQSNMPManager::objValueB(int index)
{
    return getBytes(mgr::kObjValue, index);
}
void ZQSNMPManager::setObjValue(int index, const QString &value)
{
    setText(mgr::kObjValue, value, index);
}
void ZQSNMPManager::setObjValueB(int index, const QByteArray &value)
{
    setBytes(mgr::kObjValue, value, index);
}
int ZQSNMPManager::remoteEngineBoots()
{
    return getInt(mgr::kRemoteEngineBoots);
}
void ZQSNMPManager::setRemoteEngineBoots(int boots)
{
    set(mgr::kRemoteEngineBoots, boots);
}
QString ZQSNMPManager::remoteEngineId()
{
    const QByteArray bytes = getBytes(mgr::kRemoteEngineId);
    return cStringToString(bytes.constData(), int(bytes.size()));
}
QByteArray ZQSNMPManager::remoteEngineIdB()
{
    return getBytes(mgr::kRemoteEngineId);
}
void ZQSNMPManager::setRemoteEngineId(const QString &engineId)
{
    setText(mgr::kRemoteEngineId, engineId);
}
void ZQSNMPManager::setRemoteEngineIdB(const QByteArray &engineId)
{
    setBytes(mgr::kRemoteEngineId, engineId);
}
int ZQSNMPManager::remoteEngineTime()
{
    return getInt(mgr::kRemoteEngineTime);
}
void ZQSNMPManager::setRemoteEngineTime(int time)
{
    set(mgr::kRemoteEngineTime, time);
}
QString ZQSNMPManager::remoteHost()
{
    return getText(mgr::kRemoteHost);
}
void ZQSNMPManager::setRemoteHost(const QString &host)
{
    setText(mgr::kRemoteHost, host);
}
int ZQSNMPManager::remotePort()
{
    return getInt(mgr::kRemotePort);
}
void ZQSNMPManager::setRemotePort(int port)
{
    set(mgr::kRemotePort, port);
}
int ZQSNMPManager::requestId()
{
    return getInt(mgr::kRequestId);
}
void ZQSNMPManager::setRequestId(int requestId)
{
    set(mgr::kRequestId, requestId);
}
int ZQSNMPManager::SNMPVersion()
{
    return getInt(mgr::kSNMPVersion);
}
void ZQSNMPManager::setSNMPVersion(int version)
{
    set(mgr::kSNMPVersion, version);
}
bool ZQSNMPManager::storeWalkObjects()
{
    return getInt(mgr::kStoreWalkObjects) != 0;
}
void ZQSNMPManager::setStoreWalkObjects(bool on)
{
    set(mgr::kStoreWalkObjects, on ? 1 : 0);
}
int ZQSNMPManager::timeout()
{
    return getInt(mgr::kTimeout);
}
void ZQSNMPManager::setTimeout(int timeout)
{
    set(mgr::kTimeout, timeout);
}
QString ZQSNMPManager::user()
{
    return getText(mgr::kUser);
}
void ZQSNMPManager::setUser(const QString &user)
{
    setText(mgr::kUser, user);
}
int ZQSNMPManager::walkLimit()
{
    return getInt(mgr::kWalkLimit);
}
void ZQSNMPManager::setWalkLimit(int limit)
{
    set(mgr::kWalkLimit, limit);
}

// ---- methods -----------------------------------------------------------------------------

QString ZQSNMPManager::config(const QString &setting)
{
    beginCall();
    QByteArray text;
    if (!stringToCString(setting, text))
        return QString();
    std::int64_t args[2] = { TextArgument(text.constData()), 0 };
    int lengths[2] = { int(text.size()), 0 };
    const int code = call(mgr::kConfig, 2, args, lengths);
    if (code != 0)
        return QString();
    const QString answer = cStringToString(ArgumentText(args[1]));
    refreshCodePage();
    return answer;
}

void ZQSNMPManager::discover()
{
    beginCall();
    call(mgr::kDiscover);
}
void ZQSNMPManager::doEvents()
{
    beginCall();
    call(mgr::kDoEvents);
}
void ZQSNMPManager::hashPasswords()
{
    beginCall();
    call(mgr::kHashPasswords);
}
void ZQSNMPManager::interrupt()
{
    beginCall();
    call(mgr::kInterrupt);
}
void ZQSNMPManager::reset()
{
    beginCall();
    call(mgr::kReset);
}

void ZQSNMPManager::sendGetBulkRequest(int nonRepeaters, int maxRepetitions)
{
    beginCall();
    std::int64_t args[2] = { nonRepeaters, maxRepetitions };
    int lengths[2] = {};
    call(mgr::kSendGetBulkRequest, 2, args, lengths);
}

void ZQSNMPManager::sendGetNextRequest()
{
    beginCall();
    call(mgr::kSendGetNextRequest);
}
void ZQSNMPManager::sendGetRequest()
{
    beginCall();
    call(mgr::kSendGetRequest);
}
void ZQSNMPManager::sendInformRequest()
{
    beginCall();
    call(mgr::kSendInformRequest);
}
void ZQSNMPManager::sendSetRequest()
{
    beginCall();
    call(mgr::kSendSetRequest);
}

QString ZQSNMPManager::value(const QString &oid)
{
    beginCall();
    QByteArray text;
    if (!stringToCString(oid, text))
        return QString();
    std::int64_t args[2] = { TextArgument(text.constData()), 0 };
    int lengths[2] = { int(text.size()), 0 };
    if (call(mgr::kValue, 2, args, lengths) != 0)
        return QString();
    return cStringToString(ArgumentText(args[1]), lengths[1] > 0 ? lengths[1] : -1);
}

void ZQSNMPManager::walk(const QString &oid)
{
    beginCall();
    QByteArray text;
    if (!stringToCString(oid, text))
        return;
    std::int64_t args[1] = { TextArgument(text.constData()) };
    int lengths[1] = { int(text.size()) };
    call(mgr::kWalk, 1, args, lengths);
}

// ---- events ------------------------------------------------------------------------------

void ZQSNMPManager::onBadPacket(
    const QByteArray &, const QString &, int, int, const QString &, int &)
{ }
void ZQSNMPManager::onDiscoveryRequest(
    const QByteArray &, int, int, const QString &, int, const QString &, int, int &)
{ }
void ZQSNMPManager::onDiscoveryResponse(
    const QByteArray &, int, int, const QString &, int, const QString &, int)
{ }
void ZQSNMPManager::onError(int, const QString &) { }
void ZQSNMPManager::onHashPassword(const QString &, int, QString &) { }
void ZQSNMPManager::onInformRequest(int, int, const QString &, const QString &, int,
    const QString &, int, int, int, const QString &, int &)
{ }
void ZQSNMPManager::onPacketTrace(const QByteArray &, int, const QString &, int) { }
void ZQSNMPManager::onReadyToSend() { }
void ZQSNMPManager::onReport(int, int, const QString &, const QString &, int, const QString &, int,
    int, int, const QString &)
{ }
void ZQSNMPManager::onResponse(int, int, const QString &, const QString &, int, const QString &,
    int, int, int, const QString &)
{ }
void ZQSNMPManager::onTrap(
    int, int, const QString &, const QString &, int, const QString &, int, const QString &, int)
{ }

int ZQSNMPManager::eventCallback(
    void *userData, int eventId, int argCount, std::int64_t *args, int *lengths)
{
    ZQSNMPManager *manager = static_cast<EventTarget *>(userData)->manager;
    return manager ? manager->handleEvent(eventId, argCount, args, lengths) : 0;
}

int ZQSNMPManager::handleEvent(int eventId, int argCount, std::int64_t *args, int *lengths)
{
    auto text = [&](int i) { return cStringToString(ArgumentText(args[i])); };
    // Owned copies: the engine reuses its buffers as soon as the handler returns.
    auto bytes = [&](int i) { return QByteArray(ArgumentText(args[i]), qMax(lengths[i], 0)); };
    auto integer = [&](int i) { return int(args[i]); };

    switch (eventId) {
    case kHostEventWait:
        // No event pump: asynchronous replies already arrive on the running event loop, and
        // pumping it from inside an SNMP call would re-enter the caller. The engine waits on
        // its socket for the whole time.
        return 0;
    case kHostEventStartNotify:
        if (argCount >= 3)
            startNotification(integer(0), integer(1), args[2]);
        return 0;
    case kHostEventStopNotify:
        if (argCount >= 1)
            stopNotification(args[0]);
        return 0;
    default:
        break;
    }
    if (m_destroying)
        return 0;

    switch (eventId) {
    case mgr::kBadPacket: {
        if (argCount < 6)
            break;
        int report = integer(5);
        onBadPacket(bytes(0), text(1), integer(2), integer(3), text(4), report);
        args[5] = report;
        break;
    }
    case mgr::kDiscoveryRequest: {
        if (argCount < 8)
            break;
        int respond = integer(7);
        onDiscoveryRequest(
            bytes(0), integer(1), integer(2), text(3), integer(4), text(5), integer(6), respond);
        args[7] = respond;
        break;
    }
    case mgr::kDiscoveryResponse:
        if (argCount >= 7)
            onDiscoveryResponse(
                bytes(0), integer(1), integer(2), text(3), integer(4), text(5), integer(6));
        break;
    case mgr::kError:
        if (argCount >= 2)
            onError(integer(0), text(1));
        break;
    case mgr::kHashPassword: {
        if (argCount < 3)
            break;
        QString hash = text(2);
        const QString before = hash;
        onHashPassword(text(0), integer(1), hash);
        if (hash != before) {
            QByteArray converted;
            if (stringToCString(hash, converted)) {
                m_hashOut = converted;
                args[2] = TextArgument(m_hashOut.constData());
            }
        }
        break;
    }
    case mgr::kInformRequest: {
        if (argCount < 11)
            break;
        int respond = integer(10);
        onInformRequest(integer(0), integer(1), text(2), text(3), integer(4), text(5), integer(6),
            integer(7), integer(8), text(9), respond);
        args[10] = respond;
        break;
    }
    case mgr::kPacketTrace:
        if (argCount >= 4)
            onPacketTrace(bytes(0), integer(1), text(2), integer(3));
        break;
    case mgr::kReadyToSend:
        onReadyToSend();
        break;
    case mgr::kReport:
        if (argCount >= 10)
            onReport(integer(0), integer(1), text(2), text(3), integer(4), text(5), integer(6),
                integer(7), integer(8), text(9));
        break;
    case mgr::kResponse:
        if (argCount >= 10)
            onResponse(integer(0), integer(1), text(2), text(3), integer(4), text(5), integer(6),
                integer(7), integer(8), text(9));
        break;
    case mgr::kTrap:
        if (argCount >= 9)
            onTrap(integer(0), integer(1), text(2), text(3), integer(4), text(5), integer(6),
                text(7), integer(8));
        break;
    default:
        break;
    }
    return 0;
}

// ---- socket notification on the event loop -----------------------------------------------

bool ZQSNMPManager::isWatchingSocket() const
{
    return !m_pNotifier.isNull();
}

void ZQSNMPManager::startNotification(int fd, int mask, std::int64_t &handle)
{
    const bool wantRead = mask & (kMaskRead | kMaskAccept);
    const bool wantWrite = mask & kMaskWrite;
    QObject *current = m_pNotifier.data();
    if (current && handle == reinterpret_cast<std::intptr_t>(current)
        && m_readNotifier->socket() == fd) {
        // The same socket with another mask: only the notifiers' states change. Reads pause
        // while data is not accepted, and writability is told once.
        m_readNotifier->setEnabled(wantRead);
        m_writeNotifier->setEnabled(wantWrite);
        return;
    }
    stopNotification(reinterpret_cast<std::intptr_t>(current));
    handle = 0;
    // A thread without an event dispatcher (a plain worker) never runs a loop: its blocking
    // calls poll the socket themselves.
    if (!QAbstractEventDispatcher::instance(QThread::currentThread()))
        return;

    auto *watch = new QObject;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, watch);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, watch);
    m_readNotifier->setEnabled(wantRead);
    m_writeNotifier->setEnabled(wantWrite);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this, fd] { runSocketPass(fd); });
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this, fd] { runSocketPass(fd); });
    m_pNotifier = watch;
    handle = reinterpret_cast<std::intptr_t>(watch);
}

void ZQSNMPManager::stopNotification(std::int64_t handle)
{
    QObject *watch = m_pNotifier.data();
    if (!watch || handle != reinterpret_cast<std::intptr_t>(watch))
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_readNotifier->disconnect(this);
    m_writeNotifier->disconnect(this);
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    m_pNotifier = nullptr;
    // Gone at once where nothing of it runs. A worker of a thread pool has an event
    // dispatcher but never returns to a loop, so a deferred deletion there would wait for the
    // end of the thread, which a pool kept busy never reaches: every walk on it left its
    // watch behind. Inside one of the watch's own notifications (a handler that closes the
    // socket), or from another thread, it goes once control is back in its event loop.
    if (m_socketPassDepth == 0 && watch->thread() == QThread::currentThread())
        delete watch;
    else
        watch->deleteLater();
}

void ZQSNMPManager::runSocketPass(int fd)
{
    if (!m_pObj)
        return;
    ++m_socketPasses;
    std::int64_t args[1] = { fd };
    int lengths[1] = {};
    // A handler may destroy this object during the pass: nothing of it is touched after the
    // engine returns unless it is still there, and the outermost pass then destroys the engine.
    SocketPass pass { m_pObj, nullptr };
    const bool outermost = !m_socketPass;
    if (outermost)
        m_socketPass = &pass;
    QPointer<ZQSNMPManager> self(this);
    ++m_socketPassDepth;
    SNMPMgr_Do(pass.engine, mgr::kSocketPass, 1, args, lengths);
    if (!self) {
        if (pass.orphanedTarget)
            SNMPMgr_Destroy(pass.engine);
        return;
    }
    --m_socketPassDepth;
    if (outermost)
        m_socketPass = nullptr;
}
