// Seeded random sequences of the user's steps, scans merged from a background context as a
// finished scan is, and Edit > Undo and Redo, each through the calls the window's actions make.
// A small model of what the user did is the oracle: it decides on its own which of the user's
// steps can still bring something back, so after every step (scans included) the Edit menu
// must name its top steps (greyed only where it has none), and it predicts what each press
// leaves in the store, the rows of scans made since the step included (see run()). The window,
// the store and the keychain must also agree after every step (see check()).
//
// TARVIK_UNDO_SEQUENCE_STEPS sets how many steps in all (2000 by default),
// TARVIK_UNDO_SEQUENCE_SEED the first seed (each sequence takes the next). A failure prints its
// seed and the shortest sequence found that still fails; TARVIK_UNDO_SEQUENCE runs a printed
// sequence alone (with IP tools on screen when TARVIK_UNDO_SEQUENCE_TOOLS is set, as the
// failure says it was).

#include "basestation/APBSClient.h"
#include "iptools/IPToolsFavoritesTreeController.h"
#include "model/entities/ZQFavoriteContainer.h"
#include "model/entities/ZQFavoriteWOL.h"
#include "model/entities/ZQHostDisplayFormatter.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetwork.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQUniqueHostInstance.h"
#include "model/keychain/MemoryKeychainBackend.h"
#include "model/keychain/ZQKeychain.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "scan/scanner/NetworkScanMerger.h"
#include "ui/IsolatedTestMain.h"
#include "ui/editor/EditNameAndIconManager.h"
#include "ui/editor/EditNameAndIconPopover.h"
#include "ui/editor/EditNameAndIconViewController.h"
#include "ui/iptools/IPToolsFavoritesViewController.h"
#include "ui/iptools/IPToolsViewController.h"
#include "ui/iptools/WakeOnLanFavoritesEditingViewController.h"
#include "ui/iptools/WakeOnLanViewControllerOSX.h"
#include "ui/scanner/CurrentScanArrayController.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/scanner/details/HostNoteViewController_OSX.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/Popover.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

enum class Kind
{
    Scan,
    Rename,
    Reset,
    Note,
    DeleteHost,
    RenameClient,
    AddFavorite,
    AddGroup,
    FavoriteAddress,
    FavoriteUser,
    RemoveFavorite,
    MoveFavorite,
    DropCopy,
    Undo,
    Redo,
};
constexpr int kKinds = int(Kind::Redo) + 1;

const char *kindName(Kind k)
{
    static const char *const names[] = { "scan", "rename", "reset", "note", "delete host",
        "rename client", "add favourite", "add group", "favourite address", "favourite user",
        "remove favourite", "move favourite", "drop copy", "undo", "redo" };
    return names[int(k)];
}

// One step: what and to what (a row, a favourite, a device) by numbers taken modulo what there
// is when it runs, so that any part of a sequence runs as well.
struct Op
{
    Kind kind;
    int a = 0;
    int b = 0;

    QString text() const { return QStringLiteral("%1(%2,%3)").arg(kindName(kind)).arg(a).arg(b); }
};

// The lab of the sequences: six devices; the last has no MAC, and it and the fifth are named
// by their addresses.
constexpr int kDevices = 6;
constexpr int kAllDevices = (1 << kDevices) - 1;
// Favourites under "Recent", each with its password in the keychain, for drops into
// "Favorites" (which copy them).
constexpr int kRecent = 2;

QString macOf(int device)
{
    return device == kDevices - 1 ? QString()
                                  : QStringLiteral("00:11:32:aa:bb:%1").arg(10 + device);
}

// What the user can see and the model speaks of, by a stable key: name records and notes by
// MAC, the rows of each scan by host, the device rows of the network, the favourites.
using Facts = QMap<QString, QString>;

// What the model knows of a row of a scan, by its key in Facts.
struct RowInfo
{
    QString mac; // of its host; empty without one
    QString scanned; // the name and icon the scanner gives it without a name record
    int scan = -1; // which scan (by the order they were made)
};

// One of the user's steps, as the model keeps it: what it acted on, and what it set.
struct Step
{
    Kind kind = Kind::Scan;
    QString name; // as Edit > Undo and Redo name it
    // Favourites, which only the user changes: key -> (before, after); "" is absent.
    QMap<QString, QPair<QString, QString>> diff;
    // The name-and-icon record, the note and the row of a device (by MAC).
    QString mac;
    QString row; // the row the user acted on (rename, reset, Delete Host); may be empty
    int scan = -1; // that row's scan; for a client's rename, the newest scan then
    QString recordBefore, recordAfter; // "name|icon"; "" is no record
    QString noteBefore, noteAfter;
    QString rowBefore, rowAfter;
};
QAction *editItem(MainWindowController *w, const char *name)
{
    for (QAction *top : w->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != QStringLiteral("Edit"))
            continue;
        // Read as the user reads it: with the menu opening.
        emit top->menu()->aboutToShow();
        for (QAction *item : top->menu()->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
    }
    return nullptr;
}

// Queued merges (the name editor's), the zero timer that ends an undo step, and the rebuild
// of "Last Scan" that a scan or a press starts in the open IP tools pane.
void settle(const IPToolsFavoritesTreeController *tree)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (tree && tree->isRebuildingLastScan())
        (void)QTest::qWaitFor([tree] { return !tree->isRebuildingLastScan(); }, 20000);
}

} // namespace

class TestUndoSequences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sequencesAroundScans_data();
    void sequencesAroundScans();
    void randomSequencesKeepUndoTrue();

private:
    static QList<Op> parse(const QString &text);
    // Runs the sequence from an empty store; answers the first failure ("" when none).
    // With `toolsShown`, the IP tools window is on screen, so its "Last Scan" follows every
    // scan and every change of the last scan's hosts (and check() compares it with them).
    QString run(const QList<Op> &ops, bool toolsShown = true);
    QString perform(const Op &op);
    // What must hold after every step, whatever the step: the window shows the store, nothing
    // is listed twice or orphaned, the keychain follows the store.
    QString check();
    Facts facts();
    QStringList storeLines();
    void scan(const Op &op);
    ZQNetHost *shownHost(int row);
    QList<ZQFavoriteContainer *> favourites(bool groups);
    QList<Op> generate(quint32 seed, int count);

    MainWindowController *m_scanner = nullptr;
    MainWindowController *m_tools = nullptr;
    QList<QUrl> m_scanURIs; // in the order they were made
    // The model: what a press would leave (undo: take the step back), and whether that
    // changes anything the user sees.
    Facts predicted(const Step &step, bool undo, const Facts &now, bool *applies) const;
    // The step the user's action made, from what it changed; false when it made none.
    bool stepOf(const Op &op, const Facts &before, const Facts &after, Step *step) const;
    // Takes out the model's top steps that can bring nothing back, as the history must.
    void dropSpentSteps(const Facts &now);
    QString menuAgrees();

    QList<Step> m_undo;
    QList<Step> m_redo;
    int m_counter = 0; // names and texts typed, each new
    QString m_opMac; // the MAC of the host a Delete Host took out
    QHash<QString, RowInfo> m_rows; // every row facts() has seen, by key
};

void TestUndoSequences::initTestCase()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    platform::UserDefaults::standard().setValue(QStringLiteral("pNetworkOverviewMode"), false);
    ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
}

void TestUndoSequences::cleanup()
{
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

QList<Op> TestUndoSequences::generate(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    const auto any = [&random](int n) { return int(random.bounded(n)); };
    // The first scan finds some of the devices: a client of a base station may name one of
    // the others before a scan finds it.
    int shown = 1 + any(kAllDevices); // the devices of the scan the window shows
    QList<Op> ops { { Kind::Scan, shown, 0 } };
    // Undo and Redo often, to walk back over scans and each other.
    const Kind weighted[] = { Kind::Scan, Kind::Scan, Kind::Rename, Kind::Rename, Kind::Reset,
        Kind::Note, Kind::DeleteHost, Kind::DeleteHost, Kind::RenameClient, Kind::AddFavorite,
        Kind::AddGroup, Kind::FavoriteAddress, Kind::FavoriteUser, Kind::RemoveFavorite,
        Kind::MoveFavorite, Kind::MoveFavorite, Kind::DropCopy, Kind::Undo, Kind::Undo, Kind::Undo,
        Kind::Undo, Kind::Redo, Kind::Redo };
    auto scanFinding = [&](int devices) {
        shown = devices;
        ops.append({ Kind::Scan, devices, any(16) });
    };
    while (ops.size() < count) {
        const Kind k = weighted[any(int(std::size(weighted)))];
        if (k == Kind::Scan) {
            // Half the scans find the shown scan's devices again, among others: what the
            // user deleted from it is back.
            scanFinding(any(2) ? shown | any(kAllDevices + 1) : any(kAllDevices + 1));
            continue;
        }
        ops.append({ k, any(64), any(16) });
        // What a scan does to a step just made shows best at once: the deleted device found
        // again, or the address a client's rename named found for the first time, then Undo.
        if ((k == Kind::DeleteHost || k == Kind::RenameClient) && any(3)) {
            const int named = 1 << (ops.last().a % (kDevices - 1));
            scanFinding(any(kAllDevices + 1) | (k == Kind::DeleteHost ? shown : named));
            if (any(3))
                ops.append({ Kind::Undo, 0, 0 });
        }
    }
    ops.resize(count);
    return ops;
}

ZQNetHost *TestUndoSequences::shownHost(int row)
{
    CurrentScanArrayController *list
        = m_scanner->scanInteractionController()->currentScanArrayController();
    if (list->rowCount() == 0)
        return nullptr;
    ZQNetworkOverviewHostDisplayContainer *record = list->recordAtRow(row % list->rowCount());
    return record ? record->parentNetHost() : nullptr;
}

QList<ZQFavoriteContainer *> TestUndoSequences::favourites(bool groups)
{
    QList<ZQFavoriteContainer *> found;
    IPToolsFavoritesViewController *pane
        = m_tools->ipToolsViewController()->favoritesViewController();
    ZQFavoriteContainer *favorites = pane->treeController()->favoritesFavoriteContainer();
    for (ZQFavoriteContainer *f :
        TarvikX_AppDelegate::instance()->managedObjectContext()->fetch<ZQFavoriteContainer>()) {
        if (f->isDeleted() || f == favorites || !f->isChildOfFavoriteContainer())
            continue;
        if ((f->favoritesType() == ZQFavoriteContainer::FavoriteType) != groups)
            found << f;
    }
    std::sort(found.begin(), found.end(),
        [](auto *x, auto *y) { return x->objectID().row() < y->objectID().row(); });
    return found;
}

void TestUndoSequences::scan(const Op &op)
{
    auto *delegate = TarvikX_AppDelegate::instance();
    ManagedObjectContext scanContext(
        ManagedObjectContext::ConcurrencyType::MainQueue, delegate->persistentStoreCoordinator());
    connect(&scanContext, &ManagedObjectContext::didSave, delegate->managedObjectContext(),
        &ManagedObjectContext::mergeChangesFromContextDidSave);
    auto *found = scanContext.insertNewObject<ZQNetworkScan>();
    static QDateTime clock = QDateTime::currentDateTime();
    clock = clock.addSecs(10);
    found->setScanDate(clock);
    NetworkScanMerger merger(&scanContext, found);
    // `a`: which devices answer; `b`: renumbered (bit 0), one card with two addresses (bit 1).
    auto addHost = [&](int device, int lastOctet) {
        auto *host = scanContext.insertNewObject<ZQNetHost>();
        const QString ip = QStringLiteral("10.0.0.%1").arg(lastOctet);
        // Device 4 has no name of its own either: shown by its address, it gets no record.
        host->setPlainName(
            macOf(device).isEmpty() || device == 4 ? ip : QStringLiteral("dev%1.lab").arg(device));
        host->setFallbackIcon(QStringLiteral("pc_default_type"));
        found->addHostsObject(host);
        auto *interface = scanContext.insertNewObject<ZQNetworkInterface>();
        host->addInterfacesObject(interface);
        auto *address = scanContext.insertNewObject<ZQIPAddress>();
        address->setIp(ip);
        interface->setIpAddress(address);
        if (!macOf(device).isEmpty())
            interface->setMacAddress(
                merger.zqMACAddressEntityForMACAddressString(macOf(device), &scanContext));
    };
    for (int device = 0; device < kDevices; ++device)
        if (op.a & (1 << device))
            addHost(device, 20 + device + ((op.b & 1) && device % 2 ? 100 : 0));
    if (op.b & 2)
        addHost(0, 90);
    // As a real scan finishes: the vendors written into the MAC records, the rows named.
    merger.lookupVendorAndModelForScan(found);
    merger.createDisplayDummysForNetworkScan(found, &scanContext);
    QList<ZQNetwork *> networks = scanContext.fetch<ZQNetwork>();
    ZQNetwork *network
        = networks.isEmpty() ? scanContext.insertNewObject<ZQNetwork>() : networks.first();
    network->addNewScanToNetworkData(found);
    if (!scanContext.save())
        return;
    m_scanURIs << scanContext.uriForObject(found);
    // The window then saves its context, remembers the scan as the last one and shows it.
    ScanInteractionController *mode = m_scanner->scanInteractionController();
    mode->saveNewScanIDInDefaults(qobject_cast<ZQNetworkScan *>(
        delegate->managedObjectContext()->objectWithURI(m_scanURIs.last())));
    mode->displayScan(mode->getLastSavedScan());
}

QString TestUndoSequences::perform(const Op &op)
{
    ScanInteractionController *mode = m_scanner->scanInteractionController();
    IPToolsViewController *tools = m_tools->ipToolsViewController();
    IPToolsFavoritesViewController *pane = tools->favoritesViewController();
    EditNameAndIconManager *names = EditNameAndIconManager::sharedManager();
    IPToolsFavoritesTreeController *tree = pane->treeController();
    // Where a drag ends, by `n`: on "Favorites" or one of its groups, at one of its rows or on
    // it (-1).
    auto dropPlace = [&](int n) {
        QList<ZQFavoriteContainer *> places { tree->favoritesFavoriteContainer() };
        places += favourites(true);
        const QModelIndex into = tree->indexForContainer(places[n % places.size()]);
        n /= int(places.size());
        const int rows = tree->rowCount(into);
        return std::pair { into, n % (rows + 2) - 1 };
    };
    const QString typed = QStringLiteral("T%1").arg(++m_counter);
    m_opMac.clear();
    switch (op.kind) {
    case Kind::Scan:
        scan(op);
        break;
    case Kind::Rename:
    case Kind::Reset: {
        ZQNetHost *host = shownHost(op.a);
        if (!host || !host->macAddressIsKnown())
            break;
        mode->setClickedRow(op.a % mode->currentScanArrayController()->rowCount());
        mode->editNameIconMenuSelected();
        if (!names->popover())
            return QStringLiteral("the name editor did not open");
        if (op.kind == Kind::Reset)
            QTest::mouseClick(
                names->editViewContentViewController()->resetButton(), Qt::LeftButton);
        else
            names->editViewContentViewController()->nameTextField()->setText(typed);
        QTest::mouseClick(names->editViewContentViewController()->confirmButton(), Qt::LeftButton);
        break;
    }
    case Kind::Note: {
        ZQNetHost *host = shownHost(op.a);
        if (!host || !host->macAddressIsKnown())
            break;
        HostDetailViewController *details = mode->hostDetailViewController();
        details->setNetworkHost(host);
        QTest::mouseClick(details->notesButtonInList(), Qt::LeftButton);
        if (!details->detailsPopover() || !details->noteController())
            return QStringLiteral("the note did not open");
        details->noteController()->textView()->setPlainText(typed);
        details->detailsPopover()->close();
        break;
    }
    case Kind::DeleteHost: {
        if (!shownHost(op.a))
            break;
        m_opMac = shownHost(op.a)->primaryMACAddressString();
        mode->setClickedRow(op.a % mode->currentScanArrayController()->rowCount());
        for (QAction *item : mode->hostMenu()->actions())
            if (item->text() == QStringLiteral("Delete Host"))
                item->trigger();
        break;
    }
    case Kind::RenameClient: {
        const QString mac = macOf(op.a % (kDevices - 1));
        auto client = std::make_shared<APBSClient>();
        client->setMacAddress(mac);
        client->setName(QStringLiteral("client"));
        if (!EditNameAndIconManager::showEditingPopoverForAPBSClient(client, nullptr, nullptr))
            return QStringLiteral("the name editor did not open on the client");
        names->editViewContentViewController()->nameTextField()->setText(typed);
        QTest::mouseClick(names->editViewContentViewController()->confirmButton(), Qt::LeftButton);
        break;
    }
    case Kind::AddFavorite:
    case Kind::AddGroup: {
        const QList<ZQFavoriteContainer *> groups = favourites(true);
        pane->selectContainer(
            groups.isEmpty() || op.b % 2 ? nullptr : groups[op.a % groups.size()]);
        if (op.kind == Kind::AddGroup) {
            pane->addNewFavoriteGroup();
            break;
        }
        pane->addNewFavorite();
        // The editor opens on it: left as it is.
        if (QDialog *sheet = tools->wolViewController()->favoritesEditingPanel();
            sheet && sheet->isVisible())
            tools->wolViewController()->favoritesEditingViewController()->cancelButtonPressed();
        break;
    }
    case Kind::FavoriteAddress:
    case Kind::FavoriteUser: {
        const QList<ZQFavoriteContainer *> all = favourites(false);
        if (all.isEmpty())
            break;
        pane->selectContainer(all[op.a % all.size()]);
        WakeOnLanViewControllerOSX *view = tools->wolViewController();
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        if (op.kind == Kind::FavoriteAddress) {
            editor->macAddressTextField()->setText(
                QStringLiteral("00:00:0c:00:%1:%2")
                    .arg(op.b, 2, 16, QLatin1Char('0'))
                    .arg(m_counter % 256, 2, 16, QLatin1Char('0')));
        } else {
            // Each favourite its own address, so each its own keychain entry.
            if (editor->macAddressTextField()->text().isEmpty())
                editor->macAddressTextField()->setText(
                    QStringLiteral("00:00:0c:12:%1:%2")
                        .arg(m_counter / 256 % 256, 2, 16, QLatin1Char('0'))
                        .arg(m_counter % 256, 2, 16, QLatin1Char('0')));
            editor->sshEnabledCheckbox()->setChecked(true);
            editor->sshUsernameTextField()->setText(QStringLiteral("user%1").arg(op.b % 4));
            editor->sshPasswordTextField()->setText(QStringLiteral("pw"));
            editor->storeInKeychainCheckbox()->setChecked(true);
        }
        editor->saveButtonPressed();
        if (view->favoritesEditingPanel()->isVisible())
            return QStringLiteral("the favourite editor refused its Save");
        break;
    }
    case Kind::RemoveFavorite: {
        QList<ZQFavoriteContainer *> all = favourites(op.b % 3 == 0);
        if (all.isEmpty())
            break;
        pane->selectContainer(all[op.a % all.size()]);
        pane->removeSelectedFavorites();
        break;
    }
    case Kind::MoveFavorite: {
        // A drag inside "Favorites": a favourite or a group (two at once by `b`), dropped on
        // "Favorites" or a group, at a row or on it.
        QList<ZQFavoriteContainer *> all = favourites(false) + favourites(true);
        if (all.isEmpty())
            break;
        QModelIndexList dragged { tree->indexForContainer(all[op.a % all.size()]) };
        if (op.b & 1 && all.size() > 1)
            dragged << tree->indexForContainer(all[(op.a + 1) % all.size()]);
        const std::unique_ptr<QMimeData> data(tree->mimeData(dragged));
        const auto [into, row] = dropPlace(op.b >> 1);
        tree->dropMimeData(data.get(), Qt::MoveAction, row, 0, into);
        break;
    }
    case Kind::DropCopy: {
        // A favourite of "Recent", its password in the keychain, dropped into "Favorites":
        // copied with a password of its own.
        const QList<ZQFavoriteContainer *> recent = tree->recentFavoriteContainer()->children();
        if (recent.isEmpty())
            break;
        const std::unique_ptr<QMimeData> data(
            tree->mimeData({ tree->indexForContainer(recent[op.a % recent.size()]) }));
        const auto [into, row] = dropPlace(op.b);
        tree->dropMimeData(data.get(), Qt::CopyAction, row, 0, into);
        break;
    }
    case Kind::Undo:
    case Kind::Redo: {
        QAction *item
            = editItem(m_scanner, op.kind == Kind::Undo ? "undoMenuItem" : "redoMenuItem");
        if (item->isEnabled())
            item->trigger();
        break;
    }
    }
    settle(m_tools->ipToolsViewController()->favoritesViewController()->treeController());
    return {};
}

Facts TestUndoSequences::facts()
{
    ManagedObjectContext reader(ManagedObjectContext::ConcurrencyType::MainQueue,
        TarvikX_AppDelegate::instance()->persistentStoreCoordinator());
    Facts f;
    for (const ZQMACAddress *mac : reader.fetch<ZQMACAddress>()) {
        if (mac->addressString().isEmpty())
            continue;
        if (const ZQHostDisplayFormatter *record = mac->userFormatter())
            f[QStringLiteral("name:") + mac->addressString()]
                = record->displayName() + QLatin1Char('|') + record->iconString();
        if (const ZQNetHostNote *note = mac->note())
            f[QStringLiteral("note:") + mac->addressString()] = note->text();
    }
    for (int i = 0; i < m_scanURIs.size(); ++i) {
        auto *scan = qobject_cast<ZQNetworkScan *>(reader.objectWithURI(m_scanURIs[i]));
        if (!scan)
            continue;
        for (const ZQNetHost *host : scan->hosts())
            if (const auto *row = host->networkOverViewDisplayContainer()) {
                const QString key
                    = QStringLiteral("row:%1:%2").arg(i).arg(reader.uriForObject(host).toString());
                f[key] = row->name() + QLatin1Char('|') + row->icon();
                m_rows[key] = { host->primaryMACAddressString(),
                    host->plainName() + QLatin1Char('|') + host->fallbackIcon(), i };
            }
    }
    for (const ZQFavoriteContainer *fav : reader.fetch<ZQFavoriteContainer>()) {
        if (!fav->parentContainer() && fav->favoritesType() != ZQFavoriteContainer::FavoriteType)
            continue; // a root
        // Made anew from the last scan, which check() compares it with.
        if (fav->isChildOfLastScanContainer())
            continue;
        const ZQFavoriteWOL *wol = fav->wolFavorite();
        f[QStringLiteral("fav:") + reader.uriForObject(fav).toString()]
            = QStringList { fav->name(),
                  fav->parentContainer() ? reader.uriForObject(fav->parentContainer()).toString()
                                         : QStringLiteral("(none)"),
                  wol ? wol->macAddress() : QString(), wol ? wol->sshUsername() : QString(),
                  QString::number(fav->sortIndex()) }
                  .join(QLatin1Char('|'));
    }
    return f;
}

QString TestUndoSequences::check()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    ManagedObjectContext *main = delegate->managedObjectContext();
    ManagedObjectContext reader(
        ManagedObjectContext::ConcurrencyType::MainQueue, delegate->persistentStoreCoordinator());

    // The window's rows are the store's rows of the scan it shows.
    ScanInteractionController *mode = m_scanner->scanInteractionController();
    if (ZQNetworkScan *shown = mode->currentScan()) {
        QStringList window;
        CurrentScanArrayController *list = mode->currentScanArrayController();
        for (int row = 0; row < list->rowCount(); ++row)
            window << list->data(list->index(row, 0), Qt::DisplayRole).toString() + QLatin1Char('@')
                    + list->recordAtRow(row)->hostIP();
        QStringList stored;
        if (auto *scan
            = qobject_cast<ZQNetworkScan *>(reader.objectWithURI(main->uriForObject(shown))))
            for (const ZQNetHost *host : scan->hosts())
                if (const auto *row = host->networkOverViewDisplayContainer())
                    stored << row->name() + QLatin1Char('@') + row->hostIP();
        window.sort();
        stored.sort();
        if (window != stored)
            return QStringLiteral("the window lists %1, the store %2")
                .arg(window.join(QLatin1Char(',')), stored.join(QLatin1Char(',')));
    }
    // The favourites outline shows the stored tree: each group and favourite under its stored
    // parent, at its stored place among its siblings (by sortIndex, then by name; siblings
    // alike in both may stand either way).
    IPToolsFavoritesTreeController *tree
        = m_tools->ipToolsViewController()->favoritesViewController()->treeController();
    QMap<QString, QPair<QString, int>> outline; // by URI: (parent's URI, row)
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const ZQFavoriteContainer *above = tree->containerForIndex(parent);
        for (int row = 0; row < tree->rowCount(parent); ++row) {
            const QModelIndex index = tree->index(row, 0, parent);
            outline[main->uriForObject(tree->containerForIndex(index)).toString()]
                = { above ? main->uriForObject(above).toString() : QString(), row };
            walk(index);
        }
    };
    walk({});
    const QList<ZQFavoriteContainer *> stored = reader.fetch<ZQFavoriteContainer>();
    for (const ZQFavoriteContainer *fav : stored) {
        const QString uri = reader.uriForObject(fav).toString();
        const ZQFavoriteContainer *above = fav->parentContainer();
        const QString parent = above ? reader.uriForObject(above).toString() : QString();
        const auto place = std::pair(fav->sortIndex(), fav->name());
        qsizetype first = 0;
        qsizetype alike = 0;
        for (const ZQFavoriteContainer *other : stored) {
            if (other == fav || other->parentContainer() != above)
                continue;
            const auto there = std::pair(other->sortIndex(), other->name());
            first += there < place;
            alike += there == place;
        }
        const auto shown = outline.take(uri);
        if (shown.first != parent || shown.second < first || shown.second > first + alike)
            return QStringLiteral("the favourites outline shows %1 in %2 at row %3, the store "
                                  "in %4 at row %5")
                .arg(uri, shown.first)
                .arg(shown.second)
                .arg(parent)
                .arg(first);
    }
    if (!outline.isEmpty())
        return QStringLiteral("the favourites outline shows %1, which the store does not hold")
            .arg(outline.firstKey());
    // One row per device in its network; no orphans; the newest scan's hosts keep their MACs.
    // What the network keeps of its scans follows them, whatever was undone: each device's row
    // is its newest host, and the devices seen by the last scan are those of the newest scan.
    for (const ZQNetwork *network : reader.fetch<ZQNetwork>()) {
        QHash<QString, int> rows;
        for (const ZQNetHost *host : network->netHostsInNetwork())
            if (const ZQUniqueHostInstance *device = host->uniqueHostInstance())
                if (++rows[reader.uriForObject(device).toString()] > 1)
                    return QStringLiteral("the network lists the device of %1 twice")
                        .arg(host->primaryMACAddressString());
        const ZQNetworkScan *last = network->lastScanOfNetwork();
        for (const ZQUniqueHostInstance *device : network->uniqueHostsInNetwork()) {
            const ZQNetHost *newest = nullptr;
            bool seenLast = false;
            for (const ZQNetHost *host : device->netHostInstances()) {
                const ZQNetworkScan *scan = host->parentScan();
                if (!scan || scan->parentNetwork() != network)
                    continue;
                if (!newest || scan->scanDate() > newest->parentScan()->scanDate())
                    newest = host;
                seenLast = seenLast || scan == last;
            }
            const QString mac
                = device->macAddress() ? device->macAddress()->addressString() : QString();
            // Of two hosts of one card in the newest scan, either may be the row.
            const ZQNetHost *row = nullptr;
            for (const ZQNetHost *host : device->netHostInstances())
                if (host->parentNetwork() == network)
                    row = host;
            if (newest
                && (!row || row->parentScan()->scanDate() != newest->parentScan()->scanDate()))
                return QStringLiteral("the network's row of %1 is not its newest host").arg(mac);
            const QList<ZQUniqueHostInstance *> online = network->uniqueHostsInLastScan();
            if (std::any_of(online.begin(), online.end(),
                    [device](const ZQUniqueHostInstance *d) { return d == device; })
                != seenLast)
                return seenLast
                    ? QStringLiteral("%1, found by the last scan, is not online").arg(mac)
                    : QStringLiteral("%1 counts as seen by a scan that missed it").arg(mac);
        }
    }
    for (const ZQNetworkOverviewHostDisplayContainer *row :
        reader.fetch<ZQNetworkOverviewHostDisplayContainer>())
        if (!row->parentNetHost())
            return QStringLiteral("a row without host: %1").arg(row->name());
    for (const ZQNetHost *host : reader.fetch<ZQNetHost>())
        if (!host->parentScan())
            return QStringLiteral("a host without scan");
    for (const ZQHostDisplayFormatter *record : reader.fetch<ZQHostDisplayFormatter>())
        if (!record->anchorMACAddress())
            return QStringLiteral("a name record without MAC: %1").arg(record->displayName());
    for (const ZQNetHostNote *note : reader.fetch<ZQNetHostNote>())
        if (!note->parentMacAddress() && !note->parentNetwork())
            return QStringLiteral("a note without MAC: %1").arg(note->text());
    for (const ZQFavoriteContainer *fav : reader.fetch<ZQFavoriteContainer>())
        if (fav->favoritesType() == ZQFavoriteContainer::FavoriteType && !fav->parentContainer())
            return QStringLiteral("a favourite without place: %1").arg(fav->name());
    if (!m_scanURIs.isEmpty()) {
        if (auto *newest = qobject_cast<ZQNetworkScan *>(reader.objectWithURI(m_scanURIs.last())))
            for (const ZQNetHost *host : newest->hosts())
                if (host->primaryIPAddressString() != QStringLiteral("10.0.0.25")
                    && host->primaryIPAddressString() != QStringLiteral("10.0.0.125")
                    && !host->primaryMACAddress())
                    return QStringLiteral("the newest scan's host %1 lost its MAC record")
                        .arg(host->primaryIPAddressString());
    }
    // "Last Scan" of the open IP tools pane lists the hosts of the last scan as they are now,
    // after each press too.
    if (!m_scanURIs.isEmpty() && m_tools->isVisible()
        && !m_tools->ipToolsViewController()
                ->favoritesViewController()
                ->treeController()
                ->isRebuildingLastScan()) {
        QStringList listed;
        for (const ZQFavoriteContainer *fav : reader.fetch<ZQFavoriteContainer>())
            if (fav->parentContainer() && !fav->parentContainer()->parentContainer()
                && fav->isChildOfLastScanContainer())
                listed << fav->name();
        QStringList hosts;
        if (auto *newest = qobject_cast<ZQNetworkScan *>(reader.objectWithURI(m_scanURIs.last())))
            for (const ZQNetHost *host : newest->hosts())
                if (const auto *row = host->networkOverViewDisplayContainer())
                    hosts << row->name();
        listed.sort();
        hosts.sort();
        if (listed != hosts)
            return QStringLiteral("Last Scan lists %1, the last scan %2")
                .arg(listed.join(QLatin1Char(',')), hosts.join(QLatin1Char(',')));
    }
    // The keychain keeps each password under the user name the store holds, and only there.
    QMap<QString, QStringList> users; // by keychain service
    for (ZQFavoriteWOL *wol : reader.fetch<ZQFavoriteWOL>()) {
        const QString key = wol->value(QStringLiteral("sshPasswordKey")).toString();
        if (!key.isEmpty() && wol->storePasswordInKeychain() && !wol->sshUsername().isEmpty())
            users[ZQFavoriteWOL::keychainServiceForKey(key)] << wol->sshUsername();
    }
    for (auto it = users.begin(); it != users.end(); ++it) {
        QStringList accounts;
        for (const QVariantMap &item :
            ZQKeychain::accountsForService(it.key()).value_or(QList<QVariantMap>()))
            accounts << item.value(QStringLiteral("acct")).toString();
        accounts.sort();
        it->sort();
        it->removeDuplicates();
        if (accounts != *it)
            return QStringLiteral("the keychain keeps the password of %1 under %2")
                .arg(it->join(QLatin1Char(',')), accounts.join(QLatin1Char(',')));
    }

    return {};
}

namespace {

// What a row shows when the device's record (or no record, "") names it, as a scan names it.
QString namedBy(const QString &record, const QString &scanned)
{
    if (record.isEmpty())
        return scanned;
    const QString name = record.section(QLatin1Char('|'), 0, 0);
    const QString icon = record.section(QLatin1Char('|'), 1);
    return (name.isEmpty() ? scanned.section(QLatin1Char('|'), 0, 0) : name) + QLatin1Char('|')
        + (icon.isEmpty() ? scanned.section(QLatin1Char('|'), 1) : icon);
}

void put(Facts &facts, const QString &key, const QString &value)
{
    if (value.isEmpty())
        facts.remove(key);
    else
        facts[key] = value;
}

QString stepName(Kind kind, const Op &op)
{
    switch (kind) {
    case Kind::Rename:
    case Kind::Reset:
    case Kind::RenameClient:
        return QStringLiteral("Edit Name and Icon");
    case Kind::Note:
        return QStringLiteral("Edit Note");
    case Kind::DeleteHost:
        return QStringLiteral("Delete Host");
    case Kind::AddFavorite:
    case Kind::DropCopy:
        return QStringLiteral("Add Favorite");
    case Kind::AddGroup:
        return QStringLiteral("Add Group");
    case Kind::FavoriteAddress:
    case Kind::FavoriteUser:
        return QStringLiteral("Edit Favorite");
    case Kind::RemoveFavorite:
        return op.b % 3 == 0 ? QStringLiteral("Remove Group") : QStringLiteral("Remove Favorite");
    case Kind::MoveFavorite:
        return QStringLiteral("Move Favorite");
    case Kind::Scan:
    case Kind::Undo:
    case Kind::Redo:
        break;
    }
    return {};
}

} // namespace

bool TestUndoSequences::stepOf(
    const Op &op, const Facts &before, const Facts &after, Step *step) const
{
    if (op.kind == Kind::Scan || op.kind == Kind::Undo || op.kind == Kind::Redo || after == before)
        return false;
    step->kind = op.kind;
    step->name = stepName(op.kind, op);
    QSet<QString> keys(before.keyBegin(), before.keyEnd());
    keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
    QString changedRow;
    for (const QString &k : std::as_const(keys)) {
        if (before.value(k) == after.value(k))
            continue;
        step->diff[k] = { before.value(k), after.value(k) };
        if (k.startsWith(QStringLiteral("name:")) || k.startsWith(QStringLiteral("note:")))
            step->mac = k.mid(5);
        else if (k.startsWith(QStringLiteral("row:")))
            changedRow = k;
    }
    switch (op.kind) {
    case Kind::Rename:
    case Kind::Reset:
    case Kind::DeleteHost:
        // A rename that left the row as it was (a reset of a row that shows the scanned
        // name) changed the device's record only: of the scan shown, the newest.
        step->row = changedRow;
        step->scan
            = changedRow.isEmpty() ? int(m_scanURIs.size()) - 1 : m_rows.value(changedRow).scan;
        if (op.kind == Kind::DeleteHost)
            step->mac = m_opMac;
        else if (!changedRow.isEmpty())
            step->mac = m_rows.value(changedRow).mac;
        step->rowBefore = before.value(changedRow);
        step->rowAfter = after.value(changedRow);
        break;
    case Kind::RenameClient:
        step->scan = int(m_scanURIs.size()) - 1;
        break;
    default:
        return true; // favourites: the keys it changed
    }
    step->recordBefore = before.value(QStringLiteral("name:") + step->mac);
    step->recordAfter = after.value(QStringLiteral("name:") + step->mac);
    step->noteBefore = before.value(QStringLiteral("note:") + step->mac);
    step->noteAfter = after.value(QStringLiteral("note:") + step->mac);
    step->diff.clear();
    return true;
}

Facts TestUndoSequences::predicted(
    const Step &step, bool undo, const Facts &now, bool *applies) const
{
    Facts f = now;
    if (!step.diff.isEmpty()) {
        for (auto it = step.diff.cbegin(); it != step.diff.cend(); ++it)
            put(f, it.key(), undo ? it->first : it->second);
        *applies = f != now;
        return f;
    }
    const bool named = step.kind != Kind::Note;
    const QString record = undo ? step.recordBefore : step.recordAfter;
    // The rows of scans made after the step's scan name the device from its record; the
    // step's own row shows what the user left (a row a later step deleted stays so).
    bool shown = true; // the row acted on is the device's newest
    if (!step.mac.isEmpty()) {
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("row:")))
                continue;
            const RowInfo info = m_rows.value(it.key());
            if (info.mac != step.mac || info.scan <= step.scan)
                continue;
            shown = false;
            if (named)
                put(f, it.key(), namedBy(record, info.scanned));
        }
        if (named)
            put(f, QStringLiteral("name:") + step.mac, record);
        if (step.kind == Kind::Note || step.kind == Kind::DeleteHost)
            put(f, QStringLiteral("note:") + step.mac, undo ? step.noteBefore : step.noteAfter);
    }
    if (step.kind == Kind::DeleteHost) {
        // The row itself counts only where the user sees it: as the device's newest row.
        const bool rowChanges = now.contains(step.row) != undo;
        *applies = f != now || (rowChanges && shown);
        put(f, step.row, undo ? step.rowBefore : QString());
        return f;
    }
    if (!step.row.isEmpty() && now.contains(step.row))
        put(f, step.row, undo ? step.rowBefore : step.rowAfter);
    *applies = f != now;
    return f;
}

void TestUndoSequences::dropSpentSteps(const Facts &now)
{
    for (const bool undo : { true, false }) {
        QList<Step> &steps = undo ? m_undo : m_redo;
        bool applies = false;
        while (!steps.isEmpty() && (predicted(steps.last(), undo, now, &applies), !applies))
            steps.removeLast();
    }
}

QString TestUndoSequences::menuAgrees()
{
    for (const bool undo : { true, false }) {
        const QList<Step> &steps = undo ? m_undo : m_redo;
        QAction *item = editItem(m_scanner, undo ? "undoMenuItem" : "redoMenuItem");
        const QString verb = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
        const QString wanted = steps.isEmpty() ? verb : verb + QLatin1Char(' ') + steps.last().name;
        if (item->isEnabled() != !steps.isEmpty() || item->text() != wanted)
            return QStringLiteral("the menu offers %1%2, the user left %3")
                .arg(item->text(), item->isEnabled() ? QString() : QStringLiteral(" (greyed)"),
                    steps.isEmpty() ? QStringLiteral("nothing to ") + verb.toLower() : wanted);
    }
    return {};
}

QStringList TestUndoSequences::storeLines()
{
    QStringList lines;
    const Facts f = facts();
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines;
}

QString TestUndoSequences::run(const QList<Op> &ops, bool toolsShown)
{
    auto *delegate = TarvikX_AppDelegate::instance();
    for (MainWindowController *w : delegate->allWindowControllers())
        w->close();
    if (!delegate->deleteCoreDataStore())
        return QStringLiteral("the store could not be made anew");
    ZQKeychain::setBackend(std::make_unique<keychain::MemoryKeychainBackend>());
    ManagedObjectContext *main = delegate->managedObjectContext();
    for (int i = 0; i < kRecent; ++i) {
        ZQFavoriteContainer *favorite = ZQFavoriteContainer::favoriteContainerInContext(main);
        favorite->setName(QStringLiteral("recent%1").arg(i));
        favorite->setSortIndex(i);
        ZQFavoriteWOL *settings = favorite->wolFavorite();
        settings->setMacAddress(
            QStringLiteral("00:00:0c:34:56:%1").arg(i, 2, 10, QLatin1Char('0')));
        settings->setSshEnabled(true);
        settings->setSshUsername(QStringLiteral("admin%1").arg(i));
        settings->setStorePasswordInKeychain(true);
        settings->setSshPassword(QStringLiteral("s3cret%1").arg(i));
        IPToolsFavoritesTreeController::fixedContainer(main, ZQFavoriteContainer::RecentSubtype)
            ->addChildrenObject(favorite);
    }
    if (!main->save())
        return QStringLiteral("the favourites of \"Recent\" were not stored");
    m_scanURIs.clear();
    m_rows.clear();
    m_undo.clear();
    m_redo.clear();
    m_scanner = MainWindowController::spawnNewMainWindowWithMode(0);
    m_tools = MainWindowController::spawnNewMainWindowWithMode(3);
    if (!toolsShown)
        m_tools->hide();
    m_tools->ipToolsViewController()
        ->favoritesViewController()
        ->treeController()
        ->rearrangeObjects();
    settle(m_tools->ipToolsViewController()->favoritesViewController()->treeController());
    delegate->managedObjectContext()->undoManager()->removeAllActions();

    for (qsizetype i = 0; i < ops.size(); ++i) {
        const Op &op = ops[i];
        const bool press = op.kind == Kind::Undo || op.kind == Kind::Redo;
        const bool undo = op.kind == Kind::Undo;
        const Facts before = facts();
        if (QString failed = perform(op); !failed.isEmpty())
            return QStringLiteral("step %1 %2: %3").arg(i).arg(op.text(), failed);
        const Facts after = facts();
        QString failed = check();
        if (failed.isEmpty() && press) {
            // The menu named the model's top step (checked after the step before), and the
            // press left what the model says it leaves.
            QList<Step> &from = undo ? m_undo : m_redo;
            QList<Step> &to = undo ? m_redo : m_undo;
            Facts wanted = before;
            const QString named = from.isEmpty()
                ? QStringLiteral("the greyed ")
                    + (undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                : (undo ? QStringLiteral("Undo ") : QStringLiteral("Redo ")) + from.last().name;
            if (!from.isEmpty()) {
                bool applies = false;
                wanted = predicted(from.last(), undo, before, &applies);
                to << from.takeLast();
            }
            QSet<QString> keys(wanted.keyBegin(), wanted.keyEnd());
            keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
            QStringList keyList(keys.begin(), keys.end());
            keyList.sort();
            for (const QString &k : std::as_const(keyList)) {
                if (wanted.value(k) == after.value(k))
                    continue;
                failed = QStringLiteral("%1 left %2 as \"%3\", not \"%4\" (it was \"%5\")")
                             .arg(named, k, after.value(k), wanted.value(k), before.value(k));
                break;
            }
        } else if (failed.isEmpty()) {
            Step step;
            if (stepOf(op, before, after, &step)) {
                m_undo << step;
                m_redo.clear();
            }
        }
        if (failed.isEmpty()) {
            dropSpentSteps(after);
            failed = menuAgrees();
        }
        if (!failed.isEmpty())
            return QStringLiteral("step %1 %2: %3").arg(i).arg(op.text(), failed);
    }
    return {};
}

QList<Op> TestUndoSequences::parse(const QString &text)
{
    QList<Op> ops;
    static const QRegularExpression step(QStringLiteral("([a-z ]+)\\((\\d+),(\\d+)\\)"));
    for (auto it = step.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int k = 0; k < kKinds; ++k)
            if (m.captured(1).trimmed() == QLatin1String(kindName(Kind(k))))
                ops.append({ Kind(k), m.captured(2).toInt(), m.captured(3).toInt() });
    }
    return ops;
}

void TestUndoSequences::sequencesAroundScans_data()
{
    QTest::addColumn<QString>("sequence");
    // Row 0 of a scan of all six devices is device 0 (10.0.0.20); scan(62,0) misses it.
    QTest::newRow("named, noted and deleted, then found again")
        << "scan(63,0), rename(0,0), note(0,0), delete host(0,0), scan(63,0), undo(0,0), "
           "redo(0,0), undo(0,0), undo(0,0), undo(0,0), redo(0,0)";
    QTest::newRow("deleted, undone, then a scan that misses it")
        << "scan(63,0), delete host(0,0), undo(0,0), scan(62,0), redo(0,0), undo(0,0)";
    QTest::newRow("deleted, a scan that misses it, then undone")
        << "scan(63,0), note(0,0), delete host(0,0), scan(62,0), undo(0,0), scan(63,0), "
           "redo(0,0), undo(0,0)";
    QTest::newRow("a client's rename below a deleted host")
        << "scan(31,15), rename client(20,5), scan(55,12), scan(55,13), delete host(5,13), "
           "scan(63,5), undo(0,0), undo(0,0), redo(0,0)";
    QTest::newRow("one card with two addresses")
        << "scan(1,2), rename(0,0), delete host(1,0), scan(1,2), undo(0,0), undo(0,0), redo(0,0)";
}

// Sequences of the user's steps around scans that find a device again or miss it, each step
// checked by the model as in the random sequences.
void TestUndoSequences::sequencesAroundScans()
{
    QFETCH(QString, sequence);
    const QList<Op> ops = parse(sequence);
    QVERIFY(!ops.isEmpty());
    const QString failure = run(ops);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestUndoSequences::randomSequencesKeepUndoTrue()
{
    const int total = qEnvironmentVariableIsSet("TARVIK_UNDO_SEQUENCE_STEPS")
        ? qEnvironmentVariableIntValue("TARVIK_UNDO_SEQUENCE_STEPS")
        : 2000;
    const quint32 firstSeed = qEnvironmentVariableIsSet("TARVIK_UNDO_SEQUENCE_SEED")
        ? quint32(qEnvironmentVariableIntValue("TARVIK_UNDO_SEQUENCE_SEED"))
        : 75;
    // A sequence as a failure prints it, run alone.
    if (const QString given = qEnvironmentVariable("TARVIK_UNDO_SEQUENCE"); !given.isEmpty()) {
        const QString failure
            = run(parse(given), qEnvironmentVariableIsSet("TARVIK_UNDO_SEQUENCE_TOOLS"));
        qWarning().noquote() << "store:" << storeLines().join(QStringLiteral("; "));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    constexpr int kLength = 40;
    for (int done = 0, n = 0; done < total; done += kLength, ++n) {
        const quint32 seed = firstSeed + quint32(n);
        QList<Op> ops = generate(seed, kLength);
        // One sequence in four with IP tools on screen: each rebuild of its "Last Scan" takes
        // a worker's store read, which would double the run if every sequence had it.
        const bool toolsShown = seed % 4 == 0;
        QString failure = run(ops, toolsShown);
        if (failure.isEmpty())
            continue;
        // The shortest sequence that still fails: steps left out one at a time while it does.
        for (bool shorter = true; shorter;) {
            shorter = false;
            for (qsizetype i = ops.size() - 1; i >= 0; --i) {
                QList<Op> fewer = ops;
                fewer.removeAt(i);
                if (const QString again = run(fewer, toolsShown); !again.isEmpty()) {
                    ops = fewer;
                    failure = again;
                    shorter = true;
                }
            }
        }
        QStringList steps;
        for (const Op &op : std::as_const(ops))
            steps << op.text();
        qWarning().noquote() << "store:" << storeLines().join(QStringLiteral("; "));
        QFAIL(qPrintable(QStringLiteral("seed %1%2: %3\n   sequence: %4")
                             .arg(seed)
                             .arg(toolsShown ? QStringLiteral(" (IP tools shown)") : QString())
                             .arg(failure, steps.join(QStringLiteral(", ")))));
    }
}

TARVIK_ISOLATED_TEST_MAIN(TestUndoSequences)
#include "TestUndoSequences.moc"
