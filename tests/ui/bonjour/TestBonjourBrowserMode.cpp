#include "bonjour/BonjourColumns.h"
#include "bonjour/BonjourDomainEditorModel.h"
#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourPublishList.h"
#include "bonjour/BonjourServiceDetails.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "ui/UiTestSupport.h"
#include "ui/bonjour/BonjourBrowserCells.h"
#include "ui/bonjour/BonjourBrowserDomainEditor.h"
#include "ui/bonjour/BonjourBrowserInteractionController.h"
#include "ui/bonjour/BonjourServicePublisherViewController.h"
#include "ui/shell/ShellNotifications.h"
#include "ui/widgets/ZQTableView.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace bonjour;

namespace {

QStringList popUpTitles(QComboBox *box)
{
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles << (box->itemText(i).isEmpty() ? QStringLiteral("-") : box->itemText(i));
    return titles;
}

// One of the browser's two list sheets, open, with what a test touches.
struct ListSheet
{
    QDialog *sheet;
    QTableView *table;
    QPushButton *minus;
    QPushButton *save;
};

// Stores three entries in both lists ("a.test.", "b.test.", "c.test."; a service's type is
// its name), then opens the domain editor or the sheet of services over the mode.
ListSheet openListSheet(
    platform::UserDefaults &defaults, BonjourBrowserInteractionController &mode, bool domains)
{
    QList<UserDomainEntry> userDomains;
    QList<ZQBBPublishedServiceEntry> services;
    for (const QString name : { "a.test.", "b.test.", "c.test." }) {
        userDomains.append({ name, true });
        services.append({ name, name, std::nullopt, std::nullopt });
    }
    storeUserDomains(defaults, userDomains);
    saveServicesToPublish(defaults, services);
    if (domains) {
        mode.manageUserBrowseDomains();
        BonjourBrowserDomainEditor *editor = mode.bonjourBrowserDomainEditor();
        return { editor, editor->userDomainsTableView(), editor->removeButton(),
            editor->saveButton() };
    }
    mode.managePublishedServicesButtonPressed();
    BonjourServicePublisherViewController *publisher = mode.servicePublisherViewController();
    return { publisher, publisher->tableView(), publisher->removeButton(),
        publisher->saveButton() };
}

QStringList shownRows(QAbstractItemView *view)
{
    QStringList rows;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        rows << view->model()->index(i, 0).data().toString();
    return rows;
}

} // namespace

class TestBonjourBrowserMode : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void popUpAndLabelFollowTheDomains();
    void searchFollowsTheBrowseMode();
    void modesFollowTheSettingInEveryWindow();
    void hostNamesReadAsInTheHostList();
    void focusMovesBetweenColumns();
    void selectionIsStrongWhereTheKeyboardIs();
    void closedPopUpStepsOverTheManageItem_data();
    void closedPopUpStepsOverTheManageItem();
    void manageItemOpensTheEditorFromTheOpenPopUp();
    void domainEditorSavesAndCancels();
    void publishSheetRoundTrip();
    void publishSheetNamesTheAddedRowAsTyped();
    void publishedNameDropsControlCharacters();
    void unreadablePublishListIsKeptUntilSaved();
    void minusOrDeleteRemovesTheSelectedRow_data();
    void minusOrDeleteRemovesTheSelectedRow();
    void sheetCellsAreEditedInPlace_data();
    void sheetCellsAreEditedInPlace();
    void connectBarFollowsThePalette_data();
    void connectBarFollowsThePalette();

private:
    QTemporaryDir *m_dir = nullptr;
    platform::UserDefaults *m_defaults = nullptr;
};

void TestBonjourBrowserMode::init()
{
    m_dir = new QTemporaryDir;
    m_defaults = new platform::UserDefaults(m_dir->filePath(QStringLiteral("defaults.conf")));
}

void TestBonjourBrowserMode::cleanup()
{
    delete m_defaults;
    delete m_dir;
}

void TestBonjourBrowserMode::popUpAndLabelFollowTheDomains()
{
    storeUserDomains(*m_defaults, { { "u.example.", true }, { "off.example.", false } });
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.resize(1000, 600);
    mode.show();
    QCOMPARE(mode.bonjourDomain(), QStringLiteral("local."));
    QCOMPARE(mode.nameTextField()->labelText(), QStringLiteral("local."));
    // What the system reports arrives in bursts; the menu is rebuilt at the end of each.
    mode.domainList()->didFindDomain(QStringLiteral("local."), true);
    mode.domainList()->didFindDomain(QStringLiteral("b.example."), false);
    QCOMPARE(popUpTitles(mode.domainsPopUpButton()),
        QStringList({ "System:", "b.example.", "local.", "-", "User:", "u.example.", "-",
            "Manage Bonjour Domains..." }));
    QCOMPARE(mode.domainsPopUpButton()->currentText(), QStringLiteral("local."));
    QCOMPARE(mode.domainIconImageView()->property("domainMenuKind").toInt(),
        int(DomainIcon::ThisComputer));

    // The label cycles: local. -> u.example. -> b.example. (first after the last).
    QTest::mouseClick(mode.nameTextField(), Qt::LeftButton);
    QCOMPARE(mode.bonjourDomain(), QStringLiteral("u.example."));
    QCOMPARE(mode.domainsPopUpButton()->currentText(), QStringLiteral("u.example."));
    QCOMPARE(
        mode.domainIconImageView()->property("domainMenuKind").toInt(), int(DomainIcon::Bonjour));
    QTest::mouseClick(mode.nameTextField(), Qt::LeftButton);
    QCOMPARE(mode.bonjourDomain(), QStringLiteral("b.example."));
    QCOMPARE(mode.serviceViewController()->bonjourDomain(), QStringLiteral("b.example."));
    QCOMPARE(mode.hostViewController()->bonjourDomain(), QStringLiteral("b.example."));

    // A withdrawn domain leaves the pop-up; the current domain stays.
    mode.domainList()->didRemoveDomain(QStringLiteral("b.example."), false);
    QVERIFY(!popUpTitles(mode.domainsPopUpButton()).contains("b.example."));
    QCOMPARE(mode.bonjourDomain(), QStringLiteral("b.example."));

    // Choosing from the pop-up: headings do nothing, a domain becomes current.
    QComboBox *box = mode.domainsPopUpButton();
    const int heading = box->findText(QStringLiteral("User:"));
    QVERIFY(!(qobject_cast<QStandardItemModel *>(box->model())->item(heading)->flags()
        & Qt::ItemIsEnabled));
    emit box->activated(box->findText(QStringLiteral("local.")));
    QCOMPARE(mode.bonjourDomain(), QStringLiteral("local."));
}

void TestBonjourBrowserMode::searchFollowsTheBrowseMode()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    QLineEdit search;
    mode.setSearchField(&search);
    BonjourServiceColumn *column = mode.serviceViewController();
    for (const char *name : { "_ssh", "_http", "_ipp" })
        column->didFindService({ QString::fromLatin1(name), "_tcp.local.", "local.", 1 }, false);
    column->resolvedService("Shell", "_ssh._tcp.", "local.", "shellbox.local.");
    column->resolvedService("Web", "_http._tcp.", "local.", "webbox.local.");
    // Sorted by description, row 0 selected at once, count shown.
    QCOMPARE(shownRows(mode.firstColumnTable()),
        QStringList({ "Internet Printing (IPP)", "Secure Shell (SSH)", "Web Server (HTTP)" }));
    QCOMPARE(mode.firstColumnTable()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(mode.firstCollumCountLabel()->text(), QStringLiteral("3"));
    // The first row to arrive was selected while it was row 0.
    QCOMPARE(mode.hostViewController()->serviceToWatch()->name, QStringLiteral("_ssh"));

    search.setText(QStringLiteral("sH"));
    QCOMPARE(shownRows(mode.firstColumnTable()), QStringList({ "Secure Shell (SSH)" }));

    // The other mode's list takes the filter; the first list shows everything again.
    emit mode.browseModeControl()->activated(1);
    QVERIFY(m_defaults->boolValue(kBrowseByHostModeKey));
    QCOMPARE(mode.firstCollumHeaderTF()->text(), QStringLiteral("Host Name"));
    column->resolvedService("Shell", "_ssh._tcp.", "local.", "shellbox.local.");
    column->resolvedService("Web", "_http._tcp.", "local.", "webbox.local.");
    QCOMPARE(shownRows(mode.firstColumnTable()), QStringList({ "shellbox" }));
    QCOMPARE(shownRows(mode.secondColumnTable()), QStringList({ "Secure Shell (SSH)" }));
    search.clear();
    QCOMPARE(shownRows(mode.firstColumnTable()), QStringList({ "shellbox", "webbox" }));

    // Raw names after the display-mode switch (applied a moment later).
    mode.displayModeControl()->setChecked(true);
    QTRY_COMPARE(shownRows(mode.secondColumnTable()), QStringList({ "_ssh._tcp." }));

    // Another domain empties the columns; nothing of the old host stays selected.
    mode.setBonjourDomain(QStringLiteral("other.example."));
    QVERIFY(shownRows(mode.firstColumnTable()).isEmpty());
    QVERIFY(mode.serviceViewController()->selectedHost().isEmpty());
    QVERIFY(shownRows(mode.secondColumnTable()).isEmpty());
    QVERIFY(!mode.serviceDetailsViewController()->serviceToWatch());
}

// Browsed by host, the host column shows each host's name as the host list shows a name from
// the network: a control byte the name service wrote as "\007" reads "\x07", escaped once,
// and a backslash in a label stands alone.
void TestBonjourBrowserMode::hostNamesReadAsInTheHostList()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    emit mode.browseModeControl()->activated(1);
    BonjourServiceColumn *column = mode.serviceViewController();
    column->resolvedService("Shell", "_ssh._tcp.", "local.", "Lab\\007Box.local.");
    column->resolvedService("Web", "_http._tcp.", "local.", "Office\\\\Share.local.");
    column->resolvedService("Files", "_smb._tcp.", "local.", "a\\.b.local.");
    QCOMPARE(shownRows(mode.firstColumnTable()),
        QStringList({ "a\\x2eb", "Lab\\x07Box", "Office\\Share" }));
}

// The browse and display modes are settings: a change made in one window's browser, or to the
// settings themselves, reaches the browsers of the other windows.
void TestBonjourBrowserMode::modesFollowTheSettingInEveryWindow()
{
    BonjourBrowserInteractionController first(*m_defaults);
    BonjourBrowserInteractionController second(*m_defaults);
    QSignalSpy firstBrowses(first.serviceViewController(), &BonjourServiceColumn::scanStarted);
    QSignalSpy secondBrowses(second.serviceViewController(), &BonjourServiceColumn::scanStarted);
    BonjourServiceColumn *column = second.serviceViewController();

    emit first.browseModeControl()->activated(1);
    QVERIFY(second.showServicesByHostMode());
    QCOMPARE(second.browseModeControl()->currentIndex(), 1);
    QCOMPARE(second.firstCollumHeaderTF()->text(), QStringLiteral("Host Name"));
    // Hosts come from another kind of browsing: the second browser starts it.
    QCOMPARE(secondBrowses.size(), 1);
    QVERIFY(column->showServicesByHostMode());
    column->resolvedService("Shell", "_ssh._tcp.", "local.", "shellbox.local.");
    QCOMPARE(shownRows(second.firstColumnTable()), QStringList({ "shellbox" }));
    QCOMPARE(shownRows(second.secondColumnTable()), QStringList({ "Secure Shell (SSH)" }));

    // The same mode chosen again browses anew in its own window only.
    emit first.browseModeControl()->activated(1);
    QCOMPARE(firstBrowses.size(), 2);
    QCOMPARE(secondBrowses.size(), 1);

    first.displayModeControl()->setChecked(true);
    QVERIFY(second.displayModeControl()->isChecked());
    QTRY_COMPARE(shownRows(second.secondColumnTable()), QStringList({ "_ssh._tcp." }));

    // Written from anywhere else, the settings still reach both.
    m_defaults->setValue(kBrowseByHostModeKey, false);
    m_defaults->setValue(kDisplayModeKey, 0);
    for (BonjourBrowserInteractionController *mode : { &first, &second }) {
        QVERIFY(!mode->showServicesByHostMode());
        QCOMPARE(mode->browseModeControl()->currentIndex(), 0);
        QCOMPARE(mode->firstCollumHeaderTF()->text(), QStringLiteral("Service Type"));
        QVERIFY(!mode->displayModeControl()->isChecked());
    }
    QCOMPARE(secondBrowses.size(), 2);
    column->didFindService({ "_ssh", "_tcp.local.", "local.", 1 }, false);
    QTRY_COMPARE(shownRows(second.firstColumnTable()), QStringList({ "Secure Shell (SSH)" }));
}

void TestBonjourBrowserMode::focusMovesBetweenColumns()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.serviceViewController()->didFindService({ "_http", "_tcp.local.", "local.", 1 }, false);
    QTRY_VERIFY(mode.secondColumnTable()->isVisible());
    mode.zqViewWillAppear(false);
    int modeBarPosts = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        ui::kNotificationMoveFirstResponderToModeSelector,
        [&](const platform::Notification &n) {
            if (n.sender == &mode)
                ++modeBarPosts;
        },
        this);
    mode.firstColumnTable()->setFocus();
    QTRY_VERIFY(mode.firstColumnTable()->hasFocus());
    QTest::keyClick(mode.firstColumnTable(), Qt::Key_Right);
    QTRY_VERIFY(mode.secondColumnTable()->hasFocus());
    QTest::keyClick(mode.secondColumnTable(), Qt::Key_Left);
    QTRY_VERIFY(mode.firstColumnTable()->hasFocus());
    QTest::keyClick(mode.firstColumnTable(), Qt::Key_Left);
    QCOMPARE(modeBarPosts, 1);
    mode.zqViewWillDisappear(false);
    QTest::keyClick(mode.firstColumnTable(), Qt::Key_Left);
    QCOMPARE(modeBarPosts, 1); // no longer observed
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void TestBonjourBrowserMode::closedPopUpStepsOverTheManageItem_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key"); // 0: the wheel turned down one notch
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("to");
    // The pop-up: System:, b.example., local., -, User:, u.example., -, Manage Bonjour Domains...
    QTest::newRow("down to the next domain") << "local." << int(Qt::Key_Down) << ""
                                             << "u.example.";
    QTest::newRow("down on the last domain") << "u.example." << int(Qt::Key_Down) << ""
                                             << "u.example.";
    QTest::newRow("page down") << "local." << int(Qt::Key_PageDown) << ""
                               << "u.example.";
    QTest::newRow("end") << "b.example." << int(Qt::Key_End) << ""
                         << "u.example.";
    QTest::newRow("up") << "u.example." << int(Qt::Key_Up) << ""
                        << "local.";
    QTest::newRow("typed letter") << "local." << 0 << "m"
                                  << "local.";
    QTest::newRow("wheel on the last domain") << "u.example." << 0 << ""
                                              << "u.example.";
}

// Keys and the wheel on the closed domain pop-up choose among the domains and never open the
// domain editor.
void TestBonjourBrowserMode::closedPopUpStepsOverTheManageItem()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, to);
    storeUserDomains(*m_defaults, { { "u.example.", true } });
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.domainList()->didFindDomain(QStringLiteral("local."), true);
    mode.domainList()->didFindDomain(QStringLiteral("b.example."), false);
    mode.setBonjourDomain(from);
    QComboBox *box = mode.domainsPopUpButton();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    if (key)
        QTest::keyClick(box, Qt::Key(key));
    else if (!typed.isEmpty())
        QTest::keyClicks(box, typed);
    else {
        QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    }
    QCoreApplication::processEvents();
    QVERIFY(!box->view()->isVisible());
    QCOMPARE(mode.bonjourDomain(), to);
    QCOMPARE(box->currentText(), to);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w == &mode || !w->isVisible(), qPrintable(w->objectName()));
    // The item is still there to be chosen.
    QVERIFY(box->findText(QStringLiteral("Manage Bonjour Domains...")) >= 0);
}

// Opened, the pop-up offers the item: choosing it by keyboard opens the editor and leaves the
// current domain shown.
void TestBonjourBrowserMode::manageItemOpensTheEditorFromTheOpenPopUp()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.domainList()->didFindDomain(QStringLiteral("local."), false);
    QComboBox *box = mode.domainsPopUpButton();
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Space);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_End);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(mode.bonjourBrowserDomainEditor()->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("local."));
    mode.bonjourBrowserDomainEditor()->reject();
}

// The selected service type is drawn strongly while its column has the keyboard and quietly
// once the keyboard has moved on, yet stays clear of the row ground both ways.
void TestBonjourBrowserMode::selectionIsStrongWhereTheKeyboardIs()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.serviceViewController()->didFindService({ "_http", "_tcp.local.", "local.", 1 }, false);
    QTRY_VERIFY(mode.secondColumnTable()->isVisible());
    BonjourBrowserTableView *first = mode.firstColumnTable();
    QTRY_COMPARE(first->selectionModel()->selectedRows().size(), 1);
    mode.zqViewWillAppear(false); // the arrows move between the columns from here
    const auto selectedFill = [first] {
        return QColor(first->viewport()->grab().toImage().pixel(
            5, BonjourBrowserStandardCell::RowHeight / 2));
    };
    const QColor ground = QColor::fromRgbF(0.95f, 0.95f, 0.95f);

    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    const QColor withKeyboard = selectedFill();
    QTest::keyClick(first, Qt::Key_Right);
    QTRY_VERIFY(mode.secondColumnTable()->hasFocus());
    const QColor withoutKeyboard = selectedFill();

    QVERIFY2(ui::contrastRatio(withKeyboard, withoutKeyboard) >= 1.5,
        qPrintable(withKeyboard.name() + " / " + withoutKeyboard.name()));
    QVERIFY2(ui::contrastRatio(withKeyboard, ground) >= ui::kSelectedRowContrastWithFocus,
        qPrintable(withKeyboard.name()));
    QVERIFY2(ui::contrastRatio(withoutKeyboard, ground) >= ui::kSelectedRowContrastWithoutFocus,
        qPrintable(withoutKeyboard.name()));
    mode.zqViewWillDisappear(false);
}

void TestBonjourBrowserMode::domainEditorSavesAndCancels()
{
    storeUserDomains(*m_defaults, { { "off.example.", false } });
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    mode.manageUserBrowseDomains();
    BonjourBrowserDomainEditor *editor = mode.bonjourBrowserDomainEditor();
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(editor->userDomainsTableView()->model()->rowCount(), 1);

    // A new entry is enabled, empty, at the end, its name cell in edit mode.
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QTableView *table = editor->userDomainsTableView();
    QCOMPARE(table->model()->rowCount(), 2);
    auto *line = table->viewport()->findChild<QLineEdit *>();
    QVERIFY(line);
    QCOMPARE(table->currentIndex().row(), 1);
    line->setText(QStringLiteral("lab.example"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(storedUserDomains(*m_defaults),
        (QList<UserDomainEntry> { { "off.example.", false }, { "lab.example.", true } }));
    // The pop-up follows the saved list at once.
    QVERIFY(popUpTitles(mode.domainsPopUpButton()).contains("lab.example."));
    QVERIFY(!popUpTitles(mode.domainsPopUpButton()).contains("off.example."));

    // Cancel after edits leaves the stored list unchanged.
    mode.manageUserBrowseDomains();
    QTRY_VERIFY(editor->isVisible());
    editor->model()->userDomainsModel()->removeRows(0, 2);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(storedUserDomains(*m_defaults).size(), 2);
}

void TestBonjourBrowserMode::publishSheetRoundTrip()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QTest::mouseClick(mode.publishButton(), Qt::LeftButton);
    BonjourServicePublisherViewController *sheet = mode.servicePublisherViewController();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->tableView()->model()->rowCount(), 0);
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QAbstractItemModel *model = sheet->tableView()->model();
    model->setData(model->index(0, BonjourPublishListModel::NameColumn), "Web", Qt::EditRole);
    model->setData(
        model->index(0, BonjourPublishListModel::ActiveColumn), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());

    // Reopened: both entries, the second with every field still unset.
    mode.managePublishedServicesButtonPressed();
    QTRY_VERIFY(sheet->isVisible());
    const auto entries = sheet->allServicesArrayController()->entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].name, std::optional<QString>("Web"));
    QCOMPARE(entries[0].isActive, std::optional<bool>(true));
    QVERIFY(!entries[0].serviceType && !entries[0].protocolMode);
    QCOMPARE(entries[1], ZQBBPublishedServiceEntry {});
    // Cancel after adding leaves the stored list as it was.
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QCOMPARE(loadServicesToPublish(*m_defaults).size(), 2);
}

void TestBonjourBrowserMode::publishSheetNamesTheAddedRowAsTyped()
{
    // After "+" the keyboard names the new row; it does not reach "+" (a space would add
    // another row).
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.managePublishedServicesButtonPressed();
    BonjourServicePublisherViewController *sheet = mode.servicePublisherViewController();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    for (const QChar c : QStringLiteral("My Web"))
        QTest::keyClick(sheet->focusWidget(), c.toLatin1());
    QCOMPARE(sheet->tableView()->model()->rowCount(), 1);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    const auto entries = loadServicesToPublish(*m_defaults);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name.value_or("(unset)"), "My Web");
    QVERIFY(!entries[0].serviceType && !entries[0].protocolMode && !entries[0].isActive);
}

void TestBonjourBrowserMode::publishedNameDropsControlCharacters()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    mode.managePublishedServicesButtonPressed();
    BonjourServicePublisherViewController *sheet = mode.servicePublisherViewController();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    QTest::keyClick(sheet->focusWidget(), Qt::Key_F2);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    QApplication::clipboard()->setText(QStringLiteral("Lab\tbench\nrack\a\x1b"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    const auto entries = loadServicesToPublish(*m_defaults);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].name.value_or("(unset)"), "Lab bench rack");
}

void TestBonjourBrowserMode::unreadablePublishListIsKeptUntilSaved()
{
    m_defaults->setValue(kServicesToPublishKey, QStringLiteral("not an archive"));
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    mode.managePublishedServicesButtonPressed();
    BonjourServicePublisherViewController *sheet = mode.servicePublisherViewController();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->tableView()->model()->rowCount(), 0);
    QVERIFY(sheet->messageLabel()->isVisible());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(kServicesToPublishKey).toString(), QStringLiteral("not an archive"));
    mode.managePublishedServicesButtonPressed();
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QCOMPARE(m_defaults->value(kServicesToPublishKey).typeId(), QMetaType::QVariantList);
}

void TestBonjourBrowserMode::minusOrDeleteRemovesTheSelectedRow_data()
{
    QTest::addColumn<bool>("domains"); // the domain editor, else the sheet of services
    QTest::addColumn<QString>("gesture"); // "-" pressed, or the key typed in the table
    QTest::addColumn<int>("selected"); // -1: no row selected
    QTest::addColumn<bool>("editing"); // the selected row's text cell is open in an editor
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("beeps");
    const QStringList all { "a.test.", "b.test.", "c.test." };
    for (const bool domains : { true, false }) {
        const char *sheet = domains ? "domains" : "services";
        for (const char *gesture : { "-", "Delete", "Backspace" }) {
            QTest::addRow("%s, %s, first", sheet, gesture)
                << domains << gesture << 0 << false << QStringList { "b.test.", "c.test." } << 0;
            QTest::addRow("%s, %s, last", sheet, gesture)
                << domains << gesture << 2 << false << QStringList { "a.test.", "b.test." } << 0;
            QTest::addRow("%s, %s, none selected", sheet, gesture)
                << domains << gesture << -1 << false << all << 1;
        }
        // In an open editor the keys edit its text; the row stays.
        for (const char *key : { "Delete", "Backspace" })
            QTest::addRow("%s, %s, in the editor", sheet, key)
                << domains << key << 1 << true << all << 0;
    }
}

// "-", Delete and Backspace in the table remove the selected row of either sheet and no other,
// remove nothing and beep with no row selected, and leave the row alone while its cell is
// edited.
void TestBonjourBrowserMode::minusOrDeleteRemovesTheSelectedRow()
{
    QFETCH(bool, domains);
    QFETCH(QString, gesture);
    QFETCH(int, selected);
    QFETCH(bool, editing);
    QFETCH(QStringList, kept);
    QFETCH(int, beeps);
    int heard = 0;
    ui::setBeepSound([&heard] { ++heard; });
    const auto quiet = qScopeGuard([] { ui::setBeepSound({}); });
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    const ListSheet opened = openListSheet(*m_defaults, mode, domains);
    QDialog *const sheet = opened.sheet;
    QTableView *const table = opened.table;
    QPushButton *const minus = opened.minus;
    QPushButton *const save = opened.save;
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    if (selected >= 0)
        table->selectRow(selected);
    const int textColumn = domains ? int(BonjourUserDomainsModel::DomainColumn)
                                   : int(BonjourPublishListModel::NameColumn);
    const auto shownTexts = [table, textColumn] {
        QStringList texts;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            texts << table->model()->index(row, textColumn).data().toString();
        return texts;
    };
    QLineEdit *editor = nullptr;
    if (editing) {
        table->setCurrentIndex(table->model()->index(selected, textColumn));
        QTest::keyClick(table, Qt::Key_F2);
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), kept.at(selected));
    }

    if (gesture == QLatin1String("-"))
        QTest::mouseClick(minus, Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(),
            gesture == QLatin1String("Delete") ? Qt::Key_Delete : Qt::Key_Backspace);
    if (editor) {
        // The whole text was selected on opening, so either key clears it.
        QCOMPARE(editor->text(), QString());
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_VERIFY(table->hasFocus());
    }
    QCOMPARE(shownTexts(), kept);
    QCOMPARE(heard, beeps);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    QStringList stored;
    if (domains) {
        for (const UserDomainEntry &entry : storedUserDomains(*m_defaults))
            stored << entry.domain;
    } else {
        for (const ZQBBPublishedServiceEntry &entry : loadServicesToPublish(*m_defaults))
            stored << entry.name.value_or(QStringLiteral("(unset)"));
    }
    QCOMPARE(stored, kept);
}

void TestBonjourBrowserMode::sheetCellsAreEditedInPlace_data()
{
    QTest::addColumn<bool>("domains"); // the domain editor, else the sheet of services
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("rowSelected");
    QTest::addColumn<int>("column"); // the cell that opens
    const int domain = BonjourUserDomainsModel::DomainColumn;
    const int name = BonjourPublishListModel::NameColumn;
    const int type = BonjourPublishListModel::TypeColumn;
    // Return opens the first cell that takes text; F2 and a double-click the cell they are on.
    QTest::newRow("domains, Return") << true << "Return" << true << domain;
    QTest::newRow("domains, F2") << true << "F2" << true << domain;
    QTest::newRow("domains, double-click") << true << "double-click" << true << domain;
    QTest::newRow("services, Return") << false << "Return" << true << name;
    QTest::newRow("services, F2 on the type") << false << "F2" << true << type;
    QTest::newRow("services, double-click on the type") << false << "double-click" << true << type;
    QTest::newRow("domains, Return, no row selected") << true << "Return" << false << domain;
    QTest::newRow("services, Return, no row selected") << false << "Return" << false << name;
}

// The texts of a sheet's rows are edited where they stand: Return on the selected row, F2 on a
// cell or a double-click opens the cell, and Return in it ends the edit and gives the keyboard
// back to the table; the sheet stays open until Save or Cancel. With no row selected Return
// has nothing to edit and only beeps.
void TestBonjourBrowserMode::sheetCellsAreEditedInPlace()
{
    QFETCH(bool, domains);
    QFETCH(QString, gesture);
    QFETCH(bool, rowSelected);
    QFETCH(int, column);
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QVERIFY(QTest::qWaitForWindowActive(&mode));
    const ListSheet listSheet = openListSheet(*m_defaults, mode, domains);
    QDialog *sheet = listSheet.sheet;
    QTableView *table = listSheet.table;
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    const QPersistentModelIndex cell = table->model()->index(1, column);
    if (rowSelected)
        table->selectRow(1);
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());

    if (gesture == QLatin1String("Return")) {
        QTest::keyClick(table, Qt::Key_Return);
    } else if (gesture == QLatin1String("F2")) {
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
    } else {
        // A double-click starts with a click: the view opens the cell the press was on.
        const QPoint at = table->visualRect(cell).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    QVERIFY(sheet->isVisible());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!rowSelected) {
        QVERIFY(!editor);
        QVERIFY(table->hasFocus());
        return;
    }
    QVERIFY(editor);
    QCOMPARE(table->currentIndex(), QModelIndex(cell));
    QCOMPARE(editor->text(), QStringLiteral("b.test."));
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("d.test."));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(cell.data().toString(), QStringLiteral("d.test."));
    QTRY_VERIFY(table->hasFocus());
    QCOMPARE(table->currentIndex(), QModelIndex(cell));
    QVERIFY(sheet->isVisible());
}

void TestBonjourBrowserMode::connectBarFollowsThePalette_data()
{
    uitest::addPaletteRows();
}

// The bar under a service's details, with its address and Connect button, lies near the
// window's ground under either palette.
void TestBonjourBrowserMode::connectBarFollowsThePalette()
{
    QFETCH(QPalette, palette);
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.setPalette(palette);
    mode.resize(1000, 600);
    // As for a resolved service that can be connected to.
    mode.connectToServiceView()->show();
    mode.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mode));
    const QImage shot = mode.grab().toImage();
    shot.save(uitest::screenshotFolder()
        + QStringLiteral("/bonjour-connect-palette-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())));
    QWidget *bar = mode.connectToServiceView();
    const QColor ground = shot.pixelColor(bar->mapTo(&mode, QPoint(bar->width() - 2, 1)));
    QVERIFY2(
        ui::contrastRatio(ground, palette.color(QPalette::Window)) <= uitest::kGroundNearTheWindow,
        qPrintable(uitest::describe(ground.rgb())));
}

QTEST_MAIN(TestBonjourBrowserMode)
#include "TestBonjourBrowserMode.moc"
