#pragma once

#include "platform/store/StoreError.h"

class QLoggingCategory;

namespace platform::store {
class ManagedObjectContext;
}

namespace model {

using LoggingCategory = const QLoggingCategory &(*)();

// Saves `context`; a null context has nothing to save. A failed save is written to the log of
// `category` as "Core Data Unresolved error <description>, <message> in <where>", or as
// "Unresolved error <description>, <message>" without a place, and handed back through
// `error`. The changes stay pending, so the caller decides what the user is told.
bool saveContextOrLog(platform::store::ManagedObjectContext *context, LoggingCategory category,
    const char *where, platform::store::StoreError *error = nullptr);

} // namespace model
