#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One static port forwarding of a base station, as the port-mapping tool lists it.
struct APBSStaticPortForwarding
{
    bool advertiseService = false;
    QString description;
    bool entryEnabled = false;
    QStringList hosts;
    QString ipAddress; // the first host, when there is one
    QString serviceName;
    QString serviceType;
    QString tcpPrivatePorts;
    QString tcpPublicPorts;
    QString udpPrivatePorts;
    QString udpPublicPorts;

    // Each field from the key of its name when present. The values must already have the
    // types APBSNatUtilInterface checks.
    static APBSStaticPortForwarding portForwardingWithDictionary(const QVariantMap &entry);
};
