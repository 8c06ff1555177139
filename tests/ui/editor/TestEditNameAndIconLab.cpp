#include "lab/Lab.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/editor/IconSetItemsModel.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// A lab host named and drawn as a new user would: from the host list's menu, then kept by
// the next scan of the same device.
class TestEditNameAndIconLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void renameALabHostFromTheHostList();

private:
    static constexpr int ScanTimeoutMs = 120000;
};

void TestEditNameAndIconLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    auto &defaults = platform::UserDefaults::standard();
    defaults.registerBundledDefaults();
    defaults.remove(QString::fromLatin1(TarvikX_AppDelegate::WindowRestorationKey));
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestEditNameAndIconLab::renameALabHostFromTheHostList()
{
    TARVIK_REQUIRE_LAB();
    platform::UserDefaults::standard().setValue(QStringLiteral("pTarvikXFirstBoot"), true);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->resize(1000, 680);
    w->show();
    ScanInteractionController *mode = w->scanInteractionController();
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    const lab::LabHost nas = lab::Lab::hostWithRole("netbios");
    CurrentScanArrayController *list = mode->currentScanArrayController();
    auto rowOf = [&](const QString &ip) {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->recordAtRow(row)->hostIP() == ip)
                return row;
        return -1;
    };
    const int row = rowOf(nas.ip);
    QVERIFY2(row >= 0, qPrintable(nas.ip + " not in the list"));

    // The host list's menu, opened on the host's row.
    mode->setClickedRow(row);
    QAction *edit = mode->hostMenu()->actions().first();
    QCOMPARE(edit->text(), QString("Edit Name and Icon..."));
    edit->trigger();
    EditNameAndIconManager *manager = EditNameAndIconManager::sharedManager();
    QVERIFY(manager->popover() && manager->popover()->isVisible());
    EditNameAndIconViewController *content = manager->editViewContentViewController();
    QCOMPARE(content->nameTextField()->text(), list->recordAtRow(row)->name());
    QTest::keyClicks(content->nameTextField(), QStringLiteral(" in the hall"));
    const QString typed = content->nameTextField()->text();

    // A set picked from the pop-up, an icon clicked in the grid.
    QComboBox *sets = content->iconCategoryPopUpButton();
    const int network = sets->findText(QStringLiteral("Network devices"));
    QVERIFY(network >= 0);
    sets->setCurrentIndex(network);
    emit sets->activated(network);
    QListView *grid = content->iconsCollectionView();
    QModelIndex disk;
    for (int i = 0; i < grid->model()->rowCount(); ++i)
        if (grid->model()->index(i, 0).data(IconSetItemsModel::IconNameRole)
            == QStringLiteral("com.apple.time-capsule"))
            disk = grid->model()->index(i, 0);
    QVERIFY(disk.isValid());
    grid->scrollTo(disk);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(disk).center());
    QTest::mouseClick(content->confirmButton(), Qt::LeftButton);
    QVERIFY(!manager->popover());

    QTRY_COMPARE(list->data(list->index(row), Qt::DisplayRole).toString(), typed);
    QCOMPARE(list->recordAtRow(row)->icon(), QString("com.apple.time-capsule"));

    // The next scan finds the same device and shows it as the user named it.
    w->scanButtonPressed();
    QVERIFY(mode->isInScanMode());
    QTRY_VERIFY_WITH_TIMEOUT(!mode->isInScanMode(), ScanTimeoutMs);
    const int again = rowOf(nas.ip);
    QVERIFY(again >= 0);
    QCOMPARE(list->recordAtRow(again)->name(), typed);
    QCOMPARE(list->recordAtRow(again)->icon(), QString("com.apple.time-capsule"));
    w->close();
}

TARVIK_ISOLATED_TEST_MAIN(TestEditNameAndIconLab)
#include "TestEditNameAndIconLab.moc"
