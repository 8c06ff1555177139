#pragma once

#include "platform/store/ManagedObjectModel.h"

#include <memory>

namespace model::entities {

// Raised when an entity, attribute or relationship changes; a store of an older version gains
// the new tables and columns when it is opened.
constexpr int kTarvikDataModelVersion = 1;

// The data model of the program's store, all in one place: every entity of the scan history,
// known networks, favourites and Wi-Fi history, with attribute types and defaults, transient
// attributes, relationships with their inverses and delete rules (cascade where the record
// owns the other, nullify otherwise). Each entity's objects are instances of the class of the
// same name. The model is not finished: StoreStack (or the caller) finishes it.
std::shared_ptr<platform::store::ManagedObjectModel> tarvikDataModel();

} // namespace model::entities
