/*
 * A Qt Test suite that drives the name-and-icon editor popover end to end. It opens the editor for
 * a stored scan host, a favourite container or a base-station client, types names, chooses icons
 * from the set grid or drops image files, then confirms, resets or dismisses it. Before each test,
 * init recreates an empty store holding one fresh scan, and cleanup closes the popover and every
 * main window afterwards, so tests share only the singleton manager with its icon sets and the
 * temporary file directory. Results are read from the opener delegate, the stored objects, a fresh
 * context on the same store, the popover's labels and saved screenshots.
 */
#include "basestation/APBSClient.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQScanDataInterface.h"
#include "model/env/ZQUserAddedIconManager.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/export/NetworkScanExport.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/DragDropImageView.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"
#include "ui/editor/IconChooserEntryCollectionItem.h"
#include "ui/editor/IconSetItemsModel.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/ScanEntrysTableView.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <sqlite3.h>

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

using uitest::screenshotFolder;

// What the opener of the editor was told.
struct Opener : EditNameAndIconWindowControllerDelegate
{
    // Counts each confirmation and keeps the last name and icon reported. Tests can then check
    // that OK reported exactly once, with the cleaned-up values. The edited object is not looked
    // at.
    void confirmedNameIconChangeForObject(
        const editor::EditedObject &, const QString &newName, const QString &newIconName) override
    {
        ++calls;
        name = newName;
        icon = newIconName;
    }
    // Stays 0 when the editor closes without OK, as on Escape, a press elsewhere or a save that
    // fails.
    int calls = 0;
    QString name;
    QString icon;
};

// Every test reaches the editor through this shared manager, which is why init and cleanup close
// its popover.
EditNameAndIconManager *manager()
{
    return EditNameAndIconManager::sharedManager();
}

// Content of the current popover: the name field, icon grid, set selector and buttons the tests
// drive.
EditNameAndIconViewController *content()
{
    return manager()->editViewContentViewController();
}

// The application's main context: test objects are inserted and saved here, and the editor's
// scratch context merges into it after its own save.
ManagedObjectContext *mainContext()
{
    return TarvikX_AppDelegate::instance()->managedObjectContext();
}

} // namespace

// Qt Test runs each private slot as a test, calling init before and cleanup after each one; a slot
// ending in _data supplies the rows for the test of the same name.
class TestEditNameAndIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void confirmations_data();
    void confirmations();
    void hostRenamedFromTheHostList_data();
    void hostRenamedFromTheHostList();
    void hostNamesFromTheNetworkArePlainText();
    void namesFromTheNetworkReadAsTheyAreAndAreNotKept();
    void pastedNameLosesControlCharacters_data();
    void pastedNameLosesControlCharacters();
    void secondHostKeepsItsIconInNoSet();
    void resetBringsBackTheScannedValues();
    void staleHostOpensNothing();
    void failingSaveIsShown();
    void setButtons_data();
    void setButtons();
    void iconSelectionOpensItsSet_data();
    void iconSelectionOpensItsSet();
    void deleteIconOnlyOnOwn();
    void onlyTheLeftButtonChoosesAnIcon_data();
    void onlyTheLeftButtonChoosesAnIcon();
    void droppedImageJoinsOwn_data();
    void droppedImageJoinsOwn();
    void refusedDrops_data();
    void refusedDrops();
    void refusedDropReadsUnderAnyPalette_data();
    void refusedDropReadsUnderAnyPalette();
    void closesOnEscapeAndOnAPressElsewhere();
    void closesWithItsOpenersView();
    void iconLabelsShowTheirTitle_data();
    void iconLabelsShowTheirTitle();
    void screenshots();

private:
    // A stored host of a stored scan, with its row; a MAC and names as given.
    ZQNetHost *storeHost(const QString &name, const QString &icon, const QString &mac,
        const QString &ip = QStringLiteral("198.51.100.21"));
    // The editor opens a host by this URI. staleHostOpensNothing keeps such a URI after the object
    // behind it is gone.
    QUrl uriOf(ZQNetHost *host) { return mainContext()->uriForObject(host); }
    // Clicks an icon in the grid, going to its (first) set through the pop-up.
    void chooseIcon(const QString &iconName);
    // Writes a 32x32 PNG of one colour into the temporary directory and returns its path; a later
    // call with the same name overwrites the file.
    QString pngFile(const QString &name, const QColor &colour);
    // Writes raw bytes under the given name, for files that must be refused as icons. If the file
    // cannot be opened, the path is still returned, with no file behind it.
    QString plainFile(const QString &name, const QByteArray &content);
    // A drop of the data onto the editor's large icon, or with `onGrid` onto the icon grid;
    // answers whether it was taken.
    bool drop(QMimeData *data, bool onGrid = false);
    // Number of icons in the last set, which setButtons checks is named Own. Counts taken before
    // and after a drop show whether the drop added one.
    int ownCount() { return int(manager()->iconCategorys().constLast()->items.size()); }
    // Files in the user-icon folder whose names start with ua_, the prefix user-added icon names
    // carry.
    QStringList userIconFiles();

    // Scan created in init: hosts made by storeHost join it, the host list window shows it, and
    // the CSV export reads it.
    ZQNetworkScan *m_scan = nullptr;
    // Holds every file made for drops and adds; it is removed together with the test object.
    QTemporaryDir m_files;
};

// Runs once before all tests. It registers the bundled defaults so settings the editor and main
// window read have values, and checks the directory that pngFile and plainFile write into.
void TestEditNameAndIcon::initTestCase()
{
    platform::UserDefaults::standard().registerBundledDefaults();
    QVERIFY(m_files.isValid());
}

// Before every test: closes any popover still open, then recreates an empty store and saves one
// new scan, so storeHost has a stored m_scan to attach hosts to.
void TestEditNameAndIcon::init()
{
    manager()->closePopover();
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    m_scan = mainContext()->insertNewObject<ZQNetworkScan>();
    m_scan->setScanDate(QDateTime::currentDateTime());
    QVERIFY(mainContext()->save());
}

// After every test: closes the popover and every main window, including the one
// hostRenamedFromTheHostList spawns.
void TestEditNameAndIcon::cleanup()
{
    manager()->closePopover();
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

// Builds the graph the editor reads for a host. The host carries a scanned plain name prefixed
// scanned- and a fallback icon, which are what reset brings back. It has one interface with an IP
// and a MAC address, and an overview row holding the shown name and icon. Returns null if the save
// fails, which callers check with QVERIFY.
ZQNetHost *TestEditNameAndIcon::storeHost(
    const QString &name, const QString &icon, const QString &mac, const QString &ip)
{
    ManagedObjectContext *ctx = mainContext();
    auto *host = ctx->insertNewObject<ZQNetHost>();
    m_scan->addHostsObject(host);
    host->setPlainName(QStringLiteral("scanned-") + name);
    host->setFallbackIcon(QStringLiteral("routerCellIcon"));
    auto *interface = ctx->insertNewObject<ZQNetworkInterface>();
    host->addInterfacesObject(interface);
    auto *address = ctx->insertNewObject<ZQIPAddress>();
    address->setIp(ip);
    interface->setIpAddress(address);
    auto *hardware = ctx->insertNewObject<ZQMACAddress>();
    hardware->setAddressString(mac);
    interface->setMacAddress(hardware);
    auto *row = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    row->setName(name);
    row->setIcon(icon);
    row->setHostIP(ip);
    row->setMacAddress(mac);
    // The sort key is the last dot-separated field of the address: for "a.b.c.21" it is 21.
    row->setSortKey(ip.section(QLatin1Char('.'), 3).toLongLong());
    host->setNetworkOverViewDisplayContainer(row);
    // Saved so the editor, or a fresh context on the same store, can find the host by its URI.
    if (!ctx->save())
        return nullptr;
    return host;
}

// Finds the first set holding the icon, selects it in the combo box, then emits activated by hand,
// because setCurrentIndex alone never emits that signal and a user's choice does. It then scrolls
// the item into view and left-clicks the centre of its cell. Fails the test if no set holds the
// name.
void TestEditNameAndIcon::chooseIcon(const QString &iconName)
{
    const QList<ZQIconPickerDataCategoryPtr> sets = manager()->iconCategorys();
    for (int i = 0; i < sets.size(); ++i) {
        if (!sets.at(i)->itemWithIconName(iconName))
            continue;
        content()->iconCategoryPopUpButton()->setCurrentIndex(i);
        emit content()->iconCategoryPopUpButton()->activated(i);
        const QModelIndex index = content()->iconSetItemsArrayController()->indexOfItem(
            sets.at(i)->itemWithIconName(iconName));
        QListView *grid = content()->iconsCollectionView();
        // Scrolled first, so visualRect gives an on-screen rectangle for the click to land in.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        // Makes sure the click really selected the icon before the caller presses OK.
        QCOMPARE(content()->selectedIconDataItem()->iconName, iconName);
        return;
    }
    QFAIL(qPrintable("no set holds " + iconName));
}

QString TestEditNameAndIcon::pngFile(const QString &name, const QColor &colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = m_files.filePath(name);
    image.save(path, "PNG");
    return path;
}

QString TestEditNameAndIcon::plainFile(const QString &name, const QByteArray &content)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Sends a drag-enter and then a drop, both with copy action and the left button, at the centre of
// the target. The caller keeps ownership of the mime data.
bool TestEditNameAndIcon::drop(QMimeData *data, bool onGrid)
{
    // The grid's items lie in its viewport, which receives what is dragged over them.
    QWidget *view = onGrid ? content()->iconsCollectionView()->viewport()
                           : static_cast<QWidget *>(content()->mainIconImageView());
    // Centre of the target in its own coordinates, as the drag events expect.
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    // As with a real drag, only a widget that took the drag sees its drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropped);
    return enter.isAccepted() && dropped.isAccepted();
}

// Reads the folder on each call, so counts reflect files written or deleted since the last call.
QStringList TestEditNameAndIcon::userIconFiles()
{
    return QDir(ZQUserAddedIconManager::fileURLForUserAssignedIconsFolder())
        .entryList({ QStringLiteral("ua_*") }, QDir::Files);
}

// Each row opens one kind of object with a starting icon, types a name, optionally chooses an
// icon, and gives the name and icon OK must report. The rows cover the defaults: an empty name
// becomes "No device name", a host or client without an icon gets pc_default_type, a favourite may
// stay without one, and an icon in no set is kept.
void TestEditNameAndIcon::confirmations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("startIcon");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedIcon");

    QTest::newRow("host renamed with a chosen icon") << "host"
                                                     << "pc_default_type"
                                                     << "Storage"
                                                     << "com.apple.airport-express"
                                                     << "Storage"
                                                     << "com.apple.airport-express";
    QTest::newRow("host with an empty name") << "host"
                                             << "com.apple.macbookair"
                                             << ""
                                             << ""
                                             << "No device name"
                                             << "com.apple.macbookair";
    QTest::newRow("host without icon, none chosen") << "host"
                                                    << ""
                                                    << "nas"
                                                    << ""
                                                    << "nas"
                                                    << "pc_default_type";
    QTest::newRow("host whose icon is in no set keeps it") << "host"
                                                           << "vendor-own-art"
                                                           << "nas 2"
                                                           << ""
                                                           << "nas 2"
                                                           << "vendor-own-art";
    QTest::newRow("favourite without icon stays without") << "favourite"
                                                          << ""
                                                          << "Office"
                                                          << ""
                                                          << "Office"
                                                          << "";
    QTest::newRow("favourite takes a chosen icon") << "favourite"
                                                   << ""
                                                   << "Office"
                                                   << "com.apple.imac-unibody-27"
                                                   << "Office"
                                                   << "com.apple.imac-unibody-27";
    QTest::newRow("client without formatter gets one") << "client"
                                                       << "cibw_GenericIPhone"
                                                       << "Anna's phone"
                                                       << "com.apple.iphone-x"
                                                       << "Anna's phone"
                                                       << "com.apple.iphone-x";
    QTest::newRow("client without icon gets the computer") << "client"
                                                           << ""
                                                           << "tv"
                                                           << ""
                                                           << "tv"
                                                           << "pc_default_type";
}

// Opens the editor for the row's kind, edits it, confirms, then checks that the opener got a
// single call and what was stored. For a host that is its overview row and a display formatter
// keyed by MAC. For a favourite it is its own fields. For a client it is its fields, a formatter,
// and what a second opening shows.
void TestEditNameAndIcon::confirmations()
{
    QFETCH(QString, kind);
    QFETCH(QString, startIcon);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, storedName);
    QFETCH(QString, storedIcon);
    const QString mac = QStringLiteral("00:11:32:aa:bb:01");
    Opener opener;
    ZQNetHost *host = nullptr;
    ZQFavoriteContainer *favorite = nullptr;
    // Made for every row but used only in the client branch; the client entry point takes it by
    // shared pointer.
    auto client = std::make_shared<APBSClient>();
    if (kind == QLatin1String("host")) {
        host = storeHost(QStringLiteral("nas"), startIcon, mac);
        QVERIFY(host);
        QVERIFY(
            EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, &opener));
    } else if (kind == QLatin1String("favourite")) {
        favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
        favorite->setName(QStringLiteral("Desk"));
        favorite->setIconName(startIcon);
        QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
            favorite, nullptr, &opener));
        // A favourite has no network names, so the alternative-name field shows a dash.
        QCOMPARE(content()->bonjourNameOfNetHost(), QString("-"));
    } else {
        client->setMacAddress(mac);
        client->setName(QStringLiteral("client"));
        client->setIconName(startIcon);
        QVERIFY(EditNameAndIconManager::showEditingPopoverForAPBSClient(client, nullptr, &opener));
        // A client shows no alternative-name rows.
        QVERIFY(!content()->alternativeNamesVisible());
    }
    QVERIFY(manager()->popover()->isVisible());
    content()->nameTextField()->setText(typed);
    // An empty choice leaves the grid untouched, so OK applies the start icon or the default.
    if (!chosen.isEmpty())
        chooseIcon(chosen);
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);

    // Confirming closes and releases the popover, so the manager's pointer is null afterwards.
    QVERIFY(!manager()->popover());
    QCOMPARE(opener.calls, 1);
    QCOMPARE(opener.name, storedName);
    QCOMPARE(opener.icon, storedIcon);
    if (host) {
        // The scratch context's save reaches the main context through the merge.
        ZQNetworkOverviewHostDisplayContainer *row = host->networkOverViewDisplayContainer();
        // QTRY waits, since the row changes only once the merge has reached the main context.
        QTRY_COMPARE(row->name(), storedName);
        QTRY_COMPARE(row->icon(), storedIcon);
        ZQHostDisplayFormatter *formatter
            = ZQScanDataInterface::displayFormatterForMACAddress(mac, mainContext());
        // The choice hangs on the hardware address, for every scan of the host.
        QVERIFY(formatter);
    } else if (favorite) {
        QCOMPARE(favorite->name(), storedName);
        QCOMPARE(favorite->iconName(), storedIcon);
    } else {
        QCOMPARE(client->name(), storedName);
        QCOMPARE(client->iconName(), storedIcon);
        ZQHostDisplayFormatter *formatter = nullptr;
        // The assignment inside QTRY_VERIFY keeps the formatter it finally finds for the checks
        // below.
        QTRY_VERIFY(
            (formatter = ZQScanDataInterface::displayFormatterForMACAddress(mac, mainContext())));
        QCOMPARE(formatter->displayName(), storedName);
        QCOMPARE(formatter->iconString(), storedIcon);
        // Opened again, the client shows what its formatter keeps.
        client->setName(QStringLiteral("renamed by the station"));
        // Reopens after the station renamed the client; the field must still hold the name
        // confirmed earlier.
        QVERIFY(EditNameAndIconManager::showEditingPopoverForAPBSClient(client, nullptr, &opener));
        QCOMPARE(content()->nameTextField()->text(), storedName);
    }
}

// Backslashes in these literals are doubled: the second row holds one backslash, and the third
// holds two leading ones and one inner one.
void TestEditNameAndIcon::hostRenamedFromTheHostList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain") << "Family NAS";
    // A name the user typed is shown as typed: one backslash, in the list and the details.
    QTest::newRow("backslash") << "Office\\Share PC";
    QTest::newRow("backslashes of a share") << "\\\\nas\\backup";
}

// Opens a real main window on the stored scan, starts the editor from the list's menu action for
// row 0, and checks that the new name and icon reach the list, the detail view and the store.
void TestEditNameAndIcon::hostRenamedFromTheHostList()
{
    QFETCH(QString, typed);
    ZQNetHost *host = storeHost(QStringLiteral("nas"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:02"));
    QVERIFY(host);
    // Points new windows at m_scan through the last-scan ID default, so the spawned window loads
    // this scan.
    platform::UserDefaults::standard().setValue(
        QStringLiteral("pLastNetworkScanID"), mainContext()->uriForObject(m_scan));
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    w->show();
    ScanInteractionController *mode = w->scanInteractionController();
    // The list fills after the window shows; QTRY waits for the one host.
    QTRY_COMPARE(mode->currentScanArrayController()->rowCount(), 1);
    // The menu action works on the clicked row, so that row is set first.
    mode->setClickedRow(0);
    mode->editNameIconMenuSelected();
    QVERIFY(manager()->popover() && manager()->popover()->isVisible());
    // Below the host's icon.
    QWidget *anchor = mode->hostDetailViewController()->shadedIconView();
    QVERIFY(manager()->popover()->y() >= anchor->mapToGlobal(QPoint(0, anchor->height())).y());

    content()->nameTextField()->setText(typed);
    chooseIcon(QStringLiteral("com.apple.time-capsule"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);

    CurrentScanArrayController *list = mode->currentScanArrayController();
    QTRY_COMPARE(list->data(list->index(0), Qt::DisplayRole).toString(), typed);
    QCOMPARE(list->recordAtRow(0)->icon(), QString("com.apple.time-capsule"));
    QTRY_COMPARE(mode->hostDetailViewController()->nameTextField()->labelText(), typed);
    // Stored, not only merged.
    ManagedObjectContext fresh(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    // A separate main-queue context on the same coordinator reads from the store, not from objects
    // the main context already holds.
    auto *reloaded = qobject_cast<ZQNetHost *>(fresh.objectWithURI(uriOf(host)));
    QVERIFY(reloaded);
    QCOMPARE(reloaded->networkOverViewDisplayContainer()->name(), typed);
}

// Each row pairs clipboard text with what the field keeps. Line breaks, tabs and the line
// separator each become one space, and a CR LF pair becomes one space, not two. Other control,
// format and invisible characters are dropped. Letters, symbols, and joiners that shape a script
// or an emoji stay.
void TestEditNameAndIcon::pastedNameLosesControlCharacters_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    // The escape character goes, but the printable "[31m" after it stays.
    QTest::newRow("bell and escape") << QString("Desk\aLamp\x1b[31m") << "DeskLamp[31m";
    QTest::newRow("line breaks and tabs")
        << QString("Office\nPrinter\tTwo\r\nThree\u2028Four") << "Office Printer Two Three Four";
    // DEL and the C1 character both go: x, DEL, C1, y gives "xy".
    QTest::newRow("delete and C1 controls") << QString("x\x7f\u009by") << "xy";
    // Format characters turn or hide text: "admin<U+202E>gnp.exe" reads "adminexe.png".
    QTest::newRow("direction override") << QString("admin\u202egnp.exe") << "admingnp.exe";
    QTest::newRow("zero-width and isolates") << QString("ad\u200bmin\u2066x\u2069") << "adminx";
    // Joiners and selectors that join or vary nothing draw nothing: "Pri?nter" reads "Printer".
    QTest::newRow("invisible characters")
        << QString("Pri\u200dn\u034ft\u3164e\ufe0fr") << "Printer";
    QTest::newRow("letters of any script stay") << QString("Küche ☕ 台所") << "Küche ☕ 台所";
    // Joiners shape words (Persian) and emoji; they turn nothing.
    QTest::newRow("joiners stay") << QString("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645")
                                  << QString("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645");
    QTest::newRow("emoji sequence stays")
        << QString("dev \U0001f469\u200d\U0001f4bb") << QString("dev \U0001f469\u200d\U0001f4bb");
}

// Uses a real paste with Ctrl+V over a selected field rather than setText, so the field's paste
// path does the cleaning. Return then confirms.
void TestEditNameAndIcon::pastedNameLosesControlCharacters()
{
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    ZQNetHost *host = storeHost(QStringLiteral("nas"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:09"));
    QVERIFY(host);
    // Opened without an opener; the save still happens.
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QLineEdit *field = content()->nameTextField();
    field->selectAll();
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // The field shows what will be kept.
    QCOMPARE(field->text(), stored);
    QTest::keyClick(field, Qt::Key_Return);

    QTRY_COMPARE(host->networkOverViewDisplayContainer()->name(), stored);
    // The scan's CSV export with only the Name column holds the "#Name" header and the kept name
    // as its one value line.
    QCOMPARE(scanexport::csvForScan(m_scan, { QStringLiteral("Name") }, 0),
        QByteArray("#Name\n") + stored.toUtf8() + '\n');
}

// Names the network reported that contain markup must be shown as text. Exactly two labels contain
// '<', and both are set to PlainText, so none is rendered as markup.
void TestEditNameAndIcon::hostNamesFromTheNetworkArePlainText()
{
    ZQNetHost *host = storeHost(QStringLiteral("nas"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:03"));
    host->setBonjourName(QStringLiteral("<b>nas</b>.local"));
    host->setNetbiosName(QStringLiteral("<img src=x>"));
    QVERIFY(mainContext()->save());
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QVERIFY(content()->alternativeNamesVisible());
    QCOMPARE(content()->bonjourNameOfNetHost(), QString("<b>nas</b>.local"));
    QCOMPARE(content()->netBIOSNameOfNetHost(), QString("<img src=x>"));
    int shown = 0;
    for (QLabel *label : content()->findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1Char('<'))) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            ++shown;
        }
    }
    QCOMPARE(shown, 2);
}

// A host the network named with a line break and a direction override: the Bonjour and NetBIOS
// rows show the names escaped, as the host list does; the name field holds what OK keeps, and
// OK keeps nothing that breaks or turns the name.
void TestEditNameAndIcon::namesFromTheNetworkReadAsTheyAreAndAreNotKept()
{
    // The overview name becomes the field's first text. The line break turns into a space and the
    // direction override is removed, giving "Evil Webtxet".
    ZQNetHost *host = storeHost(QString::fromUtf8("Evil\nWeb\u202etxet"),
        QStringLiteral("pc_default_type"), QStringLiteral("00:11:32:aa:bb:04"));
    QVERIFY(host);
    host->setBonjourName(QString::fromUtf8("box\u202e\x07.local"));
    host->setNetbiosName(QStringLiteral("NAS\tX"));
    QVERIFY(mainContext()->save());
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QStringList rows;
    // Collects the two alternative-name rows by their visible beginnings.
    for (QLabel *label : content()->findChildren<QLabel *>()) {
        const QString text = label->text();
        if (text.startsWith(QLatin1String("box")) || text.startsWith(QLatin1String("NAS")))
            rows << text;
    }
    // Sorted so the comparison does not hang on layout order.
    rows.sort();
    QCOMPARE(rows, QStringList({ "NAS\\x09X", "box\\u202e\\x07.local" }));
    // The accessor keeps the raw name; escaping applies only to the shown text.
    QCOMPARE(content()->bonjourNameOfNetHost(), QString::fromUtf8("box\u202e\x07.local"));
    QCOMPARE(content()->nameTextField()->text(), QStringLiteral("Evil Webtxet"));

    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(host->networkOverViewDisplayContainer()->name(), QStringLiteral("Evil Webtxet"));
}

// The second host's icon is in no set. After the first host chose a grid icon, opening the second
// must show no selection, and OK must keep its own icon rather than the earlier choice.
void TestEditNameAndIcon::secondHostKeepsItsIconInNoSet()
{
    ZQNetHost *first = storeHost(QStringLiteral("first"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:04"), QStringLiteral("198.51.100.24"));
    ZQNetHost *second = storeHost(QStringLiteral("second"), QStringLiteral("vendor-own-art"),
        QStringLiteral("00:11:32:aa:bb:05"), QStringLiteral("198.51.100.25"));
    QVERIFY(first && second);
    QVERIFY(
        EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(first), nullptr, nullptr));
    chooseIcon(QStringLiteral("cibw_Radio"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(first->networkOverViewDisplayContainer()->icon(), QString("cibw_Radio"));

    QVERIFY(
        EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(second), nullptr, nullptr));
    QVERIFY(!content()->selectedIconDataItem());
    QVERIFY(content()->iconsCollectionView()->selectionModel()->selectedIndexes().isEmpty());
    content()->nameTextField()->setText(QStringLiteral("second renamed"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(second->networkOverViewDisplayContainer()->name(), QString("second renamed"));
    QCOMPARE(second->networkOverViewDisplayContainer()->icon(), QString("vendor-own-art"));
}

// Reset is shown only once the user has stored a name or icon. Pressing it refills the field and
// the selection from the scanned name and fallback icon storeHost set, and the popover stays open
// until OK applies them.
void TestEditNameAndIcon::resetBringsBackTheScannedValues()
{
    ZQNetHost *host = storeHost(QStringLiteral("nas"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:06"));
    QVERIFY(host);
    // Without a name or icon of the user's own there is nothing to reset.
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QVERIFY(content()->resetButton()->isHidden());
    content()->nameTextField()->setText(QStringLiteral("mine"));
    chooseIcon(QStringLiteral("com.apple.ipad"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(host->networkOverViewDisplayContainer()->name(), QString("mine"));

    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QVERIFY(!content()->resetButton()->isHidden());
    QTest::mouseClick(content()->resetButton(), Qt::LeftButton);
    // Reset neither closes nor saves; OK below stores the scanned values.
    QVERIFY(manager()->popover()->isVisible());
    QCOMPARE(content()->nameTextField()->text(), QString("scanned-nas"));
    QCOMPARE(content()->selectedIconDataItem()->iconName, QString("routerCellIcon"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(host->networkOverViewDisplayContainer()->name(), QString("scanned-nas"));
    QCOMPARE(host->networkOverViewDisplayContainer()->icon(), QString("routerCellIcon"));

    // A favourite never offers it.
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    QVERIFY(content()->resetButton()->isHidden());
}

// A URI taken while the host exists stays a valid value after the host is deleted. Opening with it
// must fail with a warning and leave no popover, both after a delete and after the whole store is
// recreated.
void TestEditNameAndIcon::staleHostOpensNothing()
{
    ZQNetHost *host = storeHost(QStringLiteral("gone"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:07"));
    QVERIFY(host);
    const QUrl uri = uriOf(host);
    // Seen once by the editor, then deleted elsewhere.
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uri, nullptr, nullptr));
    manager()->closePopover();
    mainContext()->deleteObject(host);
    QVERIFY(mainContext()->save());
    // ignoreMessage hides the expected warning, and the test fails if that warning is not emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer stored"));
    QVERIFY(!EditNameAndIconManager::showEditingPopoverWithNetHostID(uri, nullptr, nullptr));
    QVERIFY(!manager()->popover());
    // A store made anew knows nothing of the old one's objects.
    ZQNetHost *other
        = storeHost(QStringLiteral("other"), QString(), QStringLiteral("00:11:32:aa:bb:08"));
    const QUrl otherUri = uriOf(other);
    // The store is recreated after the URI is taken, so the URI now names an object of a store
    // that no longer exists.
    QVERIFY(TarvikX_AppDelegate::instance()->deleteCoreDataStore());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer stored"));
    QVERIFY(!EditNameAndIconManager::showEditingPopoverWithNetHostID(otherUri, nullptr, nullptr));
}

// A second SQLite connection holds an exclusive transaction, so the editor's save fails after a 50
// ms busy timeout. The editor must show a modal message, report nothing to the opener and close,
// leaving the scratch context and the store unchanged.
void TestEditNameAndIcon::failingSaveIsShown()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    ZQNetHost *host = storeHost(QStringLiteral("nas"), QStringLiteral("pc_default_type"),
        QStringLiteral("00:11:32:aa:bb:09"));
    QVERIFY(host);
    Opener opener;
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, &opener));
    content()->nameTextField()->setText(QStringLiteral("never stored"));
    // Another connection holds the write lock.
    delegate->storeStack()->setBusyTimeoutForTests(50);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(qPrintable(delegate->storeStack()->storePath()), &other), SQLITE_OK);
    // BEGIN EXCLUSIVE holds the write lock until the ROLLBACK below.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The failing save logs both of these warnings; each must appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unresolved error"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("store error"));
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
    // The lock is released only once the message box is up, so the save has already failed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Restores a long timeout for the tests that follow.
    delegate->storeStack()->setBusyTimeoutForTests(10000);
    box->close();
    QCOMPARE(opener.calls, 0);
    QVERIFY(!manager()->popover());
    // Nothing half-kept: the scratch context is clean and the store unchanged.
    QVERIFY(!GlobalData::sharedInstance()->editNameIconTemporaryContext()->hasChanges());
    ManagedObjectContext fresh(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    auto *reloaded = qobject_cast<ZQNetHost *>(fresh.objectWithURI(uriOf(host)));
    QVERIFY(reloaded);
    QCOMPARE(reloaded->networkOverViewDisplayContainer()->name(), QString("nas"));
    // The failed save made no display formatter either.
    QVERIFY(!reloaded->hasDisplayFormatter());
}

// Set index with the expected enabled states of the previous and next buttons; -1 picks the last
// set, Own.
void TestEditNameAndIcon::setButtons_data()
{
    QTest::addColumn<int>("set"); // -1: the last
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("first set") << 0 << false << true;
    QTest::newRow("a middle set") << 2 << true << true;
    QTest::newRow("Own") << -1 << true << false;
}

// Selects a set through the drop-down handler and checks the two buttons, the set label and the
// combo text. It then clicks previous and next from that same set. With index 2, previous gives 1
// and next gives 3; at either end the selection stays where it is.
void TestEditNameAndIcon::setButtons()
{
    QFETCH(int, set);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    const QList<ZQIconPickerDataCategoryPtr> sets = manager()->iconCategorys();
    // With at least four sets, index 2 has a set on each side, so it is a middle set.
    QVERIFY(sets.size() >= 4);
    QCOMPARE(sets.constLast()->name, QString("Own"));
    const int index = set < 0 ? int(sets.size()) - 1 : set;
    content()->categoryDropDownMenuPressed(index);
    QCOMPARE(content()->previousSetButton()->isEnabled(), previous);
    QCOMPARE(content()->nextSetButton()->isEnabled(), next);
    QCOMPARE(content()->iconSetDescriptor()->text(), sets.at(index)->name);
    QCOMPARE(content()->iconCategoryPopUpButton()->currentText(), sets.at(index)->name);
    // Previous and next move one set and stop at the ends.
    QTest::mouseClick(content()->previousSetButton(), Qt::LeftButton);
    QCOMPARE(content()->selectedCategory(), sets.at(previous ? index - 1 : index));
    // Back to the set under test, since previous may have moved away from it.
    content()->categoryDropDownMenuPressed(index);
    QTest::mouseClick(content()->nextSetButton(), Qt::LeftButton);
    QCOMPARE(content()->selectedCategory(), sets.at(next ? index + 1 : index));
    content()->iconSetSelectorButtonPressed(0);
    content()->categoryDropDownMenuPressed(0);
    content()->iconSetSelectorButtonPressed(0);
    // After these calls with 0, the first set must be the selected one.
    QCOMPARE(content()->selectedCategory(), sets.constFirst());
}

void TestEditNameAndIcon::iconSelectionOpensItsSet_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("set");
    QTest::newRow("icon of one set") << "com.apple.ipad"
                                     << "Mobile devices";
    QTest::newRow("icon of two sets opens the later") << "com.apple.time-capsule"
                                                      << "Media";
    QTest::newRow("user icon opens Own") << "user"
                                         << "Own";
}

// For the "user" row, adds a PNG to Own first and takes the new icon's name from that set's last
// item. The favourite must then open on the expected set, with that icon selected in exactly one
// grid cell.
void TestEditNameAndIcon::iconSelectionOpensItsSet()
{
    QFETCH(QString, icon);
    QFETCH(QString, set);
    if (icon == QLatin1String("user")) {
        QVERIFY(ZQUserAddedIconManager::sharedInstance().addDraggedIconWithURL(
            pngFile(QStringLiteral("mine.png"), Qt::darkGreen)));
        icon = manager()->iconCategorys().constLast()->items.constLast()->iconName;
        QVERIFY(icon.startsWith(QLatin1String("ua_")));
    }
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    favorite->setIconName(icon);
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    QCOMPARE(content()->selectedCategory()->name, set);
    QVERIFY(content()->selectedIconDataItem());
    QCOMPARE(content()->selectedIconDataItem()->iconName, icon);
    const QModelIndexList selected
        = content()->iconsCollectionView()->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(IconSetItemsModel::IconNameRole).toString(), icon);
}

// Adds a user icon, then asks the grid for its context menu. On a built-in set the one Delete Icon
// action is disabled. On Own it removes the row, the file and the icon's description.
void TestEditNameAndIcon::deleteIconOnlyOnOwn()
{
    QVERIFY(ZQUserAddedIconManager::sharedInstance().addDraggedIconWithURL(
        pngFile(QStringLiteral("doomed.png"), Qt::red)));
    const ZQIconPickerDataItemPtr doomed
        = manager()->iconCategorys().constLast()->items.constLast();
    const QString file
        = ZQUserAddedIconManager::sharedInstance().filePathForIconName(doomed->iconName);
    QVERIFY(QFile::exists(file));
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    QListView *grid = content()->iconsCollectionView();

    // On a built-in set the menu offers nothing.
    content()->categoryDropDownMenuPressed(0);
    const QModelIndex builtIn = content()->iconSetItemsArrayController()->index(0);
    // Emitting the signal opens the menu without a real right-click.
    emit grid->customContextMenuRequested(grid->visualRect(builtIn).center());
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->title(), QString("Icon Menu"));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QString("Delete Icon"));
    QVERIFY(!menu->actions().first()->isEnabled());
    menu->close();
    // Closing the menu leaves the popover open.
    QVERIFY(manager()->popover()->isVisible());

    // On "Own" it deletes the icon from the grid and its file.
    content()->categoryDropDownMenuPressed(int(manager()->iconCategorys().size()) - 1);
    const int before = content()->iconSetItemsArrayController()->rowCount();
    const QModelIndex own = content()->iconSetItemsArrayController()->indexOfItem(doomed);
    grid->scrollTo(own);
    emit grid->customContextMenuRequested(grid->visualRect(own).center());
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QVERIFY(menu->actions().first()->isEnabled());
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(content()->iconSetItemsArrayController()->rowCount(), before - 1);
    QVERIFY(!content()->iconSetItemsArrayController()->indexOfItem(doomed).isValid());
    QVERIFY(!QFile::exists(file));
    // Descriptions are keyed by the icon name without its three-character ua_ prefix.
    QVERIFY(!ZQUserAddedIconManager::sharedInstance().allUserSavedIconDescriptions().contains(
        doomed->iconName.mid(3)));
}

void TestEditNameAndIcon::onlyTheLeftButtonChoosesAnIcon_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("right button, to reach Delete Icon") << Qt::RightButton << false;
    QTest::newRow("middle button") << Qt::MiddleButton << false;
    QTest::newRow("left button") << Qt::LeftButton << true;
}

// An icon of the user's own set clicked in the grid: only the left button chooses it. A
// right-click that only reaches the icon's menu, dismissed, leaves the icon OK applies as it was.
void TestEditNameAndIcon::onlyTheLeftButtonChoosesAnIcon()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, chosen);
    QVERIFY(ZQUserAddedIconManager::sharedInstance().addDraggedIconWithURL(
        pngFile(QStringLiteral("mine.png"), Qt::darkGreen)));
    const ZQIconPickerDataItemPtr own = manager()->iconCategorys().constLast()->items.constLast();
    Opener opener;
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    favorite->setName(QStringLiteral("Desk"));
    favorite->setIconName(QStringLiteral("com.apple.ipad"));
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, &opener));
    // Waits until the popover is on screen, so the click sent through its window reaches the grid.
    QVERIFY(QTest::qWaitForWindowExposed(manager()->popover()));
    QComboBox *sets = content()->iconCategoryPopUpButton();
    // The same set change as in chooseIcon: the index is set and activated is emitted by hand to
    // show Own.
    sets->setCurrentIndex(sets->count() - 1);
    emit sets->activated(sets->count() - 1);
    QListView *grid = content()->iconsCollectionView();
    const QModelIndex index = content()->iconSetItemsArrayController()->indexOfItem(own);
    grid->scrollTo(index);

    uitest::clickThroughWindow(grid->viewport(), button, grid->visualRect(index).center());
    // Only a right click opens the menu here; it is checked and dismissed without triggering
    // anything.
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        QCOMPARE(menu->actions().first()->text(), QString("Delete Icon"));
        menu->close();
    }
    QVERIFY(manager()->popover()->isVisible());
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    QCOMPARE(opener.calls, 1);
    // A left click chooses the own icon; any other button leaves the favourite's start icon.
    QCOMPARE(opener.icon, chosen ? own->iconName : QString("com.apple.ipad"));
}

void TestEditNameAndIcon::droppedImageJoinsOwn_data()
{
    QTest::addColumn<bool>("onGrid");
    QTest::newRow("on the large icon") << false;
    QTest::newRow("on the icon grid") << true;
}

// Dropping a local PNG on either target adds one icon to Own and one ua_ file. The editor switches
// to Own and selects the new icon, named after the dropped file.
void TestEditNameAndIcon::droppedImageJoinsOwn()
{
    QFETCH(bool, onGrid);
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    favorite->setIconName(QStringLiteral("com.apple.ipad"));
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    const int before = ownCount();
    const int filesBefore = int(userIconFiles().size());
    // Made on the heap and deleted after the drop; drop() does not take ownership.
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(pngFile(QStringLiteral("blue.png"), Qt::blue)) });
    QVERIFY(drop(data, onGrid));
    delete data;
    QCOMPARE(ownCount(), before + 1);
    QCOMPARE(int(userIconFiles().size()), filesBefore + 1);
    QCOMPARE(content()->selectedCategory()->name, QString("Own"));
    QCOMPARE(content()->selectedIconDataItem()->name, QString("blue.png"));
    QVERIFY(content()->selectedIconDataItem()->iconName.startsWith(QLatin1String("ua_")));
    QCOMPARE(content()->iconsCollectionView()->selectionModel()->selectedIndexes().size(), 1);
    // Confirming now gives the favourite the dropped icon.
    QTest::mouseClick(content()->confirmButton(), Qt::LeftButton);
    // The dropped icon is Own's last item.
    QCOMPARE(
        favorite->iconName(), manager()->iconCategorys().constLast()->items.constLast()->iconName);
}

// Five kinds of drop that must be refused, each on the large icon and on the grid: ten rows in
// all.
void TestEditNameAndIcon::refusedDrops_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("onGrid");
    for (const bool onGrid : { false, true }) {
        const char *where = onGrid ? ", on the grid" : "";
        QTest::addRow("a text file%s", where) << "text" << onGrid;
        QTest::addRow("a text file named like an image%s", where) << "fake png" << onGrid;
        QTest::addRow("a text file beside an image%s", where) << "text and image" << onGrid;
        QTest::addRow("text without a file%s", where) << "plain text" << onGrid;
        QTest::addRow("a remote image%s", where) << "remote" << onGrid;
    }
}

// Each refused drop must leave Own and the icon folder unchanged and show a non-empty reason. An
// image beside a text file is refused as a whole. Text that spells a file URL is not a URL list,
// and an http URL is not a local file.
void TestEditNameAndIcon::refusedDrops()
{
    QFETCH(QString, what);
    QFETCH(bool, onGrid);
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    // On the stack, since drop() leaves ownership with the caller.
    QMimeData data;
    const QUrl text = QUrl::fromLocalFile(plainFile(QStringLiteral("notes.txt"), "just words\n"));
    const QUrl image = QUrl::fromLocalFile(pngFile(QStringLiteral("fine.png"), Qt::yellow));
    if (what == QLatin1String("text"))
        data.setUrls({ text });
    else if (what == QLatin1String("fake png"))
        data.setUrls({ QUrl::fromLocalFile(plainFile(QStringLiteral("fake.png"), "not a png")) });
    else if (what == QLatin1String("text and image"))
        data.setUrls({ image, text });
    else if (what == QLatin1String("plain text"))
        data.setText(image.toString());
    else
        data.setUrls({ QUrl(QStringLiteral("http://203.0.113.80/icon.png")) });
    const int before = ownCount();
    const int filesBefore = int(userIconFiles().size());
    QVERIFY(!drop(&data, onGrid));
    QCOMPARE(ownCount(), before);
    QCOMPARE(int(userIconFiles().size()), filesBefore);
    QVERIFY(!content()->dropProblemLabel()->isHidden());
    QVERIFY(!content()->dropProblemLabel()->text().isEmpty());
}

void TestEditNameAndIcon::refusedDropReadsUnderAnyPalette_data()
{
    uitest::addPaletteRows();
}

// Why a dropped file was refused reads on the editor's ground under either palette.
void TestEditNameAndIcon::refusedDropReadsUnderAnyPalette()
{
    QFETCH(QPalette, palette);
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    QWidget *popover = manager()->popover();
    // The palette is set on the popover, so the reason label is drawn on its ground in each row's
    // palette.
    popover->setPalette(palette);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(plainFile(QStringLiteral("notes.txt"), "just words\n")) });
    QVERIFY(!drop(&data));
    QLabel *why = content()->dropProblemLabel();
    QVERIFY(why->isVisible() && !why->text().isEmpty());
    const QImage shot = popover->grab().toImage();
    // One screenshot per palette, named by the row's data tag.
    shot.save(screenshotFolder()
        + QStringLiteral("/name-icon-editor-refused-drop-%1.png").arg(QTest::currentDataTag()));
    // A non-empty result describes why the label does not read on the popover's ground, and it
    // fails the test with that text.
    const QString fault = uitest::textOnGroundFault(shot, *popover, *why, *why);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Escape closes without reporting. Losing activation does not close the popover, and neither does
// a press inside the set combo box's list; a press on another window does close it. Nothing is
// confirmed, so the favourite keeps its name.
void TestEditNameAndIcon::closesOnEscapeAndOnAPressElsewhere()
{
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    favorite->setName(QStringLiteral("kept"));
    Opener opener;
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, &opener));
    content()->nameTextField()->setText(QStringLiteral("typed"));
    // Escape discards the typed text.
    QTest::keyClick(content()->nameTextField(), Qt::Key_Escape);
    QVERIFY(!manager()->popover());

    QWidget elsewhere;
    elsewhere.show();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, &opener));
    // Losing activation is no reason to close: a file may be on its way from another program.
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(manager()->popover()->isVisible());
    // A press in its own pop-up list is no press elsewhere.
    QComboBox *sets = content()->iconCategoryPopUpButton();
    // The combo box shows its list in a window of its own, outside the popover.
    sets->showPopup();
    QWidget *list = sets->view()->window();
    QTRY_VERIFY(list->isVisible());
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(manager()->popover() && manager()->popover()->isVisible());
    // The list is hidden before the press on the other window.
    sets->hidePopup();
    QTest::mousePress(&elsewhere, Qt::LeftButton);
    QVERIFY(!manager()->popover());
    QCOMPARE(opener.calls, 0);
    QCOMPARE(favorite->name(), QString("kept"));
}

// Both objects are held by unique_ptr, so the order they are destroyed in is explicit: the anchor
// first, then the opener.
void TestEditNameAndIcon::closesWithItsOpenersView()
{
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    auto opener = std::make_unique<Opener>();
    auto anchor = std::make_unique<QWidget>();
    anchor->show();
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, anchor.get(), opener.get()));
    // The view that opened it goes, and its owner with it.
    anchor.reset();
    opener.reset();
    QVERIFY(!manager()->popover());
}

void TestEditNameAndIcon::iconLabelsShowTheirTitle_data()
{
    QTest::addColumn<QString>("title");
    // "…" at the end: elided there; "*": some start of the title, broken inside a word.
    QTest::addColumn<QStringList>("lines");
    // A run of twenty Ws has no space to break at, so its first line is cut inside the word and
    // the second line is elided.
    QTest::newRow("fits") << "Printer" << QStringList { "Printer" };
    QTest::newRow("two words") << "All-in-one desktop" << QStringList { "All-in-one", "desktop" };
    QTest::newRow("one long word") << "Wwwwwwwwwwwwwwwwwwww" << QStringList { "*", "…" };
    QTest::newRow("too long for two lines")
        << "Network attached storage with a very long name" << QStringList { "Network", "…" };
}

// Calls the cell's line-breaking function with the application font at 11 pixels and a width 8
// less than the cell. Every line must fit that width and match its pattern.
void TestEditNameAndIcon::iconLabelsShowTheirTitle()
{
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    // The label's width in a cell of the chooser.
    const int width = IconChooserEntryCollectionItem::CellWidth - 8;
    const QStringList got = IconChooserEntryCollectionItem::labelLines(title, font, width);
    QCOMPARE(got.size(), lines.size());
    const QFontMetrics metrics(font);
    for (int i = 0; i < got.size(); ++i) {
        QVERIFY2(metrics.horizontalAdvance(got[i]) <= width, qPrintable(got[i]));
        if (lines[i] == "*")
            QVERIFY2(!got[i].isEmpty() && title.startsWith(got[i]), qPrintable(got[i]));
        else if (lines[i].endsWith(u'…'))
            QVERIFY2(got[i].startsWith(lines[i].chopped(1)) && got[i].endsWith(u'…'),
                qPrintable(got[i]));
        else
            QCOMPARE(got[i], lines[i]);
    }
}

// Saves three screenshots: a host with both network names, a favourite, and the favourite's editor
// after a PNG is added while it is open.
void TestEditNameAndIcon::screenshots()
{
    ZQNetHost *host = storeHost(QStringLiteral("Family NAS"),
        QStringLiteral("com.apple.time-capsule"), QStringLiteral("00:11:32:aa:bb:0a"));
    host->setBonjourName(QStringLiteral("nas.local"));
    host->setNetbiosName(QStringLiteral("NAS"));
    QVERIFY(mainContext()->save());
    QVERIFY(EditNameAndIconManager::showEditingPopoverWithNetHostID(uriOf(host), nullptr, nullptr));
    QVERIFY(manager()->popover()->grab().save(screenshotFolder() + "/name-icon-editor-host.png"));
    auto *favorite = mainContext()->insertNewObject<ZQFavoriteContainer>();
    favorite->setName(QStringLiteral("Office Mac"));
    favorite->setIconName(QStringLiteral("com.apple.imac-unibody-27"));
    QVERIFY(EditNameAndIconManager::showEditingPopoverForZQFavoriteContainer(
        favorite, nullptr, nullptr));
    QVERIFY(
        manager()->popover()->grab().save(screenshotFolder() + "/name-icon-editor-favourite.png"));
    // Adding an icon while the editor is open must move its grid to Own.
    QVERIFY(ZQUserAddedIconManager::sharedInstance().addDraggedIconWithURL(
        pngFile(QStringLiteral("orange.png"), QColor(240, 140, 20))));
    QCOMPARE(content()->selectedCategory()->name, QString("Own"));
    QVERIFY(manager()->popover()->grab().save(screenshotFolder() + "/name-icon-editor-own.png"));
}

TARVIK_ISOLATED_TEST_MAIN(TestEditNameAndIcon)
#include "TestEditNameAndIcon.moc"
