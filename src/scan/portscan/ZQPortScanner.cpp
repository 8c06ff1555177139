#include "scan/portscan/ZQPortScanner.h"

#include "model/entities/ZQNetworkPort.h"
#include "model/entities/ZQPortScan.h"
#include "platform/Dispatch.h"
#include "platform/Logging.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "scan/portscan/ZQPortScannerDelegate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closes the probe socket and frees the lookup on every way out of a probe.
struct ProbeResources
{
    addrinfo *info = nullptr;
    int fd = -1;
    ~ProbeResources()
    {
        if (fd >= 0)
            ::close(fd);
        if (info)
            ::freeaddrinfo(info);
    }
};

void setPort(sockaddr *address, int port)
{
    // Only the low 16 bits of a number above 65535 reach the wire.
    const in_port_t wire = htons(static_cast<quint16>(port & 0xffff));
    if (address->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(address)->sin6_port = wire;
    else
        reinterpret_cast<sockaddr_in *>(address)->sin_port = wire;
}

} // namespace

ZQPortScanner::ZQPortScanner(double timeout, QObject *parent)
    : QObject(parent)
    // A time-out that is no number of seconds would make the wait undefined; it waits not at all.
    , m_timeout(std::isfinite(timeout) && timeout > 0 ? static_cast<float>(timeout) : 0.0f)
{ }

ZQPortScanner::~ZQPortScanner()
{
    m_shouldBeScanning = false;
    if (m_worker.joinable())
        m_worker.join();
}

double ZQPortScanner::scanDuration() const
{
    if (!m_scanStartDate.isValid())
        return 0.0;
    const QDateTime end = m_scanStopDate.isValid() ? m_scanStopDate : QDateTime::currentDateTime();
    return m_scanStartDate.msecsTo(end) / 1000.0;
}

void ZQPortScanner::asynchronousPortscanIPAtPorts(const QString &ip, const QList<int> &ports)
{
    if (m_worker.joinable()) {
        // A scanner serves one scan; a second start would leave two workers on one record.
        qCWarning(lcScan) << "port scanner started twice; ignored";
        return;
    }
    m_isScanning = true;
    m_shouldBeScanning = true;
    m_isFinished = false;
    m_numberOfResponses = 0;
    m_numberOfScannedPorts = 0;
    m_scanStartDate = QDateTime::currentDateTime();
    if (m_portScan) {
        const platform::store::UnrecordedChanges quiet(m_portScan.data());
        m_portScan->setTotalNumberOfPortsToScan(ports.size());
        m_portScan->setDate(m_scanStartDate);
    }
    // A record that held an earlier run shows this one from its start: until the first port
    // answers, its counts would otherwise still be the old run's against the new total.
    updateCoreDataWithFoundPort();
    m_worker
        = std::thread(&ZQPortScanner::workerLoop, this, QPointer<ZQPortScanner>(this), ip, ports);
}

void ZQPortScanner::asynchronousPortscanIPAtPort(const QString &ip, int port)
{
    asynchronousPortscanIPAtPorts(ip, { port });
}

void ZQPortScanner::workerLoop(
    QPointer<ZQPortScanner> self, const QString &ip, const QList<int> &ports)
{
    for (const int port : ports) {
        if (!m_shouldBeScanning)
            break;
        const bool open = synchronousPortscanIPAtPort(ip, port);
        {
            const std::lock_guard<std::mutex> hold(m_resultsLock);
            m_undelivered.emplace_back(port, open);
        }
        // Queued steps run on the main thread in the order they were queued, so the finish
        // step below always comes after the last port's step.
        platform::runOnMain([self] {
            if (self)
                self->deliverResults();
        });
    }
    platform::runOnMain([self] {
        if (self)
            self->finishStep();
    });
}

bool ZQPortScanner::synchronousPortscanIPAtPort(const QString &ip, int port) const
{
    ProbeResources probe;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const int lookup = ::getaddrinfo(ip.toLatin1().constData(), nullptr, &hints, &probe.info);
    if (lookup != 0 || !probe.info) {
        qCWarning(lcScan, "getaddrinfo error: %s", ::gai_strerror(lookup));
        return false;
    }
    const addrinfo *first = probe.info;
    probe.fd = ::socket(
        first->ai_family, first->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, first->ai_protocol);
    if (probe.fd < 0)
        return false;
    setPort(first->ai_addr, port);

    errno = 0;
    if (::connect(probe.fd, first->ai_addr, first->ai_addrlen) == 0)
        return true;
    // Anything but a connect in progress (unreachable network, refused on the spot) has
    // already failed; waiting would only cost the time-out.
    if (errno != EINPROGRESS)
        return false;

    const float t = m_timeout;
    const float whole = std::floor(t);
    timespec wait {};
    wait.tv_sec = static_cast<time_t>(whole);
    wait.tv_nsec = static_cast<long>(static_cast<long>((t - whole) * 1000000.0f) * 1000L);
    pollfd watch { probe.fd, POLLOUT, 0 };
    const int ready = ::ppoll(&watch, 1, &wait, nullptr);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    if (ready < 0)
        return false;
    // The socket turns writable both when the handshake completed and when it failed, and a
    // service that greets at once makes it readable too: only the socket's pending error
    // tells an open port from a refused one.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(probe.fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return false;
    if (pending != 0) {
        errno = pending;
        return false;
    }
    return true;
}

void ZQPortScanner::stopScan()
{
    m_shouldBeScanning = false;
    m_isScanning = false;
    if (m_portScan) {
        const platform::store::UnrecordedChanges quiet(m_portScan.data());
        m_portScan->setIsScanning(false);
    }
    m_scanStopDate = QDateTime::currentDateTime();
    updateCoreDataWithFoundPort();
}

void ZQPortScanner::stopScanAndWait()
{
    if (!m_worker.joinable())
        return;
    if (m_isScanning)
        stopScan();
    else
        m_shouldBeScanning = false;
    m_worker.join();
    finishStep();
}

void ZQPortScanner::deliverResults()
{
    std::vector<std::pair<int, bool>> results;
    {
        const std::lock_guard<std::mutex> hold(m_resultsLock);
        results.swap(m_undelivered);
    }
    for (const auto &[port, open] : results)
        portResult(port, open);
}

void ZQPortScanner::portResult(int port, bool open)
{
    if (open)
        ++m_numberOfResponses;
    ++m_numberOfScannedPorts;
    updateCoreDataWithFoundPort(open ? port : -1);
    if (!m_delegate)
        return;
    if (open)
        m_delegate->portScannerDidFindPort(this, port);
    else
        m_delegate->portScannerDidUpdateScanning(this);
}

void ZQPortScanner::finishStep()
{
    // Run at once by stopScanAndWait, the queued step finds the scan finished.
    if (m_isFinished)
        return;
    deliverResults();
    m_isFinished = true;
    m_isScanning = false;
    // The duration ends here, not whenever it is read later.
    if (!m_scanStopDate.isValid())
        m_scanStopDate = QDateTime::currentDateTime();
    if (m_portScan) {
        const platform::store::UnrecordedChanges quiet(m_portScan.data());
        m_portScan->setIsScanning(false);
    }
    updateCoreDataWithFoundPort();
    if (m_delegate)
        m_delegate->portScannerDidFinishScanning(this);
}

void ZQPortScanner::updateCoreDataWithFoundPort(int port)
{
    ZQPortScan *record = m_portScan;
    if (!record || record->isDeleted())
        return;
    // The scan's results: no step the user could take back.
    const platform::store::UnrecordedChanges quiet(record);
    if (port >= 0) {
        if (auto *context = record->managedObjectContext()) {
            auto *found = context->insertNewObject<ZQNetworkPort>();
            found->setNumber(port);
            record->addPortsObject(found);
        }
    }
    record->setIsScanning(m_isScanning);
    record->setIsFinished(m_isFinished);
    record->setNumberOfResponses(qint64(m_numberOfResponses));
    record->setNumberOfScannedPorts(qint64(m_numberOfScannedPorts));
    record->setScanDuration(scanDuration());
}
