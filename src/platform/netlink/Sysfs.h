#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Kind of a network link as the rest of the program names it. Only these kinds make interface
// records; everything else (loopback, bridges, tunnels, PPP) is left out.
enum class LinkKind
{
    Unsupported,
    Ethernet,
    IEEE80211,
    Bond,
    VLAN,
};

// One network link as sysfs describes it.
struct SysfsLink
{
    QString name;
    int index = 0;
    LinkKind kind = LinkKind::Unsupported;
    QString hardwareAddress; // lower-case "aa:bb:cc:dd:ee:ff", empty when the link has none
    bool physical = false; // backed by a device (a NIC), not made in software
};

// Reads the files under the sysfs root. The root is "/sys" unless a test points it at a
// fixture tree (links this kernel cannot create, such as bonds and VLANs, come from there).
class Sysfs
{
public:
    static QString root();
    static void setRoot(const QString &root);
    // The file with the pretty host name ("/etc/machine-info" unless a test moves it).
    static QString machineInfoPath();
    static void setMachineInfoPath(const QString &path);

    // First line of a file below the root, trimmed; empty when it cannot be read.
    static QString readLine(const QString &relativePath);

    // Every link under class/net, by interface index.
    static QList<SysfsLink> links();
    static SysfsLink link(const QString &name);

    // The machine's model: the firmware's product name, else the device-tree model.
    static QString modelName();
};

} // namespace platform
