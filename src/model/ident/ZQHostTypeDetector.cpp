/*
 * Classifies a host by its vendor name against three fragment lists read from a property-list
 * file. The table is loaded under a mutex on first need and kept as a shared constant, so searches
 * run outside the lock. A failed load is not stored, so the next call tries again.
 */
#include "model/ident/ZQHostTypeDetector.h"

#include "platform/Logging.h"
#include "platform/PropertyList.h"

ZQHostTypeDetector::ZQHostTypeDetector(QString tablePath)
    : m_tablePath(std::move(tablePath))
{ }

int ZQHostTypeDetector::detectHostType(const QString &vendor)
{
    static ZQHostTypeDetector shared;
    return shared.hostTypeForVendor(vendor);
}

std::shared_ptr<const ZQHostTypeDetector::Table> ZQHostTypeDetector::table()
{
    std::lock_guard lock(m_mutex);
    if (m_table)
        return m_table;
    const QVariantList lists = platform::PropertyList::readFile(m_tablePath).toList();
    if (lists.size() != 3) {
        qCWarning(lcModel) << "No Host Types Database found!";
        return nullptr;
    }
    auto table = std::make_shared<Table>();
    for (int i = 0; i < 3; ++i) {
        for (const QVariant &fragment : lists[i].toList()) {
            // An empty fragment would be contained in every vendor name, so it is skipped.
            if (!fragment.toString().isEmpty())
                (*table)[i].append(fragment.toString());
        }
    }
    m_table = std::move(table);
    return m_table;
}

int ZQHostTypeDetector::hostTypeForVendor(const QString &vendor)
{
    const auto fragments = table();
    if (!fragments)
        return PC;
    // The lists are searched in this order, so a vendor matching both the Mac and printer lists
    // gets Mac (1).
    constexpr HostType kTypes[] = { Mac, Printer, Router };
    for (int i = 0; i < 3; ++i) {
        for (const QString &fragment : (*fragments)[i]) {
            if (vendor.contains(fragment, Qt::CaseInsensitive))
                return kTypes[i];
        }
    }
    return PC;
}
