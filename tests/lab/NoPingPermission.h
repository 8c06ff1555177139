#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

namespace lab {

// While it lives, this process is a user that may not ping: the namespace lets no group open
// ping sockets, and the calling thread, and every thread it starts from now on, lacks
// CAP_NET_RAW for raw sockets. The kernel refuses both, as it does for an ordinary user on a
// machine that allows neither. The capability stays permitted, so it comes back at the end;
// programs the test starts get their capabilities anew, as root's always do.
// Threads that exist already keep theirs: create what must not ping after this object.
class NoPingPermission
{
public:
    NoPingPermission()
    {
        QFile range(QString::fromLatin1(kRangeFile));
        if (!range.open(QIODevice::ReadOnly))
            return;
        m_savedRange = range.readAll().trimmed().replace('\t', ' ');
        range.close();
        if (!writeRange("1 0") || !setRawCapability(false))
            return;
        m_active = true;
    }
    ~NoPingPermission()
    {
        setRawCapability(true);
        if (!m_savedRange.isEmpty())
            writeRange(m_savedRange);
    }
    NoPingPermission(const NoPingPermission &) = delete;
    NoPingPermission &operator=(const NoPingPermission &) = delete;

    // False when the permission could not be taken away (not root, no namespace of our own).
    bool active() const { return m_active; }

private:
    static constexpr const char *kRangeFile = "/proc/sys/net/ipv4/ping_group_range";

    static bool writeRange(const QByteArray &text)
    {
        QFile range(QString::fromLatin1(kRangeFile));
        return range.open(QIODevice::WriteOnly) && range.write(text + '\n') > 0;
    }

    static bool setRawCapability(bool effective)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        const unsigned bit = 1u << (CAP_NET_RAW % 32);
        if (effective)
            data[CAP_NET_RAW / 32].effective |= bit;
        else
            data[CAP_NET_RAW / 32].effective &= ~bit;
        return syscall(SYS_capset, &header, data) == 0;
    }

    QByteArray m_savedRange;
    bool m_active = false;
};

} // namespace lab
