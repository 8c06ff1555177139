/*
 * Reads network-link and machine facts from files under a sysfs root that can be replaced,
 * together with a machine-info path. Both paths are process-wide strings behind one mutex, so they
 * can be pointed at a fixture. readLine() is the bounded single-line reader that everything else
 * uses. link() builds one record from class/net/<name>, with kindOf() classifying it. links()
 * gathers the records for every entry and orders them by interface index.
 */
#include "platform/netlink/Sysfs.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace platform {

namespace {

QMutex s_mutex;
QString s_root = QStringLiteral("/sys");
QString s_machineInfo = QStringLiteral("/etc/machine-info");

// ARPHRD_ETHER: Ethernet and everything that frames like it (Wi-Fi, bonds, VLANs, veth).
constexpr int kArpHardwareEther = 1;

// dir is relative to the root. A missing or unreadable type file reads as 0, which gives
// Unsupported. The checks run in order (wireless, bond, VLAN, bridge), so a device matching
// several gets the first kind, and any other Ethernet-framed link counts as Ethernet.
LinkKind kindOf(const QString &dir)
{
    if (Sysfs::readLine(dir + QStringLiteral("/type")).toInt() != kArpHardwareEther)
        return LinkKind::Unsupported;
    QString devType;
    QFile uevent(Sysfs::root() + QLatin1Char('/') + dir + QStringLiteral("/uevent"));
    if (uevent.open(QIODevice::ReadOnly)) {
        // mid(8) drops the "DEVTYPE=" prefix. If several such lines appear, the last one wins.
        for (const QByteArray &line : uevent.readAll().split('\n')) {
            if (line.startsWith("DEVTYPE="))
                devType = QString::fromLatin1(line.mid(8)).trimmed();
        }
    }
    const QString base = Sysfs::root() + QLatin1Char('/') + dir;
    if (devType == QLatin1String("wlan") || QFileInfo::exists(base + QStringLiteral("/wireless"))
        || QFileInfo::exists(base + QStringLiteral("/phy80211")))
        return LinkKind::IEEE80211;
    if (devType == QLatin1String("bond") || QFileInfo::exists(base + QStringLiteral("/bonding")))
        return LinkKind::Bond;
    if (devType == QLatin1String("vlan"))
        return LinkKind::VLAN;
    // A bridge, like the desktop platform's bridge interfaces, is no scan target of its own.
    if (devType == QLatin1String("bridge") || QFileInfo::exists(base + QStringLiteral("/bridge")))
        return LinkKind::Unsupported;
    return LinkKind::Ethernet;
}

} // namespace

QString Sysfs::root()
{
    QMutexLocker lock(&s_mutex);
    return s_root;
}

void Sysfs::setRoot(const QString &root)
{
    QMutexLocker lock(&s_mutex);
    s_root = root;
}

QString Sysfs::machineInfoPath()
{
    QMutexLocker lock(&s_mutex);
    return s_machineInfo;
}

void Sysfs::setMachineInfoPath(const QString &path)
{
    QMutexLocker lock(&s_mutex);
    s_machineInfo = path;
}

QString Sysfs::readLine(const QString &relativePath)
{
    QFile file(root() + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // sysfs attributes are one short line; a bounded read keeps a broken fixture harmless.
    return QString::fromUtf8(file.read(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

SysfsLink Sysfs::link(const QString &name)
{
    SysfsLink link;
    // Names such as "a/b" or "../x" could leave class/net, so they are rejected. The returned
    // record then has an empty name, which links() uses to skip the entry.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return link;
    const QString dir = QStringLiteral("class/net/") + name;
    if (!QFileInfo(root() + QLatin1Char('/') + dir).isDir())
        return link;
    link.name = name;
    // A missing ifindex reads as 0.
    link.index = readLine(dir + QStringLiteral("/ifindex")).toInt();
    link.kind = kindOf(dir);
    const QString address = readLine(dir + QStringLiteral("/address")).toLower();
    // A link that reports an all-zero address keeps an empty hardware address.
    if (address != QLatin1String("00:00:00:00:00:00"))
        link.hardwareAddress = address;
    // A link counts as physical only when its directory has a device entry.
    link.physical = QFileInfo::exists(root() + QLatin1Char('/') + dir + QStringLiteral("/device"));
    return link;
}

QList<SysfsLink> Sysfs::links()
{
    QList<SysfsLink> result;
    const QDir dir(root() + QStringLiteral("/class/net"));
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        SysfsLink entry = link(name);
        if (!entry.name.isEmpty())
            result.append(entry);
    }
    // The sort is stable, so links with equal indexes, such as several at 0, keep the directory
    // listing's order.
    std::stable_sort(result.begin(), result.end(),
        [](const SysfsLink &a, const SysfsLink &b) { return a.index < b.index; });
    return result;
}

QString Sysfs::modelName()
{
    // The DMI product name is used first, and the device-tree model only when that is empty; when
    // both are missing the result is empty.
    QString model = readLine(QStringLiteral("class/dmi/id/product_name"));
    if (model.isEmpty()) {
        // The device-tree model ends in a NUL byte.
        model = readLine(QStringLiteral("firmware/devicetree/base/model")).remove(QChar(0));
    }
    return model.trimmed();
}

} // namespace platform
