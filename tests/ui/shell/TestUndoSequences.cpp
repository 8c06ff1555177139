// Seeded random sequences of the user's steps, scans merged from a background context as a
// finished scan is, and Edit > Undo and Redo (from the menu, or with Ctrl+Z and Ctrl+Shift+Z
// while the menu stays closed), each through the calls the window's actions make.
// A small model of what the user did is the oracle. From what the user chose and the facts
// before, it predicts what each action leaves (expected()) and what each press leaves
// (predicted()), the rows of scans made since included, and it decides on its own which of the
// user's steps can still bring something back: after every step (scans included) the Edit
// menu's items must name its top steps (greyed only where it has none), read as they stand and
// again with the menu opening. The window, the store and the keychain must also agree after
// every step (see check()).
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
#include "ui/scanner/ScanEntrysTableView.h"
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
#include <QMessageBox>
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
    EditLastScan,
    Undo,
    Redo,
};
constexpr int kKinds = int(Kind::Redo) + 1;

const char *kindName(Kind k)
{
    static const char *const names[] = { "scan", "rename", "reset", "note", "delete host",
        "rename client", "add favourite", "add group", "favourite address", "favourite user",
        "remove favourite", "move favourite", "drop copy", "edit last scan", "undo", "redo" };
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
// What the user chose for an action, as perform() found it on screen: whatever the action then
// does is the model's to predict.
struct Chosen
{
    QString row; // the row acted on
    QString mac; // its device's (or the client's) address; empty without one
    QString fav; // the favourite or "Last Scan" entry acted on, by its key in Facts
    QString place; // the URI of the container a new, moved or copied favourite goes to
    QStringList moved; // the favourites dragged
    QString copy; // a copied favourite's name, MAC and user ("name|mac|user")
    QString typed; // the text typed
    bool acted = false; // the action reached its target (false: it found nothing to act on)
};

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
// The Edit menu's item of that name, as it stands (what Ctrl+Z and Ctrl+Shift+Z apply) or read
// as the user reads it, with the menu opening.
QAction *editItem(MainWindowController *w, const char *name, bool opening = true)
{
    for (QAction *top : w->menuBar()->actions()) {
        if (!top->menu() || top->text().remove(QLatin1Char('&')) != QStringLiteral("Edit"))
            continue;
        if (opening)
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
    // What the user's action leaves, from what the user chose and the facts before it alone,
    // and the step it makes (`made` false: none).
    Facts expected(const Op &op, const Facts &before, Step *step, bool *made) const;
    // The rows of scans after `scan` that show the device of `mac`, named by `record`.
    void nameLaterRows(Facts &f, const QString &mac, int scan, const QString &record) const;
    // Ctrl+Z or Ctrl+Shift+Z in the host list, the menu closed.
    QString pressKey(bool undo);
    // Takes out the model's top steps that can bring nothing back, as the history must.
    void dropSpentSteps(const Facts &now);
    QString menuAgrees();

    QList<Step> m_undo;
    QList<Step> m_redo;
    int m_counter = 0; // names and texts typed, each new
    Chosen m_chosen; // what the action being performed acts on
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
        Kind::MoveFavorite, Kind::MoveFavorite, Kind::DropCopy, Kind::EditLastScan,
        Kind::EditLastScan, Kind::Undo, Kind::Undo, Kind::Undo, Kind::Undo, Kind::Redo,
        Kind::Redo };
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
    ManagedObjectContext *main = TarvikX_AppDelegate::instance()->managedObjectContext();
    auto keyOf = [main](const ZQFavoriteContainer *f) {
        return QStringLiteral("fav:") + main->uriForObject(f).toString();
    };
    auto uriOf = [main](const ZQFavoriteContainer *f) {
        return f ? main->uriForObject(f).toString() : QString();
    };
    // The row the user picks, with its key and its device's address.
    auto choose = [&](ZQNetHost *host) {
        const int scan = int(m_scanURIs.indexOf(main->uriForObject(host->parentScan())));
        m_chosen.row
            = QStringLiteral("row:%1:%2").arg(scan).arg(main->uriForObject(host).toString());
        m_chosen.mac = host->primaryMACAddressString();
        m_chosen.acted = true;
    };
    m_chosen = {};
    m_chosen.typed = typed;
    switch (op.kind) {
    case Kind::Scan:
        scan(op);
        break;
    case Kind::Rename:
    case Kind::Reset: {
        ZQNetHost *host = shownHost(op.a);
        if (!host || !host->macAddressIsKnown())
            break;
        choose(host);
        mode->setClickedRow(op.a % mode->currentScanArrayController()->rowCount());
        mode->editNameIconMenuSelected();
        if (!names->popover())
            return QStringLiteral("the name editor did not open");
        if (op.kind == Kind::Reset) {
            // Only where the editor offers it: a click on the hidden button would still press it.
            EditNameAndIconViewController *editor = names->editViewContentViewController();
            if (!editor->resetButton()->isVisibleTo(editor)) {
                QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
                break;
            }
            QTest::mouseClick(editor->resetButton(), Qt::LeftButton);
        } else
            names->editViewContentViewController()->nameTextField()->setText(typed);
        QTest::mouseClick(names->editViewContentViewController()->confirmButton(), Qt::LeftButton);
        break;
    }
    case Kind::Note: {
        ZQNetHost *host = shownHost(op.a);
        if (!host || !host->macAddressIsKnown())
            break;
        choose(host);
        // As the user opens it: the row selected, its details shown beside the list.
        mode->scanEntrysTable()->selectRow(op.a % mode->currentScanArrayController()->rowCount());
        HostDetailViewController *details = mode->hostDetailViewController();
        if (details->networkHost() != host)
            return QStringLiteral("the details show another host than the row selected");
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
        choose(shownHost(op.a));
        mode->setClickedRow(op.a % mode->currentScanArrayController()->rowCount());
        for (QAction *item : mode->hostMenu()->actions())
            if (item->text() == QStringLiteral("Delete Host"))
                item->trigger();
        break;
    }
    case Kind::RenameClient: {
        const QString mac = macOf(op.a % (kDevices - 1));
        m_chosen.mac = mac;
        m_chosen.acted = true;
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
        ZQFavoriteContainer *into
            = groups.isEmpty() || op.b % 2 ? nullptr : groups[op.a % groups.size()];
        m_chosen.place = uriOf(into ? into : tree->favoritesFavoriteContainer());
        m_chosen.acted = true;
        pane->selectContainer(into);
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
        m_chosen.fav = keyOf(all[op.a % all.size()]);
        m_chosen.acted = true;
        WakeOnLanViewControllerOSX *view = tools->wolViewController();
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        if (op.kind == Kind::FavoriteAddress) {
            m_chosen.typed = QStringLiteral("00:00:0c:00:%1:%2")
                                 .arg(op.b, 2, 16, QLatin1Char('0'))
                                 .arg(m_counter % 256, 2, 16, QLatin1Char('0'));
            editor->macAddressTextField()->setText(m_chosen.typed);
        } else {
            // Each favourite its own address, so each its own keychain entry.
            m_chosen.typed = QStringLiteral("00:00:0c:12:%1:%2")
                                 .arg(m_counter / 256 % 256, 2, 16, QLatin1Char('0'))
                                 .arg(m_counter % 256, 2, 16, QLatin1Char('0'));
            if (editor->macAddressTextField()->text().isEmpty())
                editor->macAddressTextField()->setText(m_chosen.typed);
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
        m_chosen.fav = keyOf(all[op.a % all.size()]);
        m_chosen.acted = true;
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
        m_chosen.moved << keyOf(all[op.a % all.size()]);
        if (op.b & 1 && all.size() > 1) {
            dragged << tree->indexForContainer(all[(op.a + 1) % all.size()]);
            m_chosen.moved << keyOf(all[(op.a + 1) % all.size()]);
        }
        const std::unique_ptr<QMimeData> data(tree->mimeData(dragged));
        const auto [into, row] = dropPlace(op.b >> 1);
        m_chosen.place = uriOf(tree->containerForIndex(into));
        m_chosen.acted = true;
        tree->dropMimeData(data.get(), Qt::MoveAction, row, 0, into);
        break;
    }
    case Kind::DropCopy: {
        // A favourite of "Recent", its password in the keychain, dropped into "Favorites":
        // copied with a password of its own.
        const QList<ZQFavoriteContainer *> recent = tree->recentFavoriteContainer()->children();
        if (recent.isEmpty())
            break;
        const ZQFavoriteContainer *copied = recent[op.a % recent.size()];
        m_chosen.copy = QStringList { copied->name(), copied->wolFavorite()->macAddress(),
            copied->wolFavorite()->sshUsername() }
                            .join(QLatin1Char('|'));
        const std::unique_ptr<QMimeData> data(
            tree->mimeData({ tree->indexForContainer(recent[op.a % recent.size()]) }));
        const auto [into, row] = dropPlace(op.b);
        m_chosen.place = uriOf(tree->containerForIndex(into));
        m_chosen.acted = true;
        tree->dropMimeData(data.get(), Qt::CopyAction, row, 0, into);
        break;
    }
    case Kind::EditLastScan: {
        // An entry of "Last Scan" in the favourite editor: a new MAC address or IP address
        // (what the scan found), or a way in over the internet.
        QList<ZQFavoriteContainer *> entries;
        for (ZQFavoriteContainer *f : main->fetch<ZQFavoriteContainer>())
            if (!f->isDeleted() && f->favoritesType() == ZQFavoriteContainer::FavoriteType
                && f->isChildOfLastScanContainer())
                entries << f;
        if (entries.isEmpty())
            break;
        std::sort(entries.begin(), entries.end(),
            [](auto *x, auto *y) { return x->objectID().row() < y->objectID().row(); });
        ZQFavoriteContainer *entry = entries[op.a % entries.size()];
        m_chosen.fav = QStringLiteral("ls:") + uriOf(entry);
        m_chosen.acted = true;
        pane->selectContainer(entry);
        WakeOnLanViewControllerOSX *view = tools->wolViewController();
        view->showEditingView();
        WakeOnLanFavoritesEditingViewController *editor = view->favoritesEditingViewController();
        switch (op.b % 3) {
        case 0:
            editor->macAddressTextField()->setText(
                QStringLiteral("00:00:0c:77:00:%1").arg(m_counter % 256, 2, 16, QLatin1Char('0')));
            break;
        case 1:
            editor->ipAddressTextField()->setText(
                QStringLiteral("10.9.0.%1").arg(m_counter % 250 + 1));
            break;
        default:
            m_chosen.typed = typed.toLower() + QStringLiteral(".example.net");
            editor->viaInternetCheckbox()->setChecked(true);
            editor->hostTextField()->setText(m_chosen.typed);
            editor->wolPortTextField()->setText(QStringLiteral("9"));
            editor->sshPortTextField()->setText(QStringLiteral("22"));
            break;
        }
        editor->saveButtonPressed();
        // What the scan found is not the user's to change there: the editor says so and
        // keeps the sheet open for Cancel.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *alert = qobject_cast<QMessageBox *>(w); alert && alert->isVisible()
                && alert->objectName() == QLatin1String("editorInvalidAlert"))
                alert->close();
        if (view->favoritesEditingPanel()->isVisible())
            editor->cancelButtonPressed();
        break;
    }
    case Kind::Undo:
    case Kind::Redo: {
        // Half the presses with the keys, the menu closed: the item names what they apply.
        if (op.b % 2)
            return pressKey(op.kind == Kind::Undo);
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

QString TestUndoSequences::pressKey(bool undo)
{
    m_scanner->activateWindow();
    QWidget *list = m_scanner->scanInteractionController()->zqInitialFirstResponder();
    if (QTest::qWaitForWindowActive(m_scanner)) {
        list->setFocus();
        (void)QTest::qWaitFor([list] { return list->hasFocus(); });
    }
    if (list->hasFocus()) {
        QTest::keyClick(
            list, Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    } else if (QAction *item = editItem(m_scanner, undo ? "undoMenuItem" : "redoMenuItem", false)) {
        // The window did not take the keyboard (seen on a loaded machine): the shortcut's
        // item, as it stands with the menu closed, is what the keys would press.
        if (item->isEnabled())
            item->trigger();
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
        const ZQFavoriteWOL *wol = fav->wolFavorite();
        // Made anew from the last scan, which check() compares it with; what the user may
        // change in an entry is kept by the entry's own key until it goes.
        if (fav->isChildOfLastScanContainer()) {
            f[QStringLiteral("ls:") + reader.uriForObject(fav).toString()]
                = QStringList { fav->name(), wol ? wol->macAddress() : QString(),
                      wol ? wol->ipAddress() : QString(),
                      wol && wol->connectViaInternetEnabled() ? QStringLiteral("internet")
                                                              : QStringLiteral("local"),
                      wol ? wol->host() : QString() }
                      .join(QLatin1Char('|'));
            continue;
        }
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
    case Kind::EditLastScan:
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

// A favourite's fact: name|parent|MAC|user|sortIndex.
QString favField(const QString &fact, int field)
{
    return fact.section(QLatin1Char('|'), field, field);
}

QString withFavField(const QString &fact, int field, const QString &value)
{
    QStringList parts = fact.split(QLatin1Char('|'));
    parts[field] = value;
    return parts.join(QLatin1Char('|'));
}

} // namespace

void TestUndoSequences::nameLaterRows(
    Facts &f, const QString &mac, int scan, const QString &record) const
{
    if (mac.isEmpty())
        return;
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (!it.key().startsWith(QStringLiteral("row:")))
            continue;
        const RowInfo info = m_rows.value(it.key());
        if (info.mac == mac && info.scan > scan)
            it.value() = namedBy(record, info.scanned);
    }
}

Facts TestUndoSequences::expected(const Op &op, const Facts &before, Step *step, bool *made) const
{
    Facts f = before;
    *made = false;
    const Chosen &c = m_chosen;
    if (!c.acted)
        return f;
    step->kind = op.kind;
    step->name = stepName(op.kind, op);
    step->mac = c.mac;
    step->row = c.row;
    step->scan = c.row.isEmpty() ? int(m_scanURIs.size()) - 1 : m_rows.value(c.row).scan;
    const QString nameKey = QStringLiteral("name:") + c.mac;
    const QString noteKey = QStringLiteral("note:") + c.mac;
    const QString record = before.value(nameKey);
    const QString rowNow = before.value(c.row);
    const QString scanned = m_rows.value(c.row).scanned;
    switch (op.kind) {
    case Kind::Rename: {
        // The row and the device's record take the typed name; the icon stays as shown. A
        // record made now has no icon of its own: the rows show theirs.
        const QString named = c.typed + QLatin1Char('|') + record.section(QLatin1Char('|'), 1);
        put(f, nameKey, named);
        put(f, c.row, c.typed + QLatin1Char('|') + rowNow.section(QLatin1Char('|'), 1));
        nameLaterRows(f, c.mac, step->scan, named);
        break;
    }
    case Kind::Reset:
        // Offered only where the device has a record: it goes, and the rows show what the
        // scans found.
        if (record.isEmpty())
            break;
        f.remove(nameKey);
        put(f, c.row, scanned);
        nameLaterRows(f, c.mac, step->scan, QString());
        break;
    case Kind::Note:
        put(f, noteKey, c.typed);
        break;
    case Kind::DeleteHost:
        // That row, its device's name record and note; the device's rows of later scans
        // show what those scans found.
        f.remove(c.row);
        if (!c.mac.isEmpty()) {
            f.remove(nameKey);
            f.remove(noteKey);
            nameLaterRows(f, c.mac, step->scan, QString());
        }
        break;
    case Kind::RenameClient:
        // The address's record only: the rows of the scans there are stay as they are. The
        // client's own icon comes with a record that has none.
        put(f, nameKey,
            c.typed + QLatin1Char('|')
                + (record.section(QLatin1Char('|'), 1).isEmpty()
                        ? QStringLiteral("pc_default_type")
                        : record.section(QLatin1Char('|'), 1)));
        break;
    case Kind::AddFavorite:
    case Kind::AddGroup:
    case Kind::DropCopy:
        // One new favourite or group at the place chosen; its key is the store's to give.
        f[QStringLiteral("fav:(new)")] = QStringList { op.kind == Kind::AddGroup
                ? QStringLiteral("Group")
                : op.kind == Kind::AddFavorite ? QStringLiteral("New Favorite")
                                               : c.copy.section(QLatin1Char('|'), 0, 0),
            c.place, op.kind == Kind::DropCopy ? c.copy.section(QLatin1Char('|'), 1, 1) : QString(),
            op.kind == Kind::DropCopy ? c.copy.section(QLatin1Char('|'), 2, 2) : QString(),
            QString() }
                                             .join(QLatin1Char('|'));
        break;
    case Kind::FavoriteAddress:
        f[c.fav] = withFavField(f.value(c.fav), 2, c.typed);
        break;
    case Kind::FavoriteUser:
        if (favField(f.value(c.fav), 2).isEmpty())
            f[c.fav] = withFavField(f.value(c.fav), 2, c.typed);
        f[c.fav] = withFavField(f.value(c.fav), 3, QStringLiteral("user%1").arg(op.b % 4));
        break;
    case Kind::RemoveFavorite: {
        // With whatever it holds.
        QSet<QString> gone { c.fav.mid(4) };
        for (bool more = true; more;) {
            more = false;
            for (auto it = f.cbegin(); it != f.cend(); ++it)
                if (it.key().startsWith(QStringLiteral("fav:"))
                    && gone.contains(favField(it.value(), 1)) && !gone.contains(it.key().mid(4))) {
                    gone.insert(it.key().mid(4));
                    more = true;
                }
        }
        for (const QString &uri : std::as_const(gone))
            f.remove(QStringLiteral("fav:") + uri);
        break;
    }
    case Kind::MoveFavorite: {
        // Refused into what it holds (a group into itself or below it).
        for (const QString &moved : c.moved)
            for (QString at = c.place; !at.isEmpty();
                 at = favField(f.value(QStringLiteral("fav:") + at), 1))
                if (QStringLiteral("fav:") + at == moved)
                    return before;
        // A favourite dragged with the group that holds it goes along inside that group.
        for (const QString &moved : c.moved) {
            bool inside = false;
            for (QString at = favField(before.value(moved), 1); !at.isEmpty();
                 at = favField(before.value(QStringLiteral("fav:") + at), 1))
                inside = inside || c.moved.contains(QStringLiteral("fav:") + at);
            if (!inside)
                f[moved] = withFavField(f.value(moved), 1, c.place);
        }
        break;
    }
    case Kind::EditLastScan:
        // Only the way in over the internet is the user's to give an entry; the name and
        // addresses are what the scan found. Without a MAC address nothing can be saved.
        if (op.b % 3 != 2 || favField(before.value(c.fav), 1).isEmpty())
            break;
        f[c.fav] = withFavField(
            withFavField(before.value(c.fav), 3, QStringLiteral("internet")), 4, c.typed);
        break;
    case Kind::Scan:
    case Kind::Undo:
    case Kind::Redo:
        return f;
    }
    if (f == before)
        return f;
    *made = true;
    if (!c.row.isEmpty() || op.kind == Kind::RenameClient || op.kind == Kind::Note) {
        step->recordBefore = record;
        step->recordAfter = f.value(nameKey);
        step->noteBefore = before.value(noteKey);
        step->noteAfter = f.value(noteKey);
        step->rowBefore = rowNow;
        step->rowAfter = f.value(c.row);
        if (op.kind == Kind::Note || op.kind == Kind::RenameClient)
            step->row.clear();
    }
    // Favourites: run() takes the keys the step changed once the new one has its key.
    return f;
}

Facts TestUndoSequences::predicted(
    const Step &step, bool undo, const Facts &now, bool *applies) const
{
    Facts f = now;
    if (!step.diff.isEmpty()) {
        for (auto it = step.diff.cbegin(); it != step.diff.cend(); ++it) {
            // An entry of "Last Scan" made anew by a scan since is another entry: the step
            // has nothing left to change.
            if (it.key().startsWith(QStringLiteral("ls:")) && !now.contains(it.key()))
                continue;
            put(f, it.key(), undo ? it->first : it->second);
        }
        *applies = f != now;
        return f;
    }
    const bool named = step.kind != Kind::Note;
    const QString record = undo ? step.recordBefore : step.recordAfter;
    // The rows of scans made after the step's scan name the device from its record; the
    // step's own row shows what the user left (a row a later step deleted stays so).
    // The row acted on shows where it is the device's newest; a row without a device is listed
    // only with its own scan, which the window shows while it is the newest.
    bool shown = !step.mac.isEmpty() || step.scan == int(m_scanURIs.size()) - 1;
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
    // First as the keys find the items (nobody opened the menu since the step), then opened.
    for (const bool opening : { false, true }) {
        for (const bool undo : { true, false }) {
            const QList<Step> &steps = undo ? m_undo : m_redo;
            QAction *item = editItem(m_scanner, undo ? "undoMenuItem" : "redoMenuItem", opening);
            const QString verb = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
            const QString wanted
                = steps.isEmpty() ? verb : verb + QLatin1Char(' ') + steps.last().name;
            if (item->isEnabled() != !steps.isEmpty() || item->text() != wanted)
                return QStringLiteral("the menu %1 offers %2%3, the user left %4")
                    .arg(opening ? QStringLiteral("opened") : QStringLiteral("closed"),
                        item->text(), item->isEnabled() ? QString() : QStringLiteral(" (greyed)"),
                        steps.isEmpty() ? QStringLiteral("nothing to ") + verb.toLower() : wanted);
        }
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
        // The first fact that differs from what was wanted ("Last Scan" entries, which scans
        // and the names of the last scan's rows make anew, only where the step is theirs).
        auto differs = [&](const QString &what, const Facts &wanted, bool lastScanToo) {
            QSet<QString> keys(wanted.keyBegin(), wanted.keyEnd());
            keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
            QStringList keyList(keys.begin(), keys.end());
            keyList.sort();
            for (const QString &k : std::as_const(keyList)) {
                if (wanted.value(k) == after.value(k)
                    || (!lastScanToo && k.startsWith(QStringLiteral("ls:"))))
                    continue;
                return QStringLiteral("%1 left %2 as \"%3\", not \"%4\" (it was \"%5\")")
                    .arg(what, k, after.value(k), wanted.value(k), before.value(k));
            }
            return QString();
        };
        if (failed.isEmpty() && op.kind == Kind::Scan) {
            // A scan adds its own rows, named by the records of their devices, and leaves
            // what was there.
            Facts wanted = before;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                const RowInfo info = m_rows.value(it.key());
                if (!before.contains(it.key()) && it.key().startsWith(QStringLiteral("row:"))
                    && info.scan == int(m_scanURIs.size()) - 1)
                    wanted[it.key()] = namedBy(info.mac.isEmpty()
                            ? QString()
                            : after.value(QStringLiteral("name:") + info.mac),
                        info.scanned);
                // The scanner may give a device seen for the first time a record of its name.
                if (it.key().startsWith(QStringLiteral("name:")) && !before.contains(it.key()))
                    wanted[it.key()] = it.value();
            }
            failed = differs(QStringLiteral("the scan"), wanted, false);
        } else if (failed.isEmpty() && press) {
            // The menu named the model's top step (checked after the step before), and the
            // press left what the model says it leaves.
            QList<Step> &from = undo ? m_undo : m_redo;
            QList<Step> &to = undo ? m_redo : m_undo;
            Facts wanted = before;
            const QString named = from.isEmpty()
                ? QStringLiteral("the greyed ")
                    + (undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                : (undo ? QStringLiteral("Undo ") : QStringLiteral("Redo ")) + from.last().name;
            bool lastScanToo = false;
            if (!from.isEmpty()) {
                bool applies = false;
                wanted = predicted(from.last(), undo, before, &applies);
                for (auto it = from.last().diff.cbegin(); it != from.last().diff.cend(); ++it)
                    lastScanToo = lastScanToo || it.key().startsWith(QStringLiteral("ls:"));
                to << from.takeLast();
            }
            failed = differs(named, wanted, lastScanToo);
        } else if (failed.isEmpty()) {
            // The action did what the model says it does, and nothing else.
            Step step;
            bool made = false;
            Facts wanted = expected(op, before, &step, &made);
            if (wanted.contains(QStringLiteral("fav:(new)"))) {
                QStringList added;
                for (auto it = after.cbegin(); it != after.cend(); ++it)
                    if (it.key().startsWith(QStringLiteral("fav:")) && !before.contains(it.key()))
                        added << it.key();
                const QString value = wanted.take(QStringLiteral("fav:(new)"));
                if (added.size() != 1)
                    failed = QStringLiteral("%1 added %2 favourites, not one")
                                 .arg(QString::fromLatin1(kindName(op.kind)))
                                 .arg(added.size());
                else
                    wanted[added.first()] = value;
            }
            // Where favourites stand among their siblings after an addition, a drop or a
            // removal, the outline shows (check() compares it with the store).
            const bool reordered = op.kind == Kind::AddFavorite || op.kind == Kind::AddGroup
                || op.kind == Kind::DropCopy || op.kind == Kind::MoveFavorite
                || op.kind == Kind::RemoveFavorite;
            for (auto it = wanted.begin(); reordered && it != wanted.end(); ++it)
                if (it.key().startsWith(QStringLiteral("fav:")) && after.contains(it.key()))
                    it.value() = withFavField(it.value(), 4, favField(after.value(it.key()), 4));
            if (failed.isEmpty())
                failed = differs(
                    QString::fromLatin1(kindName(op.kind)), wanted, op.kind == Kind::EditLastScan);
            if (reordered)
                made = wanted != before; // nothing for a drop refused or put back where it was
            if (failed.isEmpty() && made) {
                if (step.row.isEmpty() && step.mac.isEmpty()) {
                    QSet<QString> keys(before.keyBegin(), before.keyEnd());
                    keys.unite(QSet<QString>(wanted.keyBegin(), wanted.keyEnd()));
                    for (const QString &k : std::as_const(keys))
                        if (before.value(k) != wanted.value(k))
                            step.diff[k] = { before.value(k), wanted.value(k) };
                }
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
    // Row 5 is the device without a MAC (10.0.0.25): its row is listed with its scan alone.
    QTest::newRow("a host without a MAC deleted, then a newer scan")
        << "scan(63,0), delete host(5,0), scan(63,0), undo(1,0), scan(31,0), undo(0,0)";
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
