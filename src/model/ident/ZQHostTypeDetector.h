#pragma once

#include <array>
#include <memory>
#include <mutex>

#include <QString>
#include <QStringList>

// Sorts a host into PC, Mac, printer or router by fragments of its vendor's name. The table
// is read once and never changes afterwards, so detection is safe from any thread.
class ZQHostTypeDetector
{
public:
    // The host-type numbers stored with each host.
    enum HostType
    {
        PC = 0,
        Mac = 1,
        Router = 2,
        Printer = 3,
        OwnDevice = 4
    };

    explicit ZQHostTypeDetector(QString tablePath = QStringLiteral(":/hostTypes.plist"));
    Q_DISABLE_COPY(ZQHostTypeDetector)

    // Over the process-wide table.
    static int detectHostType(const QString &vendor);

    // Mac fragments first, then printer, then router; PC when none is contained or there is
    // no table (a missing table is tried again on the next call).
    int hostTypeForVendor(const QString &vendor);

private:
    using Table = std::array<QStringList, 3>; // Mac, printer, router fragments

    std::shared_ptr<const Table> table();

    const QString m_tablePath;
    std::mutex m_mutex;
    std::shared_ptr<const Table> m_table;
};
