#pragma once

#include <QString>
#include <QVariantMap>

#include <cerrno>
#include <cstring>

namespace platform {

// A failure as a value: a domain, a code and optional details. Probes report POSIX errors
// with errno as the code, and name look-ups report host-resolution errors (1 no usable
// address, 2 resolution failed with the getaddrinfo failure number under GetAddrInfoFailureKey).
struct Error
{
    static inline const QString PosixDomain = QStringLiteral("NSPOSIXErrorDomain");
    static inline const QString HostResolutionDomain = QStringLiteral("kCFErrorDomainCFNetwork");
    static inline const QString GetAddrInfoFailureKey = QStringLiteral("kCFGetAddrInfoFailureKey");

    QString domain;
    int code = 0;
    QVariantMap userInfo;

    bool isNull() const { return domain.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    static Error posix(int code) { return {PosixDomain, code, {}}; }
    static Error hostResolution(int code, int gaiFailure = 0)
    {
        Error e{HostResolutionDomain, code, {}};
        if (gaiFailure != 0)
            e.userInfo.insert(GetAddrInfoFailureKey, gaiFailure);
        return e;
    }

    QString description() const
    {
        if (domain == PosixDomain)
            return QString::fromLocal8Bit(std::strerror(code));
        return QStringLiteral("%1 error %2").arg(domain).arg(code);
    }
};

} // namespace platform
