#include "platform/netlink/PowerKeys.h"

#include "platform/netlink/Sysfs.h"

#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>

namespace platform::PowerKeys {

namespace {

// ethtool's Wake-on-LAN settings, when the kernel gives them: reading them needs
// CAP_NET_ADMIN (the ioctl and ethtool netlink's WOL_GET alike), so an ordinary user gets none.
std::optional<bool> ethtoolWakesOnMagicPacket(const QString &interface)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ethtool_wolinfo wol {};
    wol.cmd = ETHTOOL_GWOL;
    ifreq request {};
    const QByteArray name = interface.toLocal8Bit();
    std::strncpy(request.ifr_name, name.constData(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char *>(&wol);
    const bool ok = ::ioctl(fd, SIOCETHTOOL, &request) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return (wol.wolopts & WAKE_MAGIC) != 0;
}

// Without ethtool's answer, the device's wakeup switch in sysfs stands in: the common drivers
// arm it together with Wake-on-LAN, and anyone may read it.
bool wakesOnMagicPacket(const QString &interface)
{
    if (const std::optional<bool> answer = ethtoolWakesOnMagicPacket(interface))
        return *answer;
    return Sysfs::readLine(QStringLiteral("class/net/%1/device/power/wakeup").arg(interface))
        == QLatin1String("enabled");
}

QStringList supplies()
{
    return QDir(Sysfs::root() + QStringLiteral("/class/power_supply"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString supplyAttribute(const QString &supply, const char *attribute)
{
    return Sysfs::readLine(
        QStringLiteral("class/power_supply/%1/%2").arg(supply, QLatin1String(attribute)));
}

// A battery of the machine itself; batteries of mice and headsets have the scope "Device".
bool hasSystemBattery()
{
    for (const QString &supply : supplies()) {
        if (supplyAttribute(supply, "type") == QLatin1String("Battery")
            && supplyAttribute(supply, "scope") != QLatin1String("Device"))
            return true;
    }
    return false;
}

} // namespace

QVariantMap currentSettings()
{
    bool wakeOnLan = false;
    for (const SysfsLink &link : Sysfs::links()) {
        if (link.physical && link.kind == LinkKind::Ethernet && wakesOnMagicPacket(link.name)) {
            wakeOnLan = true;
            break;
        }
    }
    QVariantMap settings { { QStringLiteral("Wake On LAN"), wakeOnLan } };
    if (hasSystemBattery())
        settings.insert(QStringLiteral("Wake On Clamshell Open"), true);
    return settings;
}

QVariantMap powerAdapter()
{
    for (const QString &supply : supplies()) {
        if (supplyAttribute(supply, "type") == QLatin1String("Mains")
            && supplyAttribute(supply, "online") == QLatin1String("1"))
            return { { QStringLiteral("Online"), true }, { QStringLiteral("Name"), supply } };
    }
    return {};
}

} // namespace platform::PowerKeys
