#pragma once

#include <QMetaType>
#include <QString>

namespace platform::dnssd {

// What a browser reports: an instance (name "Office Printer", type "_ipp._tcp.", domain
// "local."), or, for the service-type meta-query, a type (name "_ipp", type "_tcp.local.").
struct ServiceInstance
{
    QString name;
    QString type;
    QString domain;
    int interfaceIndex = 0;

    friend bool operator==(const ServiceInstance &a, const ServiceInstance &b)
    {
        return a.name == b.name && a.type.compare(b.type, Qt::CaseInsensitive) == 0
            && a.domain.compare(b.domain, Qt::CaseInsensitive) == 0;
    }
};

} // namespace platform::dnssd

Q_DECLARE_METATYPE(platform::dnssd::ServiceInstance)
