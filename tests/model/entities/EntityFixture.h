/*
 * Builds the program's data model, finishes it and opens a store file in a temporary folder, with
 * a main-queue context on that store. Tests make further contexts on the same store with
 * newContext.
 */
#pragma once

#include "model/entities/TarvikDataModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreCoordinator.h"

#include <memory>

#include <QTemporaryDir>

// A fresh store of the program's model in a temporary folder, with a main context on it.
struct EntityFixture
{
    EntityFixture()
    {
        auto model = model::entities::tarvikDataModel();
        model->finish();
        store = platform::store::StoreCoordinator::open(
            model, dir.filePath(QStringLiteral("storedata")));
        ctx = std::make_unique<platform::store::ManagedObjectContext>(
            platform::store::ManagedObjectContext::ConcurrencyType::MainQueue, store);
    }
    std::unique_ptr<platform::store::ManagedObjectContext> newContext() const
    {
        return std::make_unique<platform::store::ManagedObjectContext>(
            platform::store::ManagedObjectContext::ConcurrencyType::MainQueue, store);
    }

    // Declared before store and ctx, so the folder exists when the constructor body opens the
    // store in it. Members are destroyed in reverse order: the context, then the store, then the
    // folder.
    QTemporaryDir dir;
    std::shared_ptr<platform::store::StoreCoordinator> store;
    std::unique_ptr<platform::store::ManagedObjectContext> ctx;
};
