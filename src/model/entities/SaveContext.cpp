/*
 * Saves a store context and turns a failed save into one warning line in a category the caller
 * picks, returning false and copying the error out only when asked.
 */
#include "model/entities/SaveContext.h"

#include "platform/store/ManagedObjectContext.h"

#include <QLoggingCategory>

namespace model {

bool saveContextOrLog(platform::store::ManagedObjectContext *context, LoggingCategory category,
    const char *where, platform::store::StoreError *error)
{
    platform::store::StoreError failure;
    if (!context || context->save(&failure))
        return true;
    // A null `where` drops the place from the message instead of formatting a null pointer.
    const QString text = where
        ? QStringLiteral("Core Data Unresolved error %1, %2 in %3")
              .arg(failure.description(), failure.message, QString::fromLatin1(where))
        : QStringLiteral("Unresolved error %1, %2").arg(failure.description(), failure.message);
    qCWarning(category).noquote() << text;
    if (error)
        *error = failure;
    return false;
}

} // namespace model
