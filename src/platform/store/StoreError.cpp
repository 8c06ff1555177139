#include "platform/store/StoreError.h"

namespace platform::store {

QString StoreError::description() const
{
    if (sqliteCode)
        return QStringLiteral("%1 %2: %3 (sqlite %4)")
            .arg(domain)
            .arg(code)
            .arg(message)
            .arg(sqliteCode);
    return QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(message);
}

} // namespace platform::store
