#pragma once

#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

// A home as the last run left it, and a home that cannot be written, for the launch tests.
namespace homefixture {

inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The scans of a last run, named so, in the store of `folder`, closed cleanly.
inline bool saveLastRunScans(const QString &folder, const QStringList &names)
{
    platform::store::StoreStack last(model::entities::tarvikDataModel, folder);
    platform::store::ManagedObjectContext *ctx = last.managedObjectContext();
    if (!ctx)
        return false;
    for (const QString &name : names)
        ctx->insertNewObject<ZQNetworkScan>()->setName(name);
    return ctx->save();
}

// Makes `folder` read-only as a read-only file system would (the test runs as root, whom
// permissions do not stop), in the test's own mount namespace.
inline bool mountReadOnly(const QString &folder)
{
    auto mount = [](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("mount"), args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
    };
    return mount({ QStringLiteral("--bind"), folder, folder })
        && mount({ QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder });
}

} // namespace homefixture
