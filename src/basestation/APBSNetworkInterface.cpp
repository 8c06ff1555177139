/*
 * Keeps the throughput history of one base-station interface. Counter samples enter through
 * addThroughputSnapshot, and calculateSpeedSnapshot turns the two newest into one interval speed
 * in kByte/s. recordInterval then files that interval into a bounded newest-first history, keeps
 * the running totals and the largest interval, and emits the signals the properties announce. The
 * combined Wi-Fi record skips the samples and sums the newest interval of each member, so its
 * members must have calculated theirs earlier in the same cycle.
 */
#include "basestation/APBSNetworkInterface.h"

#include <QCoreApplication>

namespace {

QString unitText(const char *unit)
{
    return QCoreApplication::translate("APBSNetworkInterface", unit);
}

} // namespace

APBSNetworkInterface::APBSNetworkInterface(const QString &description, QObject *parent)
    : QObject(parent)
    , m_description(description)
    , m_inSpeedUnit(unitText("kByte/s"))
    , m_outSpeedUnit(unitText("kByte/s"))
{ }

void APBSNetworkInterface::setBsdName(const QString &name)
{
    // Emits only on a real change. setInOctets, by contrast, emits on every call, so
    // totalDataInString is announced after each sample even when the counter stood still.
    if (m_bsdName == name)
        return;
    m_bsdName = name;
    emit bsdNameChanged();
}

void APBSNetworkInterface::setInOctets(quint64 v)
{
    m_inOctets = v;
    emit inOctetsChanged();
}

void APBSNetworkInterface::addThroughputSnapshot(
    APBSNetworkInterfaceThroughputSnapshot sample, const QDateTime &now)
{
    sample.timeOfArrival = now;
    // Index 0 is the newest sample. With kMaxSamples at 10, the list never grows past ten entries.
    m_samples.prepend(sample);
    if (m_samples.size() > kMaxSamples)
        m_samples.removeLast();
}

void APBSNetworkInterface::calculateSpeedSnapshot(const QDateTime &now)
{
    if (m_samples.size() < 2)
        return;
    const APBSNetworkInterfaceThroughputSnapshot &s0 = m_samples.at(0);
    const APBSNetworkInterfaceThroughputSnapshot &s1 = m_samples.at(1);
    // 2.1 seconds gives 2100 ms. If either of the two newest samples arrived longer ago than that,
    // the interval keeps its zero speeds but is still recorded, so a gap in the replies shows as a
    // zero speed.
    const qint64 staleMs = qint64(kStaleAfterSeconds * 1000);
    const bool stale
        = s0.timeOfArrival.msecsTo(now) > staleMs || s1.timeOfArrival.msecsTo(now) > staleMs;

    auto interval = std::make_shared<APBSNetworkInterfaceCalculatedSpeed>();
    qint64 scaledIn = 0;
    qint64 scaledOut = 0;
    if (!stale) {
        // The octet counters are 32 bits wide: while the station's clock went on, a smaller
        // value means the counter wrapped; a clock that went back means the agent restarted
        // and the counters began again, so that interval counts nothing.
        const bool clockWentOn = s0.timestamp >= s1.timestamp;
        auto difference = [clockWentOn](quint64 newer, quint64 older) -> qint64 {
            // The subtraction is done in 32 bits so a wrap still gives the true distance. For
            // example, newer 5 and older 4294967290 give 11 octets.
            return clockWentOn ? qint64(quint32(newer) - quint32(older)) : 0;
        };
        const float modifier = float(m_speedModifier);
        const float inScaled = modifier * float(difference(s0.inOctets, s1.inOctets));
        const float outScaled = modifier * float(difference(s0.outOctets, s1.outOctets));
        // The station's uptime counts hundredths of a second, so this is seconds. For example,
        // 204800 octets over 200 hundredths is 2 s, giving 102400 bytes/s, which
        // byteThroughputAsMiBi turns into 100 kByte/s.
        double dt = double(s0.timestamp - s1.timestamp) / 100.0;
        // Two samples with the same uptime would divide by zero, so one second is used instead.
        if (dt == 0)
            dt = 1.0;
        scaledIn = qint64(inScaled);
        scaledOut = qint64(outScaled);
        interval->inSpeed = byteThroughputAsMiBi(qint64(double(scaledIn) / dt));
        interval->outSpeed = byteThroughputAsMiBi(qint64(double(scaledOut) / dt));
    }
    // The sums take the scaled octet counts, not the speeds. A stale interval adds nothing to
    // them.
    addToSums(scaledIn, scaledOut);
    recordInterval(interval);
}

void APBSNetworkInterface::recordInterval(const APBSCalculatedSpeedRef &interval)
{
    m_intervals.prepend(interval);
    const qint64 largest = m_largest ? m_largest->largestValue() : 0;
    // The test is strictly greater, so an equal newer interval leaves the current largest in
    // place. An all-zero interval never becomes the largest while none is set, which keeps
    // isActive false.
    if (interval->largestValue() > largest)
        setLargest(interval);
    m_totalIn += interval->inSpeed;
    m_totalOut += interval->outSpeed;
    // The history is bounded at 43 intervals. The dropped interval's speeds leave the totals, and
    // the history is rescanned only if the dropped interval was the largest.
    if (m_intervals.size() > kMaxIntervals) {
        const APBSCalculatedSpeedRef oldest = m_intervals.takeLast();
        m_totalIn -= qint32(oldest->inSpeed);
        m_totalOut -= qint32(oldest->outSpeed);
        if (oldest == m_largest)
            determineLargestCalculatedSpeedItem();
    }
    emit calculatedSpeedArrayChanged();
}

void APBSNetworkInterface::determineLargestCalculatedSpeedItem()
{
    APBSCalculatedSpeedRef found;
    // Because the scan starts at zero, a history of only zero speeds ends with no largest
    // interval.
    qint64 largest = 0;
    for (const APBSCalculatedSpeedRef &interval : std::as_const(m_intervals)) {
        // Strictly larger: on a tie the newer interval, met first, stays.
        if (interval->inSpeed > largest) {
            largest = interval->inSpeed;
            found = interval;
        }
        if (interval->outSpeed > largest) {
            largest = interval->outSpeed;
            found = interval;
        }
    }
    setLargest(found);
}

void APBSNetworkInterface::clearSpeedHistory()
{
    m_samples.clear();
    m_intervals.clear();
    m_totalIn = 0;
    m_totalOut = 0;
    resetSums();
    setLargest(nullptr);
    emit calculatedSpeedArrayChanged();
}

void APBSNetworkInterface::setLargest(const APBSCalculatedSpeedRef &interval)
{
    // The comparison is by pointer, so only a different interval object emits
    // largestSpeedSnapshotChanged.
    if (m_largest == interval)
        return;
    m_largest = interval;
    emit largestSpeedSnapshotChanged();
}

QString APBSNetworkInterface::inSpeed()
{
    if (m_intervals.isEmpty())
        return QString();
    // This also rewrites m_inSpeedUnit, so inSpeedUnit matches the text only after inSpeed was
    // read.
    return userFormattedThroughputString(double(m_intervals.first()->inSpeed), &m_inSpeedUnit);
}

QString APBSNetworkInterface::outSpeed()
{
    if (m_intervals.isEmpty())
        return QString();
    return userFormattedThroughputString(double(m_intervals.first()->outSpeed), &m_outSpeedUnit);
}

std::optional<qint64> APBSNetworkInterface::inSpeedAsNumber() const
{
    if (m_intervals.isEmpty())
        return std::nullopt;
    return m_intervals.first()->inSpeed;
}

std::optional<qint64> APBSNetworkInterface::outSpeedAsNumber() const
{
    if (m_intervals.isEmpty())
        return std::nullopt;
    return m_intervals.first()->outSpeed;
}

bool APBSNetworkInterface::isActive() const
{
    return m_largest && (m_largest->inSpeed != 0 || m_largest->outSpeed != 0);
}

QString APBSNetworkInterface::totalDataInString() const
{
    return QString::number(m_inOctets);
}

qint64 APBSNetworkInterface::byteThroughputAsMiBi(qint64 bytesPerSecond)
{
    // The result is truncated, not rounded. For example, 1536 bytes/s gives 1.
    return qint64(qint32(double(bytesPerSecond) * (1.0 / 1024.0)));
}

QString APBSNetworkInterface::userFormattedThroughputString(
    double kiloBytesPerSecond, QString *unit)
{
    return miBiThroughputAsMiBiString(kiloBytesPerSecond, unit);
}

QString APBSNetworkInterface::miBiThroughputAsMiBiString(double kiloBytesPerSecond, QString *unit)
{
    const float v = float(kiloBytesPerSecond);
    QString text;
    QString u = unitText("kByte/s");
    // 2048 gives "2.00" in MByte/s, 512 gives "512", and 3.25 gives "3.2". Zero and negative
    // values give "0.0", always in kByte/s.
    if (v > 1024) {
        text = QString::asprintf("%.2f", double(v / 1024.0f));
        u = unitText("MByte/s");
    } else if (v > 10) {
        text = QString::asprintf("%.0f", double(v));
    } else if (v > 0) {
        text = QString::asprintf("%.1f", double(v));
    } else {
        text = QStringLiteral("0.0");
    }
    if (unit)
        *unit = u;
    return text;
}

void APBSNetworkCombinedInterface::addInterface(APBSNetworkInterface *member)
{
    // A null member or one already present is ignored, so each member counts once in the sum.
    if (member && !m_members.contains(member))
        m_members.append(member);
}

void APBSNetworkCombinedInterface::calculateSpeedSnapshot(const QDateTime &)
{
    // The sums are rebuilt on every call from the members' own running sums, rather than
    // accumulated here.
    resetSums();
    qint64 totalIn = 0;
    qint64 totalOut = 0;
    qint64 sumIn = 0;
    qint64 sumOut = 0;
    for (APBSNetworkInterface *member : std::as_const(m_members)) {
        // If any member has no interval yet, the combined record adds nothing and its sums stay
        // zero. The signal is still emitted.
        if (member->calculatedSpeedArray().isEmpty()) {
            emit calculatedSpeedArrayChanged();
            return;
        }
        totalIn += member->calculatedSpeedArray().first()->inSpeed;
        totalOut += member->calculatedSpeedArray().first()->outSpeed;
        sumIn += member->sumInOctets();
        sumOut += member->sumOutOctets();
    }
    addToSums(sumIn, sumOut);
    auto interval = std::make_shared<APBSNetworkInterfaceCalculatedSpeed>();
    interval->inSpeed = totalIn;
    interval->outSpeed = totalOut;
    recordInterval(interval);
}
