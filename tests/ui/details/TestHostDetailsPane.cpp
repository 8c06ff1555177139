/*
 * Exercises the host details pane against hosts from the lab network. Most tests build a ZQNetHost
 * fixture in the application's main managed object context and hand it to a pane shown at a fixed
 * size. They then check the info rows, the online status, notes, the Bonjour service popovers and
 * the port-scan tab. All fixtures hang off one ZQNetworkScan made in initTestCase, and init resets
 * the overview mode, the chosen tab and the captured URLs before each test. Port-scan tests set
 * their user defaults before the scan starts. URLs the pane would open are collected in m_opened
 * unless a test switches to the desktop's opener.
 */
#include "lab/Lab.h"
#include "model/entities/GlobalData.h"
#include "model/entities/ZQIPAddress.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "model/entities/ZQNetService.h"
#include "model/entities/ZQNetworkInterface.h"
#include "model/entities/ZQNetworkOverviewHostDisplayContainer.h"
#include "model/entities/ZQNetworkScan.h"
#include "model/entities/ZQPortScan.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/TxtRecord.h"
#include "platform/store/ManagedObjectContext.h"
#include "scan/portscan/ZQPortScanManager.h"
#include "ui/IsolatedTestMain.h"
#include "ui/NoLinkHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/scanner/HostDetailViewController.h"
#include "ui/scanner/details/HostDetailsPortsViewController.h"
#include "ui/scanner/details/HostDetailsServicesBonjourDetailsViewController.h"
#include "ui/scanner/details/HostDetailsServicesViewController.h"
#include "ui/scanner/details/HostNoteViewController_OSX.h"
#include "ui/scanner/details/ScanNetworkServicesAndPortsViewController.h"
#include "ui/scanner/details/ZQNetworkScanIPv6TableViewController_OSX.h"
#include "ui/shell/TarvikX_AppDelegate.h"
#include "ui/widgets/IPv6TableCellView.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQWarningViewController.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QtTest>

using platform::store::ManagedObjectContext;

namespace {

using uitest::screenshotFolder;

// The context shared through the application delegate; fixtures, edits and saves in every test go
// through it, so a later fresh context can read what was saved here.
ManagedObjectContext *mainContext()
{
    return TarvikX_AppDelegate::instance()->managedObjectContext();
}

// Collects each additional-info row's main text in display order, so tests can check both whether
// a row exists and where it sits, such as "Last time seen" at index 0.
QStringList rowTexts(const HostDetailViewController &pane)
{
    QStringList out;
    for (const auto &row : pane.additionalInfoElements())
        out << row.mainText;
    return out;
}

// Row 0 of the ports table is the header, so reading starts at row 1. Column 0 holds the port
// number as text; a table with the header and rows 22 and 80 gives {22, 80}.
QList<int> shownPorts(HostDetailsPortsViewController *tab)
{
    QList<int> out;
    for (int row = 1; row < tab->tableView()->rowCount(); ++row)
        out << tab->tableView()->item(row, 0)->text().toInt();
    return out;
}

// The port-scan settings of a plain range: no preset list, ports `first` to `last`.
void choosePortRange(int first, int last)
{
    // Every preset list is switched off so only the range counts; choosePortRange(20, 640) gives
    // 640 − 20 + 1 = 621 ports, the count the port-scan test expects in the header.
    auto &defaults = platform::UserDefaults::standard();
    for (const char *key : { "kCommonPortsChosen", "kFileSharingPortsChosen",
             "kWellKnownPortsChosen", "kRegisteredPortsChosen", "kPrivatePortsChosen" })
        defaults.setValue(QString::fromLatin1(key), false);
    defaults.setValue(QStringLiteral("kPortRangeChosen"), true);
    defaults.setValue(QStringLiteral("kStartPortOSX"), first);
    defaults.setValue(QStringLiteral("kEndPortOSX"), last);
}

} // namespace

// The host details pane over real lab hosts: the online watch pings them, the ports tab scans
// the port host through the shared queue.
class TestHostDetailsPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rowsAndOnlineState();
    void namesFromTheNetworkReadAsTheyAre();
    void noteIsStoredOnTheMacRecord();
    void hostWithoutMacKeepsNotesAndEditorClosed();
    void servicesAndTheirDetails();
    void bonjourConnectOffersOnlyALink_data();
    void bonjourConnectOffersOnlyALink();
    void portScanOfThePortHost();
    void stopAndHostChangeDuringAScan();
    void stopShowsTheScanAsItEnded();

private:
    // Builds a visible, alive host for a lab machine with one interface, its address, an optional
    // MAC and a display row, attached to m_scan and saved.
    ZQNetHost *labHost(const lab::LabHost &h, bool withMac = true);
    void show(HostDetailViewController &pane);

    // Made once in initTestCase; labHost adds every fixture host to it, so no host can be built
    // before initTestCase has run.
    ZQNetworkScan *m_scan = nullptr;
    // Filled by the opener that show installs and emptied in init, so counts such as two opened
    // links cover only the current test.
    QStringList m_opened;
};

void TestHostDetailsPane::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    // The bundled defaults are registered before any pane or scan reads a setting.
    platform::UserDefaults::standard().registerBundledDefaults();
    // One scan for the whole run, dated now, to own all fixture hosts.
    m_scan = mainContext()->insertNewObject<ZQNetworkScan>();
    m_scan->setScanDate(QDateTime::currentDateTime());
}

void TestHostDetailsPane::init()
{
    // Each test starts with no captured URLs, with overview mode off and with tab 0 (services)
    // selected, so the pane's layout does not depend on the test that ran before.
    m_opened.clear();
    auto &defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("pNetworkOverviewMode"), false);
    defaults.setValue(HostDetailViewController::CurrentSelectionKey, 0);
}

ZQNetHost *TestHostDetailsPane::labHost(const lab::LabHost &h, bool withMac)
{
    ManagedObjectContext *ctx = mainContext();
    auto *host = ctx->insertNewObject<ZQNetHost>();
    m_scan->addHostsObject(host);
    auto *interface = ctx->insertNewObject<ZQNetworkInterface>();
    auto *address = ctx->insertNewObject<ZQIPAddress>();
    address->setIp(h.ip);
    interface->setIpAddress(address);
    // Without a MAC the interface gets no ZQMACAddress at all; the no-MAC test relies on this for
    // its disabled notes button and its "No MAC Address found" row.
    if (withMac) {
        auto *mac = ctx->insertNewObject<ZQMACAddress>();
        mac->setAddressString(h.mac);
        interface->setMacAddress(mac);
    }
    host->addInterfacesObject(interface);
    host->setRtt(QStringLiteral("1.000000"));
    host->setHidden(false);
    host->setGotAliveProof(true);
    // The display container supplies the name the pane shows, which rowsAndOnlineState compares
    // with the lab host's name.
    auto *row = ctx->insertNewObject<ZQNetworkOverviewHostDisplayContainer>();
    row->setHostIP(h.ip);
    row->setName(h.name);
    row->setIcon(QStringLiteral("pc_default_type"));
    row->setMacAddress(withMac ? h.mac : QString());
    host->setNetworkOverViewDisplayContainer(row);
    // The save lets a second context read the fixture from the store. A failed save only warns,
    // and the test goes on with unsaved objects.
    if (!ctx->save())
        qWarning("fixture save failed");
    return host;
}

void TestHostDetailsPane::show(HostDetailViewController &pane)
{
    // URLs go into m_opened instead of being opened, so tests can count and compare them.
    pane.setUrlOpener([this](const QString &url) { m_opened << url; });
    pane.resize(420, 640);
    pane.show();
    // The no-selection view is hidden up front so the pane's content is visible and can be
    // grabbed.
    pane.hideNoSelectionView();
}

void TestHostDetailsPane::rowsAndOnlineState()
{
    TARVIK_REQUIRE_LAB();
    HostDetailViewController pane;
    show(pane);
    ZQNetHost *nas = labHost(lab::Lab::hostWithRole(QStringLiteral("netbios")));
    // The NetBIOS name is set before the host is handed over, so the first build of the rows
    // already has "NetBIOS detected".
    nas->setNetbiosName(QStringLiteral("TXNAS"));
    pane.setNetworkHost(nas);
    QVERIFY(rowTexts(pane).contains(QStringLiteral("NetBIOS detected")));
    QCOMPARE(
        pane.nameTextField()->labelText(), lab::Lab::hostWithRole(QStringLiteral("netbios")).name);
    // The online status comes from pings of the live host, so the test waits up to 20 seconds for
    // it to turn reachable.
    QTRY_COMPARE_WITH_TIMEOUT(
        pane.onlineStatusTextField()->text(), QStringLiteral("Host Reachable"), 20000);
    QVERIFY(pane.grab().save(screenshotFolder() + QStringLiteral("/host-details-services.png")));

    // The silent host drops every echo.
    pane.setNetworkHost(labHost(lab::Lab::hostWithRole(QStringLiteral("silent"))));
    // Unreachable is only concluded after the echoes go unanswered, so this wait is longer, up to
    // 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(
        pane.onlineStatusTextField()->text(), QStringLiteral("Host Unreachable"), 30000);

    // Overview mode puts "Last time seen" first, and follows the setting as it changes.
    platform::UserDefaults::standard().setValue(QStringLiteral("pNetworkOverviewMode"), true);
    // The host is not set again here; the row list is rebuilt from the changed setting alone.
    QCOMPARE(rowTexts(pane).value(0), QStringLiteral("Last time seen"));
}

// A line break or a direction override in the host's name or its NetBIOS name broke or
// turned the pane's text; they are shown escaped, and stored as received.
void TestHostDetailsPane::namesFromTheNetworkReadAsTheyAre()
{
    TARVIK_REQUIRE_LAB();
    HostDetailViewController pane;
    show(pane);
    ZQNetHost *nas = labHost(lab::Lab::hostWithRole(QStringLiteral("netbios")));
    nas->networkOverViewDisplayContainer()->setName(QStringLiteral("Evil\nWeb\u202etxet"));
    nas->setNetbiosName(QStringLiteral("NAS\u202eX\t"));
    pane.setNetworkHost(nas);
    QCOMPARE(pane.nameTextField()->labelText(), QStringLiteral("Evil\\x0aWeb\\u202etxet"));
    QStringList netbios;
    for (const auto &row : pane.additionalInfoElements())
        if (row.mainText == QStringLiteral("NetBIOS detected"))
            netbios << row.subText;
    // The tab after the name shows as \x09, in the same escaped form as the name field uses.
    QCOMPARE(netbios, QStringList { QStringLiteral("NAS\\u202eX\\x09") });
    QCOMPARE(nas->netbiosName(), QStringLiteral("NAS\u202eX\t"));
}

void TestHostDetailsPane::noteIsStoredOnTheMacRecord()
{
    TARVIK_REQUIRE_LAB();
    HostDetailViewController pane;
    show(pane);
    const lab::LabHost h = lab::Lab::hostWithRole(QStringLiteral("ports"));
    ZQNetHost *host = labHost(h);
    pane.setNetworkHost(host);
    // The notes button is on because the fixture has a MAC record to hold the note.
    QVERIFY(pane.notesButtonInList()->isEnabled());
    QVERIFY(!rowTexts(pane).contains(QStringLiteral("Note:")));
    // Looking at an empty note and closing it again stores nothing.
    QTest::mouseClick(pane.notesButtonInList(), Qt::LeftButton);
    QVERIFY(pane.detailsPopover()->isVisible());
    pane.detailsPopover()->close();
    // Opening and closing an empty note leaves no note object and no unsaved change in the
    // context.
    QVERIFY(!host->primaryMACAddress()->note());
    QVERIFY(!mainContext()->hasChanges());

    // The note opens ready for typing.
    QTest::mouseClick(pane.notesButtonInList(), Qt::LeftButton);
    QVERIFY(pane.detailsPopover()->isVisible());
    // Focus arrives after the popover shows, so the check waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), pane.noteController()->textView());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rack 2, <b>shelf</b> 3"));
    QCOMPARE(
        pane.noteController()->textView()->toPlainText(), QStringLiteral("Rack 2, <b>shelf</b> 3"));
    QVERIFY(pane.grab().save(screenshotFolder() + QStringLiteral("/host-details-note.png")));
    pane.detailsPopover()->close();
    // The "Note:" row appears only after the popover closes, so the test waits. The note row is
    // then the first additional-info row.
    QTRY_VERIFY(rowTexts(pane).contains(QStringLiteral("Note:")));
    QCOMPARE(
        pane.additionalInfoElements().first().subText, QStringLiteral("Rack 2, <b>shelf</b> 3"));

    // Read back through a context of its own from the store file.
    ManagedObjectContext fresh(ManagedObjectContext::ConcurrencyType::MainQueue,
        mainContext()->persistentStoreCoordinator());
    // The host's URI from the main context names the same record in the fresh one; qobject_cast
    // gives null if the object is not a ZQNetHost, and the next check fails on that.
    auto *again = qobject_cast<ZQNetHost *>(fresh.objectWithURI(mainContext()->uriForObject(host)));
    QVERIFY(again && again->primaryMACAddress() && again->primaryMACAddress()->note());
    QCOMPARE(again->primaryMACAddress()->note()->text(), QStringLiteral("Rack 2, <b>shelf</b> 3"));

    // The row follows the note as the context changes it (Edit > Undo does so, for one): a
    // new text, then no note at all, then a new note.
    ZQMACAddress *mac = host->primaryMACAddress();
    // Changing the text on the note object alone updates the row; the pane is not given the host
    // again.
    mac->note()->setText(QStringLiteral("Rack 3"));
    QTRY_COMPARE(pane.additionalInfoElements().first().subText, QStringLiteral("Rack 3"));
    ZQNetHostNote *old = mac->note();
    // The relationship is cleared before the note is deleted, so the MAC record never points at a
    // deleted note.
    mac->setNote(nullptr);
    mainContext()->deleteObject(old);
    QTRY_VERIFY(!rowTexts(pane).contains(QStringLiteral("Note:")));
    // A new note object, not the old one, shows that the row attaches to whichever note the MAC
    // record holds now.
    auto *another = mainContext()->insertNewObject<ZQNetHostNote>();
    another->setText(QStringLiteral("Rack 4"));
    mac->setNote(another);
    QTRY_COMPARE(pane.additionalInfoElements().first().subText, QStringLiteral("Rack 4"));
    another->setText(QStringLiteral("Rack 5"));
    QTRY_COMPARE(pane.additionalInfoElements().first().subText, QStringLiteral("Rack 5"));
}

void TestHostDetailsPane::hostWithoutMacKeepsNotesAndEditorClosed()
{
    TARVIK_REQUIRE_LAB();
    HostDetailViewController pane;
    show(pane);
    pane.setNetworkHost(labHost(lab::Lab::hostWithRole(QStringLiteral("slow")), false));
    QVERIFY(!pane.notesButtonInList()->isEnabled());
    QVERIFY(rowTexts(pane).contains(QStringLiteral("No MAC Address found")));
    // Clicking the name field is an attempt to edit; with no MAC the pane answers with an alert
    // instead of an editor.
    pane.textFieldAsButtonMouseUpInside(pane.nameTextField());
    QMessageBox *alert = nullptr;
    // The alert is looked up by object name among the window's children, and the test waits
    // because it shows after the click returns.
    QTRY_VERIFY((alert = pane.window()->findChild<QMessageBox *>(
                     QStringLiteral("editingProhibitedWithoutMACAlert"))));
    alert->close();
}

void TestHostDetailsPane::servicesAndTheirDetails()
{
    TARVIK_REQUIRE_LAB();
    HostDetailViewController pane;
    show(pane);
    const lab::LabHost h = lab::Lab::hostWithRole(QStringLiteral("avahi"));
    ZQNetHost *host = labHost(h);
    ManagedObjectContext *ctx = mainContext();
    auto *ssh = ctx->insertNewObject<ZQNetService>();
    // The name carries markup so the tooltip and the details rows can be checked for showing it
    // literally.
    ssh->setName(QStringLiteral("<b>Remote</b> <login>"));
    ssh->setType(QStringLiteral("_ssh._tcp."));
    ssh->setHostName(h.name + QStringLiteral(".local."));
    ssh->setPort(22);
    auto *address = ctx->insertNewObject<ZQIPAddress>();
    address->setIp(h.ip);
    ssh->addAddressesObject(address);
    // The IPv6 addresses are added out of order, "fe80::22" before "fe80::1", so the popover's
    // sorted order can be told apart from insertion order.
    for (const char *ip : { "fe80::22", "fe80::1" }) {
        auto *v6 = ctx->insertNewObject<ZQIPAddress>();
        v6->setIp(QString::fromLatin1(ip));
        v6->setIsV6(true);
        ssh->addAddressesObject(v6);
    }
    platform::dnssd::TxtRecord txt;
    txt.insert(QStringLiteral("model"), QByteArray("MacBookPro"));
    // A key with no value; the details list shows it as the bare key "pw", next to "model =
    // MacBookPro".
    txt.insert(QStringLiteral("pw"), std::nullopt);
    ssh->setTXTRecordData(txt.encode());
    ssh->setParentHost(host);
    // The service is saved along with its addresses and TXT data before the pane reads the host.
    QVERIFY(ctx->save());
    pane.setNetworkHost(host);

    HostDetailsServicesViewController *services
        = pane.scanNetworkServicesAndPortsViewController()->hostDetailsServicesViewController();
    QTRY_VERIFY(services->isVisible());
    QCOMPARE(services->tableView()->rowCount(), 1);
    QVERIFY(!services->isWarningShown());
    // The row's tip gives the name from the network as it stands, markup and all.
    QTextDocument tip;
    // The tooltip is HTML; parsing it back to plain text must give the literal markup, so the name
    // was escaped and not rendered.
    tip.setHtml(services->tableView()->item(0, 0)->toolTip());
    QCOMPARE(tip.toPlainText(), QStringLiteral("<b>Remote</b> <login>"));
    services->selectRow(0);
    HostDetailsServicesBonjourDetailsViewController *details = services->detailsController();
    QVERIFY(services->detailsPopover()->isVisible());
    // Row 1 of the details holds the service name, and the TXT entries begin at row 15.
    QCOMPARE(details->rowDataArray().value(1), QStringLiteral("<b>Remote</b> <login>"));
    QCOMPARE(details->rowDataArray().mid(15), QStringList({ "model = MacBookPro", "pw" }));
    QVERIFY(details->connectToServiceView()->isVisibleTo(details));
    const QString login = QString::fromLocal8Bit(getpwuid(getuid())->pw_name);
    QVERIFY2(details->connectURLTF()->text().startsWith(QStringLiteral("ssh://%1@").arg(login)),
        qPrintable(details->connectURLTF()->text()));
    QVERIFY(details->connectURLTF()->text().endsWith(QStringLiteral(":22")));
    QVERIFY(details->grab().save(
        screenshotFolder() + QStringLiteral("/host-details-bonjour-popover.png")));
    QTest::mouseClick(details->connectButton(), Qt::LeftButton);
    // Connect passes the field's exact text to the opener, once.
    QCOMPARE(m_opened, QStringList { details->connectURLTF()->text() });
    // Text that is no address opens nothing.
    details->connectURLTF()->setText(QStringLiteral("not an address"));
    QTest::mouseClick(details->connectButton(), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    // With the desktop's opener, on a desktop where nothing takes ssh: links, the pane says so.
    {
        uitest::NoLinkHandler none;
        // An empty opener hands the link to the desktop instead of m_opened. With NoLinkHandler in
        // scope nothing accepts the link, so the pane shows the alert that quotes it.
        pane.setUrlOpener({});
        details->connectURLTF()->setText(QStringLiteral("ssh://%1:22").arg(h.ip));
        QTest::mouseClick(details->connectButton(), Qt::LeftButton);
        QMessageBox *said = nullptr;
        QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
        QVERIFY2(said->text().contains(QStringLiteral("\u201cssh://%1:22\u201d").arg(h.ip)),
            qPrintable(said->text()));
        said->close();
        // The capturing opener is put back before NoLinkHandler leaves scope, so later clicks are
        // collected again.
        pane.setUrlOpener([this](const QString &url) { m_opened << url; });
    }
    services->detailsPopover()->close();

    // Its IPv6 addresses, sorted, in their own popover.
    QVERIFY(pane.ipv6AddressesButton()->isVisibleTo(&pane));
    QTest::mouseClick(pane.ipv6AddressesButton(), Qt::LeftButton);
    QVERIFY(pane.ipV6Popover()->isVisible());
    QListWidget *v6 = pane.ipv6Controller()->tableView();
    QCOMPARE(v6->count(), 2);
    // The expected order is the sorted one, the reverse of the order the addresses were added.
    const QStringList v6Addresses { QStringLiteral("fe80::1"), QStringLiteral("fe80::22") };
    for (int row = 0; row < v6->count(); ++row) {
        IPv6TableCellView *cell = pane.ipv6Controller()->cellAt(row);
        QVERIFY(cell);
        QCOMPARE(cell->objectName(), QStringLiteral("IPCell"));
        // The address can be selected and copied, not changed.
        QLineEdit *address = cell->mainTextField();
        QCOMPARE(address->text(), v6Addresses.at(row));
        QVERIFY(address->isReadOnly());
        QVERIFY(address->isVisibleTo(pane.ipv6Controller()));
        address->selectAll();
        address->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), v6Addresses.at(row));
    }
    // Pending paint events are run before the grab so the screenshot shows the filled cells.
    QCoreApplication::processEvents();
    QVERIFY(pane.ipv6Controller()->grab().save(
        screenshotFolder() + QStringLiteral("/host-details-ipv6-popover.png")));
    pane.ipV6Popover()->close();

    // A host without services shows the banner, without an action.
    pane.setNetworkHost(labHost(lab::Lab::hostWithRole(QStringLiteral("silent"))));
    QVERIFY(services->isWarningShown());
    QCOMPARE(services->warningViewController()->warningLabel()->text(),
        QStringLiteral("No Bonjour Services Found"));
    QVERIFY(services->warningViewController()->actionButton()->isHidden());
}

void TestHostDetailsPane::bonjourConnectOffersOnlyALink_data()
{
    // Host names as DNS-SD writes them, with decimal escapes: \032 is a space and \007 a control
    // byte.
    QTest::addColumn<QString>("hostName"); // as the name service writes it
    QTest::addColumn<QString>("shownHost");
    QTest::addColumn<bool>("offered");
    // A plain name is shown as it is and offered as a link.
    QTest::newRow("a host name") << "web.local."
                                 << "web.local." << true;
    // The space is shown unescaped in the row, but a name with a space gives no link to offer.
    QTest::newRow("a space in a label") << "web\\032box.local."
                                        << "web box.local." << false;
    // The control byte is shown as \x07, escaped once, and gives no link.
    QTest::newRow("a control byte in a label") << "web\\007.local."
                                               << "web\\x07.local." << false;
}

// The Bonjour popover's Connect is on only for what it would open, as the browser's is: a host
// name that makes no link leaves the field empty and the button off until a link is typed. The
// host row shows the name escaped once, as the host list would.
void TestHostDetailsPane::bonjourConnectOffersOnlyALink()
{
    QFETCH(QString, hostName);
    QFETCH(QString, shownHost);
    QFETCH(bool, offered);
    // The service is only inserted and never saved, and the test deletes it at the end so it does
    // not stay in the shared context.
    auto *service = mainContext()->insertNewObject<ZQNetService>();
    service->setName(QStringLiteral("Web"));
    service->setType(QStringLiteral("_http._tcp."));
    service->setHostName(hostName);
    service->setPort(80);
    HostDetailsServicesBonjourDetailsViewController details;
    details.setServiceToWatch(service);
    details.show();
    // The popover is waited for until exposed, so visibility checks on its parts hold.
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    // Row 7 of the details holds the host name.
    QCOMPARE(details.rowDataArray().value(7), shownHost);
    QVERIFY(details.connectToServiceView()->isVisibleTo(&details));
    // An empty field goes with a disabled button: a typed link (next) turns it on, and text that
    // is no address turns it off again.
    QCOMPARE(details.connectURLTF()->text().isEmpty(), !offered);
    QCOMPARE(details.connectButton()->isEnabled(), offered);
    details.connectURLTF()->setText(QStringLiteral("http://198.51.100.21:80"));
    QVERIFY(details.connectButton()->isEnabled());
    details.connectURLTF()->setText(QStringLiteral("not an address"));
    QVERIFY(!details.connectButton()->isEnabled());
    mainContext()->deleteObject(service);
}

void TestHostDetailsPane::portScanOfThePortHost()
{
    TARVIK_REQUIRE_LAB();
    // 20 to 640 inclusive is 621 ports, the figure in both header texts below.
    choosePortRange(20, 640);
    auto &defaults = platform::UserDefaults::standard();
    // These search settings are written before the pane exists, so the tab sees them when it is
    // built.
    defaults.setValue(QStringLiteral("kAllPortsSearchViaInternetChosen"), false);
    defaults.setValue(QStringLiteral("kInternetPortSearchChosen"), true);

    HostDetailViewController pane;
    show(pane);
    const lab::LabHost h = lab::Lab::hostWithRole(QStringLiteral("ports"));
    ZQNetHost *host = labHost(h);
    pane.setNetworkHost(host);
    // Segment 1 is the ports tab, and the choice is written to CurrentSelectionKey, which the next
    // line checks.
    pane.servicesAndPortsSegmentedButtonClicked(1);
    QCOMPARE(defaults.intValue(HostDetailViewController::CurrentSelectionKey), 1);
    HostDetailsPortsViewController *ports
        = pane.scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    QTRY_VERIFY(ports->isVisible());
    // A host with no scan record shows the not-scanned banner in place of the table.
    QVERIFY(ports->isWarningShown());
    QCOMPARE(ports->warningViewController()->warningLabel()->text(),
        QStringLiteral("Host was not scanned, yet."));
    QVERIFY(pane.grab().save(screenshotFolder() + QStringLiteral("/host-details-not-scanned.png")));

    // The banner's action starts the scan and hides the banner at once; the header then shows
    // progress as "Scanned n of 621 ports." with Stop on its button.
    QTest::mouseClick(ports->warningViewController()->actionButton(), Qt::LeftButton);
    QVERIFY(!ports->isWarningShown());
    QTRY_VERIFY(
        ports->headerCell()->detailTextField->text().startsWith(QStringLiteral("Scanned ")));
    QVERIFY(
        ports->headerCell()->detailTextField->text().endsWith(QStringLiteral(" of 621 ports.")));
    QCOMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Stop"));
    // portScan() is null until a scan record exists, so the wait checks for the record before
    // asking whether it still runs; up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(host->portScan() && !host->portScan()->isScanning(), 60000);
    QTRY_COMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Rescan"));
    QList<int> expected;
    // The lab lists open ports separated by spaces. Only those inside the scanned range are kept,
    // in the lab's order, and the table must match that order exactly.
    for (const QString &p : lab::Lab::value(QStringLiteral("H4_OPEN_PORTS")).split(' '))
        if (p.toInt() >= 20 && p.toInt() <= 640)
            expected << p.toInt();
    QCOMPARE(shownPorts(ports), expected);
    QCOMPARE(ports->headerCell()->detailTextField->text(),
        QStringLiteral("Found %1 open ports (621 scanned).").arg(expected.size()));
    // Showing the ports tab hides the services controller.
    QTRY_VERIFY(!pane.scanNetworkServicesAndPortsViewController()
                     ->hostDetailsServicesViewController()
                     ->isVisible());
    QVERIFY(pane.grab().save(screenshotFolder() + QStringLiteral("/host-details-ports.png")));

    // 22 opens its launch address; 631 has none and goes to the port's web page.
    ports->selectRow(expected.indexOf(22) + 1);
    ports->selectRow(expected.indexOf(631) + 1);
    ports->selectRow(0); // the header opens nothing
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.at(0), QStringLiteral("ssh://%1:22").arg(h.ip));
    QVERIFY2(m_opened.at(1).endsWith(QStringLiteral("/tcp-udp-port-finder/631")),
        qPrintable(m_opened.at(1)));
    QVERIFY(m_opened.at(1).startsWith(QStringLiteral("https://")));

    // The arrows with the desktop's opener, on a desktop where nothing takes ssh: links.
    uitest::NoLinkHandler none;
    pane.setUrlOpener({});
    ports->selectRow(expected.indexOf(22) + 1);
    QMessageBox *said = nullptr;
    QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
    QVERIFY2(said->text().contains(QStringLiteral("\u201cssh://%1:22\u201d").arg(h.ip)),
        qPrintable(said->text()));
    said->close();
}

void TestHostDetailsPane::stopAndHostChangeDuringAScan()
{
    TARVIK_REQUIRE_LAB();
    auto &defaults = platform::UserDefaults::standard();
    // A range of 9000 ports keeps the scan running long enough to be stopped by hand.
    defaults.setValue(QStringLiteral("kPortRangeChosen"), true);
    defaults.setValue(QStringLiteral("kStartPortOSX"), 1);
    defaults.setValue(QStringLiteral("kEndPortOSX"), 9000);
    HostDetailViewController pane;
    show(pane);
    // The ports tab is chosen before any host is set, so the tab is already showing when the host
    // arrives.
    pane.servicesAndPortsSegmentedButtonClicked(1);
    HostDetailsPortsViewController *ports
        = pane.scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    ZQNetHost *first = labHost(lab::Lab::hostWithRole(QStringLiteral("ports")));
    pane.setNetworkHost(first);
    // Starts the scan directly instead of through the banner's button.
    ports->coordinatePortscan();
    QTRY_COMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Stop"));
    // The header's button reads Stop while the scan runs, so this click stops it.
    QTest::mouseClick(ports->headerCell()->rescanButton, Qt::LeftButton);
    QTRY_COMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Rescan"));
    QVERIFY(!first->portScan()->isScanning());

    // A scan of the first host; then the user picks another host. The old scan's end must not
    // touch the new host's header.
    ports->rescanButtonPressed();
    QTRY_VERIFY(first->portScan()->isScanning());
    ZQNetHost *second = labHost(lab::Lab::hostWithRole(QStringLiteral("ssh")));
    // Switching host ends the first host's scan, and the tab shows the new host's not-scanned
    // banner.
    pane.setNetworkHost(second);
    QTRY_VERIFY(!first->portScan()->isScanning());
    QVERIFY(ports->isWarningShown());
    QCOMPARE(ports->warningViewController()->warningLabel()->text(),
        QStringLiteral("Host was not scanned, yet."));
    ports->coordinatePortscan();
    QTRY_COMPARE(ports->headerCell()->mainTextField->text(), QStringLiteral("Scanning ..."));
    // The second scan is stopped so none stays running after the test.
    QTest::mouseClick(ports->headerCell()->rescanButton, Qt::LeftButton);
    QTRY_COMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Rescan"));
}

void TestHostDetailsPane::stopShowsTheScanAsItEnded()
{
    TARVIK_REQUIRE_LAB();
    // 80 is open, 81 closed and 82 dropped: the scan waits the whole second on 82.
    choosePortRange(80, 82);
    // With a one-second timeout the dropped port 82 holds the scan for about a second, so the stop
    // lands while 82 is still pending.
    platform::UserDefaults::standard().setValue(QStringLiteral("kCurrentPortscanTimeoutOSX"), 1.0);
    HostDetailViewController pane;
    show(pane);
    pane.servicesAndPortsSegmentedButtonClicked(1);
    HostDetailsPortsViewController *ports
        = pane.scanNetworkServicesAndPortsViewController()->hostDetailsPortsViewController();
    ZQNetHost *host = labHost(lab::Lab::hostWithRole(QStringLiteral("ports")));
    pane.setNetworkHost(host);
    ports->coordinatePortscan();
    // "2 of 3" means ports 80 and 81 have answered and 82 is pending.
    QTRY_COMPARE(
        ports->headerCell()->detailTextField->text(), QStringLiteral("Scanned 2 of 3 ports."));
    QTest::mouseClick(ports->headerCell()->rescanButton, Qt::LeftButton);
    // The button turns back to Rescan as soon as the click returns, without waiting for the scan
    // to wind down.
    QCOMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Rescan"));

    // The probe of 82 was in hand at the stop; its result and the finish come later, and the
    // header counts them.
    ZQPortScan *record = host->portScan();
    QTRY_VERIFY_WITH_TIMEOUT(record->isFinished(), 10000);
    QTRY_COMPARE(ports->headerCell()->detailTextField->text(),
        QStringLiteral("Found 1 open port (%1 scanned).").arg(record->numberOfScannedPorts()));
    QCOMPARE(shownPorts(ports), QList<int>({ 80 }));
    QCOMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Rescan"));
    QVERIFY(ports->headerCell()->progressIndicator->isHidden());

    // A rescan counts from nothing before its first port answers, not from the last run.
    QTest::mouseClick(ports->headerCell()->rescanButton, Qt::LeftButton);
    // The header is reset at once on rescan: "Scanned 0 of 3", progress 0, bar visible, button
    // Stop.
    QCOMPARE(ports->headerCell()->mainTextField->text(), QStringLiteral("Scanning ..."));
    QCOMPARE(ports->headerCell()->detailTextField->text(), QStringLiteral("Scanned 0 of 3 ports."));
    QCOMPARE(ports->headerCell()->progressIndicator->value(), 0);
    QVERIFY(!ports->headerCell()->progressIndicator->isHidden());
    QCOMPARE(ports->headerCell()->rescanButton->text(), QStringLiteral("Stop"));
    // This scan is stopped too, and the test waits for it to finish so nothing is still running
    // after it.
    QTest::mouseClick(ports->headerCell()->rescanButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(record->isFinished(), 10000);
}

TARVIK_ISOLATED_TEST_MAIN(TestHostDetailsPane)
#include "TestHostDetailsPane.moc"
