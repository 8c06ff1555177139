/*
 * Formats an error as domain, code and message for logs, adding the engine's result code only when
 * nonzero.
 */
#include "platform/store/StoreError.h"

namespace platform::store {

QString StoreError::description() const
{
    if (sqliteCode)
        return QStringLiteral("%1 %2: %3 (sqlite %4)")
            .arg(domain, QString::number(code), message, QString::number(sqliteCode));
    return QStringLiteral("%1 %2: %3").arg(domain, QString::number(code), message);
}

} // namespace platform::store
