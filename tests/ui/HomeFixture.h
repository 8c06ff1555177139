#pragma once

#include "UiTestSupport.h"
#include "model/entities/TarvikDataModel.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <sqlite3.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>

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

// Starts the program after a last run that left the scans of those names, and waits for the
// store's check of the file: false unless the window came up and the check found nothing to
// tell.
inline bool launchAfterLastRun(const QStringList &names)
{
    auto *delegate = TarvikX_AppDelegate::instance();
    if (!saveLastRunScans(delegate->applicationSupportDirectory(), names))
        return false;
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    QSignalSpy checked(
        delegate->storeStack(), &platform::store::StoreStack::integrityCheckFinished);
    delegate->applicationDidFinishLaunching();
    return delegate->windowController() && delegate->windowController()->isVisible()
        && checked.wait(30000) && uitest::visibleAlerts().isEmpty();
}

// A last run with many scans, their names long enough to fill some twenty pages of the scans'
// table: there are pages past those the start reads.
inline bool saveManyLastRunScans(const QString &folder)
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << QStringLiteral("scan %1 ").arg(i).repeated(20);
    return saveLastRunScans(folder, names);
}

// Overwrites the pages that `pages` (a query of the dbstat table answering page numbers) names
// with junk, as a failing disk would; false when it names none.
inline bool damagePages(const QString &path, const char *pages)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QList<qint64> numbers;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, pages, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        numbers << sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
    const qint64 size = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    sqlite3_close(db);
    QFile f(path);
    if (numbers.isEmpty() || size <= 0 || !f.open(QIODevice::ReadWrite))
        return false;
    for (const qint64 page : std::as_const(numbers))
        if (page <= 1 || !f.seek((page - 1) * size)
            || f.write(QByteArray(int(size), char(0x5a))) != size)
            return false;
    return true;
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

// Answers the shown damaged-store alert with "Start New Database" and answers the notice that
// a new store was started; null when there was no such alert or no such notice came.
inline QMessageBox *startNewDatabase()
{
    QMessageBox *box = uitest::openAlert(QStringLiteral("damagedStoreAlert"));
    QAbstractButton *startNew
        = box ? uitest::buttonTitled(box, QStringLiteral("Start New Database")) : nullptr;
    if (!startNew)
        return nullptr;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("store error")));
    startNew->click();
    if (!QTest::qWaitFor(
            [] { return uitest::openAlert(QStringLiteral("storeErrorAlert")) != nullptr; }))
        return nullptr;
    QMessageBox *notice = uitest::openAlert(QStringLiteral("storeErrorAlert"));
    return notice->text() == QStringLiteral("A new scan database was started.") ? notice : nullptr;
}

// Another connection holding the store's write lock, so that no save can go through.
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString &storePath)
    {
        m_held = sqlite3_open(qPrintable(storePath), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreWriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    bool isHeld() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

} // namespace homefixture
