/*
 * Drives the shared preferences window as a user would, by clicks, typed or pasted keys, closing
 * it or choosing another pane, and then checks both the widgets and the values left in the user
 * defaults. The same window and its panes serve every test, so init removes the port-scan and MAC
 * keys and forgets the chosen timeout, letting each test start from the registered defaults, while
 * cleanup hides the window and closes any main windows. Most range tests type into the port
 * fields, click the range box to have the range checked, and only then leave the pane, since
 * leaving is what writes the ports. Data-driven tests pair a _data slot with the slot of the same
 * name through QFETCH columns.
 */
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/StoreStack.h"
#include "scan/portscan/ZQPortscanPresets.h"
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/prefs/MainPreferencesWindowController.h"
#include "ui/prefs/PreferencesAdvancedViewController.h"
#include "ui/prefs/PreferencesGeneralViewController.h"
#include "ui/prefs/PreferencesPortscanViewController.h"
#include "ui/scanner/ScanInteractionController.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

using uitest::buttonTitled;
using uitest::openAlert;
using uitest::screenshotFolder;

// Shorthand for the standard defaults store; tests read it after each user action to see what the
// panes wrote.
platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// A pane pointer kept across closing and reopening, as timeoutRoundTrip does with the pop-up,
// relies on this returning the same window each time.
MainPreferencesWindowController *preferences()
{
    return MainPreferencesWindowController::sharedPreferencesWindowController();
}

// Walks the window's panes in order and returns the first whose type casts to Pane through
// qobject_cast, so Pane must carry Q_OBJECT; callers use the result directly and so rely on such a
// pane being there.
template<class Pane> Pane *pane()
{
    for (ZQPreferencesViewController *p : preferences()->viewControllers())
        if (auto *found = qobject_cast<Pane *>(p))
            return found;
    // No pane of the asked type.
    return nullptr;
}

PreferencesPortscanViewController *portscan()
{
    return pane<PreferencesPortscanViewController>();
}

// What a user does to put a text in a field: select what is there and type over it.
void typeInto(QLineEdit *field, const QString &text)
{
    // Focus and select all first, so the keys replace the whole old text instead of being inserted
    // at the cursor.
    field->setFocus();
    field->selectAll();
    // An empty text still arrives as a key: Backspace removes the selection, so clearing reaches
    // the field as an edit, not through setText.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Clicks the box until it shows the state, so its setting is written whatever it was.
void clickTo(QCheckBox *box, bool on)
{
    // Example: box on and wanted on, the first click turns it off and the second back on, so its
    // toggle runs and the setting is written; box off and wanted on, only the second click
    // happens.
    if (box->isChecked() == on)
        box->click();
    box->click();
}

// The defaults keys of the five port groups; init removes them and aPortGroupIsAlwaysChosen checks
// that all read false once every group box is off.
const QStringList kGroupKeys { "kCommonPortsChosen", "kFileSharingPortsChosen",
    "kWellKnownPortsChosen", "kRegisteredPortsChosen", "kPrivatePortsChosen" };

} // namespace

// QtTest runs each private slot as a test, calling initTestCase once first and init and cleanup
// around every slot; a slot ending in _data supplies the rows for its namesake.
class TestPreferencePanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void portRange_data();
    void portRange();
    void onePortRangesScanThatPort_data();
    void onePortRangesScanThatPort();
    void portFieldsRefuseWhatIsNoPort_data();
    void portFieldsRefuseWhatIsNoPort();
    void portFieldsKeepTheFocusTheUserGivesThem();
    void aPortGroupIsAlwaysChosen();
    void internetLookUpBoxes();
    void timeoutRoundTrip();
    void timeoutOfNoStepIsLeftAlone();
    void generalBoxesLoadAndExcludeEachOther();
    void deleteSavedScans_data();
    void deleteSavedScans();
    void portscanTextsFollowThePalette_data();
    void portscanTextsFollowThePalette();
    void screenshots();

private:
    // The shared window, shown on that pane.
    void showPane(const QString &identifier);
    // Leaves the Port scan pane the way a user does: another pane is chosen.
    void leavePortscan() { preferences()->selectControllerWithIdentifier("GeneralPreferences"); }
};

void TestPreferencePanes::initTestCase()
{
    // With the bundled values registered, a key removed in init reads back as its bundled default,
    // which is why the timeout pop-up shows "medium" in timeoutRoundTrip.
    defaults().registerBundledDefaults();
    // Closing the preferences window, the last one on screen, would quit the program.
    TarvikX_AppDelegate::instance()->setTerminator([] {});
}

void TestPreferencePanes::init()
{
    // Removing the keys rather than writing values makes each test begin from the registered
    // defaults, not from what the previous test stored.
    for (const QString &key : kGroupKeys
            + QStringList { "kPortRangeChosen", "kStartPortOSX", "kEndPortOSX",
                "kCurrentPortscanTimeoutOSX", "kInternetPortSearchChosen",
                "kAllPortsSearchViaInternetChosen", "pShowMACInOverview", "pShowMACInIPField" })
        defaults().remove(key);
    // The pane class also keeps a timeout choice outside the defaults; timeoutRoundTrip calls this
    // to act as a fresh run, so every test starts as one.
    PreferencesPortscanViewController::forgetChosenTimeout();
}

void TestPreferencePanes::cleanup()
{
    // Only hidden here; tests that need what closing the window does call close themselves.
    preferences()->hide();
    // Closes main windows that tests spawn, such as the one in deleteSavedScans, so none is left
    // over for the next test.
    for (MainWindowController *w : TarvikX_AppDelegate::instance()->allWindowControllers())
        w->close();
}

void TestPreferencePanes::showPane(const QString &identifier)
{
    // Selecting before showing makes the window open on that pane. A failed check here returns
    // from this helper only; QtTest still records the failure and the calling test goes on.
    preferences()->selectControllerWithIdentifier(identifier);
    TarvikX_AppDelegate::instance()->showPreferencesWindow();
    QVERIFY(preferences()->isVisible());
    QCOMPARE(preferences()->selectedViewController()->identifier(), identifier);
}

void TestPreferencePanes::portRange_data()
{
    // Rows with a message leave the box off and store 0 for both ports; rows without one keep the
    // box on and store the typed ports, with an empty end stored as 0.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("rangeOn"); // after the range box is clicked on
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("storedStart"); // after leaving the pane
    QTest::addColumn<int>("storedEnd");

    // An empty end field is accepted: the start is kept as 100 and the end stays 0.
    QTest::newRow("start port alone") << "100"
                                      << "" << true << "" << 100 << 0;
    QTest::newRow("no start") << ""
                              << "100" << false << "Please enter a startport..." << 0 << 0;
    QTest::newRow("start above end")
        << "200"
        << "100" << false << "Endport must be greater or same as startport" << 0 << 0;
    // 65536 is one past the last port, so the whole range is refused although the start is valid.
    QTest::newRow("end beyond the last port")
        << "1"
        << "65536" << false << "Startport and endport must be in the range of 1 ... 65535" << 0
        << 0;
    QTest::newRow("start beyond the last port")
        << "70000"
        << "" << false << "Startport and endport must be in the range of 1 ... 65535" << 0 << 0;
    QTest::newRow("every port") << "1"
                                << "65535" << true << "" << 1 << 65535;
    QTest::newRow("the last port") << "65535"
                                   << "65535" << true << "" << 65535 << 65535;
    QTest::newRow("one port") << "80"
                              << "80" << true << "" << 80 << 80;
}

void TestPreferencePanes::portRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, rangeOn);
    QFETCH(QString, message);
    QFETCH(int, storedStart);
    QFETCH(int, storedEnd);
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    // Start with the box off so that the click below turns it on, which is what checks the typed
    // range.
    if (p->portscanRangeMarkButton()->isChecked())
        p->portscanRangeMarkButton()->click();
    typeInto(p->fromIPTextField(), from);
    typeInto(p->toIPTextField(), to);
    // On a valid range the box stays on with an empty message; otherwise it falls back off and the
    // message names the fault.
    QTest::mouseClick(p->portscanRangeMarkButton(), Qt::LeftButton);
    QCOMPARE(p->portscanRangeMarkButton()->isChecked(), rangeOn);
    QCOMPARE(defaults().boolValue("kPortRangeChosen"), rangeOn);
    // The message label stays visible even when its text is empty, since every row checks
    // visibility.
    QVERIFY(p->portscanErrorTextField()->isVisible());
    QCOMPARE(p->portscanErrorTextField()->text(), message);

    // Leaving the pane writes the ports: row "one port" stores 80 and 80, row "start above end"
    // stores 0 and 0.
    leavePortscan();
    QCOMPARE(defaults().intValue("kStartPortOSX"), storedStart);
    QCOMPARE(defaults().intValue("kEndPortOSX"), storedEnd);
    QCOMPARE(defaults().boolValue("kPortRangeChosen"), rangeOn);
    // An invalid range was cleared from the fields, and the pane opens on what was kept.
    showPane("PortscanPreferences");
    // A stored 0 comes back as an empty field, not as "0".
    QCOMPARE(p->fromIPTextField()->text(), storedStart ? QString::number(storedStart) : QString());
    QCOMPARE(p->toIPTextField()->text(), storedEnd ? QString::number(storedEnd) : QString());
    QCOMPARE(p->portscanRangeMarkButton()->isChecked(), rangeOn);
    QCOMPARE(p->portscanErrorTextField()->isVisible(), false);
}

void TestPreferencePanes::onePortRangesScanThatPort_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("start port alone") << "8080"
                                      << "";
    QTest::newRow("range of one port") << "8080"
                                       << "8080";
}

void TestPreferencePanes::onePortRangesScanThatPort()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    // The range alone: every group off.
    for (QCheckBox *box : { p->commonPortsMarkButton(), p->fileSharingPortsMarkButton(),
             p->wellKnownPortsMarkButton(), p->registeredPortsMarkButton(),
             p->privatePortsMarkButton() })
        clickTo(box, false);
    // Box off first, so the click below turns it on and checks the range.
    if (p->portscanRangeMarkButton()->isChecked())
        p->portscanRangeMarkButton()->click();
    typeInto(p->fromIPTextField(), from);
    typeInto(p->toIPTextField(), to);
    p->portscanRangeMarkButton()->click();
    QVERIFY(p->portscanRangeMarkButton()->isChecked());
    leavePortscan();
    // Both rows give the one port 8080: an empty end is taken as the start port alone, and 8080 to
    // 8080 is a range of one.
    QCOMPARE(ZQPortscanPresets::selectedPorts(), QList<int> { 8080 });
}

void TestPreferencePanes::portFieldsRefuseWhatIsNoPort_data()
{
    QTest::addColumn<QString>("field"); // "from" or "to"
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<bool>("taken");
    const QString from = QStringLiteral("from");
    const QString to = QStringLiteral("to");
    // Rows without paste go through typeInto key by key; pasted rows arrive whole through Ctrl+V.
    QTest::newRow("a comma typed") << from << "1,2" << false << false;
    QTest::newRow("beyond any port, typed") << from << "4294967297" << false << false;
    QTest::newRow("beyond any number, typed") << from << "99999999999999999999" << false << false;
    QTest::newRow("a letter typed") << from << "8a0" << false << false;
    QTest::newRow("a letter pasted") << from << "80a" << true << false;
    QTest::newRow("a sign pasted") << from << "-80" << true << false;
    QTest::newRow("a comma in the end port") << to << "2,000" << false << false;
    // Only the two rows holding a plain number inside 1 to 65535 are taken.
    QTest::newRow("a port pasted") << from << "443" << true << true;
    QTest::newRow("a port typed as the end") << to << "8080" << false << true;
}

void TestPreferencePanes::portFieldsRefuseWhatIsNoPort()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, pasted);
    QFETCH(bool, taken);
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    if (p->portscanRangeMarkButton()->isChecked())
        p->portscanRangeMarkButton()->click();
    // When the end field is edited the start is 100, so 8080 forms a valid range; when the start
    // is edited the end is empty, which the range accepts.
    typeInto(p->fromIPTextField(), field == "to" ? QStringLiteral("100") : QString());
    typeInto(p->toIPTextField(), QString());
    QLineEdit *edited = field == "to" ? p->toIPTextField() : p->fromIPTextField();
    if (pasted) {
        // The field is emptied before pasting so it ends holding exactly the clipboard text.
        typeInto(edited, QString());
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edited, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeInto(edited, text);
    }
    // The field shows what the user gave it; what it cannot take is said at once, in the
    // pane's message.
    QCOMPARE(edited->text(), text);
    QCOMPARE(p->portscanErrorTextField()->isVisible(), !taken);
    if (!taken)
        QCOMPARE(p->portscanErrorTextField()->text(),
            QString("Startport and endport must be in the range of 1 ... 65535"));

    // The range box turns on only for a taken text; a refused one makes it fall back off.
    QTest::mouseClick(p->portscanRangeMarkButton(), Qt::LeftButton);
    QCOMPARE(p->portscanRangeMarkButton()->isChecked(), taken);
    leavePortscan();
    QCOMPARE(defaults().boolValue("kPortRangeChosen"), taken);
    // A refused text stores 0: row "a comma typed" stores 0 under kStartPortOSX, row "a port
    // pasted" stores 443.
    const int port = taken ? text.toInt() : 0;
    QCOMPARE(defaults().intValue(field == "to" ? "kEndPortOSX" : "kStartPortOSX"), port);
}

void TestPreferencePanes::portFieldsKeepTheFocusTheUserGivesThem()
{
    showPane("PortscanPreferences");
    // Key events follow the focus only in the active window, so the test waits for activation
    // before typing.
    preferences()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preferences()));
    PreferencesPortscanViewController *p = portscan();
    QLineEdit *from = p->fromIPTextField();
    QLineEdit *to = p->toIPTextField();
    // What a user types goes where the focus is.
    auto type = [](const QString &text) {
        // Typing goes to whatever widget has focus, not to a named field, so the texts that end up
        // in the fields prove where the focus was. A failed check returns from this lambda only.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, text);
    };

    // A click from one field into the other, and a Tab back: typing goes on there.
    QTest::mouseClick(from, Qt::LeftButton);
    QVERIFY(from->hasFocus());
    type("100");
    QTest::mouseClick(to, Qt::LeftButton);
    QVERIFY(to->hasFocus());
    type("200");
    // Shift+Tab from the end field must land on the start field, so the two are next to each other
    // in the tab order.
    QTest::keyClick(to, Qt::Key_Backtab);
    QVERIFY(from->hasFocus());
    type("150");
    QCOMPARE(from->text(), QString("150"));
    QCOMPARE(to->text(), QString("200"));

    // Return ends the editing: the focus leaves the port fields, the range is kept.
    QTest::keyClick(from, Qt::Key_Return);
    QVERIFY(!from->hasFocus() && !to->hasFocus());
    QCOMPARE(defaults().intValue("kStartPortOSX"), 150);
    QCOMPARE(defaults().intValue("kEndPortOSX"), 200);
}

void TestPreferencePanes::aPortGroupIsAlwaysChosen()
{
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    for (QCheckBox *box : { p->commonPortsMarkButton(), p->fileSharingPortsMarkButton(),
             p->wellKnownPortsMarkButton(), p->registeredPortsMarkButton(),
             p->privatePortsMarkButton() })
        clickTo(box, false);
    if (p->portscanRangeMarkButton()->isChecked())
        p->portscanRangeMarkButton()->click();
    // Switching a box off writes its key right away, before any closing.
    for (const QString &key : kGroupKeys)
        QVERIFY2(!defaults().boolValue(key), qPrintable(key));
    // Closing with no group and no range on turns the common group back on, both in the defaults
    // and in its box.
    QVERIFY(preferences()->close());
    QVERIFY(defaults().boolValue("kCommonPortsChosen"));
    QVERIFY(p->commonPortsMarkButton()->isChecked());

    // Told by the presets that nothing was chosen, the box follows.
    clickTo(p->commonPortsMarkButton(), false);
    // The result is not used; the call is made for what it does to the box.
    ZQPortscanPresets::selectedPorts();
    QVERIFY(p->commonPortsMarkButton()->isChecked());
}

void TestPreferencePanes::internetLookUpBoxes()
{
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    // Choosing search of all ports via the internet also turns internet search on, and turning
    // internet search off clears both, in the boxes and in the defaults.
    QVERIFY(!p->internetPortSearchButton()->isChecked());
    p->allPortsSearchViaInternetButton()->click();
    QVERIFY(p->internetPortSearchButton()->isChecked());
    QVERIFY(defaults().boolValue("kInternetPortSearchChosen"));
    QVERIFY(defaults().boolValue("kAllPortsSearchViaInternetChosen"));
    p->internetPortSearchButton()->click();
    QVERIFY(!p->allPortsSearchViaInternetButton()->isChecked());
    QVERIFY(!defaults().boolValue("kInternetPortSearchChosen"));
    QVERIFY(!defaults().boolValue("kAllPortsSearchViaInternetChosen"));
}

void TestPreferencePanes::timeoutRoundTrip()
{
    showPane("PortscanPreferences");
    QComboBox *popUp = portscan()->portscanTimeoutButton();
    // The registered default.
    QCOMPARE(popUp->currentText(), QString("medium"));
    QCOMPARE(popUp->toolTip(), QString("The timeframe Tarvik waits for a scanned port to answer"));
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // signal is emitted by hand as a pick would.
    popUp->setCurrentIndex(3);
    emit popUp->activated(3);
    QVERIFY(preferences()->close());
    // Index 3 is stored as 0.1 held as a float, so the widened double is compared after narrowing
    // it back to float.
    QCOMPARE(float(defaults().doubleValue("kCurrentPortscanTimeoutOSX")), 0.1f);
    showPane("PortscanPreferences");
    QCOMPARE(popUp->currentText(), QString("long"));

    // A later run that only looks: the stored choice stays.
    QVERIFY(preferences()->close());
    // As if the program ran again and the user only looked at the pane: the stored "long" must
    // survive the close.
    PreferencesPortscanViewController::forgetChosenTimeout();
    showPane("PortscanPreferences");
    QCOMPARE(popUp->currentText(), QString("long"));
    leavePortscan();
    QVERIFY(preferences()->close());
    QCOMPARE(float(defaults().doubleValue("kCurrentPortscanTimeoutOSX")), 0.1f);
    // The key is still present, not removed back to the registered default.
    QVERIFY(defaults().value("kCurrentPortscanTimeoutOSX").isValid());
}

void TestPreferencePanes::timeoutOfNoStepIsLeftAlone()
{
    // 0.05 is none of the pop-up's steps: the pop-up shows "medium", yet closing leaves 0.05
    // stored untouched.
    defaults().setValue("kCurrentPortscanTimeoutOSX", 0.05);
    showPane("PortscanPreferences");
    QCOMPARE(portscan()->portscanTimeoutButton()->currentText(), QString("medium"));
    QVERIFY(preferences()->close());
    QCOMPARE(defaults().doubleValue("kCurrentPortscanTimeoutOSX"), 0.05);
    // The steps as stored: 32-bit values widened.
    QCOMPARE(PreferencesPortscanViewController::storedTimeoutForIndex(2), double(0.02f));
    QCOMPARE(PreferencesPortscanViewController::storedTimeoutForIndex(7), double(0.02f));
    QCOMPARE(PreferencesPortscanViewController::indexForStoredTimeout(double(0.3f)), 4);
}

void TestPreferencePanes::generalBoxesLoadAndExcludeEachOther()
{
    // The two boxes exclude each other: turning one on clears the other in both box and defaults,
    // and turning the checked one off leaves both off.
    defaults().setValue("pShowMACInOverview", true);
    showPane("GeneralPreferences");
    PreferencesGeneralViewController *p = pane<PreferencesGeneralViewController>();
    QVERIFY(p->showMacInsteadVendorButton()->isChecked());
    QVERIFY(!p->showMacInsteadIPButton()->isChecked());
    p->showMacInsteadIPButton()->click();
    QVERIFY(defaults().boolValue("pShowMACInIPField"));
    QVERIFY(!defaults().boolValue("pShowMACInOverview"));
    QVERIFY(!p->showMacInsteadVendorButton()->isChecked());
    p->showMacInsteadVendorButton()->click();
    QVERIFY(defaults().boolValue("pShowMACInOverview"));
    QVERIFY(!defaults().boolValue("pShowMACInIPField"));
    QVERIFY(!p->showMacInsteadIPButton()->isChecked());
    p->showMacInsteadVendorButton()->click();
    QVERIFY(!defaults().boolValue("pShowMACInOverview"));
    QVERIFY(!defaults().boolValue("pShowMACInIPField"));
    // Changed elsewhere while closed: the pane opens on the stored values.
    QVERIFY(preferences()->close());
    // Written while the window is closed; reopening must show it.
    defaults().setValue("pShowMACInIPField", true);
    showPane("GeneralPreferences");
    QVERIFY(p->showMacInsteadIPButton()->isChecked());
}

void TestPreferencePanes::deleteSavedScans_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("scanKept");
    QTest::addColumn<bool>("windowStays");
    // With removable false the folder remover fails, so the scan stays and the window stays open;
    // after any other answer the window is gone.
    QTest::newRow("Delete") << "Delete" << true << false << false;
    QTest::newRow("Cancel") << "Cancel" << true << true << false;
    // Nothing that cannot be taken back happens by a key alone.
    QTest::newRow("Return") << "Return" << true << true << false;
    QTest::newRow("Escape") << "Escape" << true << true << false;
    QTest::newRow("Delete, the folder stays") << "Delete" << false << true << true;
}

void TestPreferencePanes::deleteSavedScans()
{
    QFETCH(QString, answer);
    QFETCH(bool, removable);
    QFETCH(bool, scanKept);
    QFETCH(bool, windowStays);
    auto *app = TarvikX_AppDelegate::instance();
    // Starts from an empty store with a single saved scan, pointed to by pLastNetworkScanID so the
    // new main window opens on it.
    QVERIFY(app->deleteCoreDataStore());
    platform::store::ManagedObjectContext *ctx = app->managedObjectContext();
    auto *scan = ctx->insertNewObject<ZQNetworkScan>();
    scan->setScanDate(QDateTime::currentDateTime());
    QVERIFY(ctx->save());
    defaults().setValue("pLastNetworkScanID", ctx->uriForObject(scan));
    defaults().setValue("pTarvikXFirstBoot", false);
    MainWindowController *w = MainWindowController::spawnNewMainWindowWithMode(0);
    ScanInteractionController *mode = w->scanInteractionController();
    QVERIFY(mode->currentScan());
    // A remover returning false makes the deletion fail, which shows the failure alert below.
    if (!removable)
        app->storeStack()->setFolderRemoverForTests([](const QString &) { return false; });

    showPane("AdvancedPreferences");
    pane<PreferencesAdvancedViewController>()->deleteButton()->click();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openAlert("deleteCoreDataStoreAlert")));
    QCOMPARE(box->text(), QString("Are you sure you want to delete the Tarvik scan database?"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // Exactly two buttons, which the rows name Delete and Cancel.
    QCOMPARE(box->buttons().size(), 2);
    if (answer == "Return" || answer == "Escape")
        QTest::keyClick(box, answer == "Return" ? Qt::Key_Return : Qt::Key_Escape);
    else
        buttonTitled(box, answer)->click();
    // QTRY macros poll, processing events, until the condition holds or their timeout passes.
    QTRY_VERIFY(!box->isVisible());

    QMessageBox *failed = nullptr;
    if (!removable) {
        QTRY_VERIFY((failed = openAlert("deleteCoreDataStoreFailedAlert")));
        QCOMPARE(failed->text(), QString("The saved scans could not be deleted."));
        failed->close();
        // An empty function puts the usual remover back for later tests.
        app->storeStack()->setFolderRemoverForTests({});
    }
    QCOMPARE(preferences()->isVisible(), windowStays);
    const qsizetype scans = app->managedObjectContext()->fetch<ZQNetworkScan>().size();
    QCOMPARE(scans, scanKept ? 1 : 0);
    if (scanKept) {
        QVERIFY(mode->currentScan());
    } else {
        QVERIFY(!mode->currentScan());
        // With its scan gone the main window's table shows "No Scan Saved" instead.
        QCOMPARE(mode->tableViewErrorStatus()->text(), QString("No Scan Saved"));
    }
}

void TestPreferencePanes::portscanTextsFollowThePalette_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPalette>("palette");
    // Four rows, each text under the light and the dark palette, tagged as in "error, dark".
    for (const char *text : { "port list", "error" }) {
        QTest::addRow("%s, light", text) << QString::fromLatin1(text) << uitest::lightPalette();
        QTest::addRow("%s, dark", text) << QString::fromLatin1(text) << uitest::darkPalette();
    }
}

// The quieter lists of a group's ports and the red error under the range read on the window's
// ground under either palette.
void TestPreferencePanes::portscanTextsFollowThePalette()
{
    QFETCH(QString, text);
    QFETCH(QPalette, palette);
    preferences()->setPalette(palette);
    // The guard restores the default palette even when a check fails and returns early.
    const auto restore = qScopeGuard([] { preferences()->setPalette(QPalette()); });
    showPane("PortscanPreferences");
    PreferencesPortscanViewController *p = portscan();
    if (p->portscanRangeMarkButton()->isChecked())
        p->portscanRangeMarkButton()->click();
    // Start above end makes the red error label appear under the range.
    typeInto(p->fromIPTextField(), "200");
    typeInto(p->toIPTextField(), "100");
    p->portscanRangeMarkButton()->click();
    QVERIFY(p->portscanErrorTextField()->isVisible());
    QLabel *shown = p->portscanErrorTextField();
    // For "port list" the last label whose text ends in "ports)" is checked instead of the error.
    if (text == QLatin1String("port list")) {
        for (QLabel *label : p->findChildren<QLabel *>())
            shown = label->text().endsWith(QLatin1String("ports)")) ? label : shown;
    }
    QVERIFY(shown->isVisible() && !shown->text().isEmpty());
    const QImage shot = preferences()->grab().toImage();
    // The tag names the file: "port list, light" becomes "port list-light", then
    // "port-list-light".
    shot.save(screenshotFolder()
        + QStringLiteral("/preferences-palette-%1.png")
              .arg(QString::fromLatin1(QTest::currentDataTag())
                       .replace(QLatin1String(", "), QLatin1String("-"))
                       .replace(u' ', u'-')));
    // An empty result means the text reads on the window's ground.
    const QString fault = uitest::textOnGroundFault(shot, *preferences(), *shown, *shown);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    leavePortscan();
}

void TestPreferencePanes::screenshots()
{
    const QString folder = screenshotFolder();
    for (const QString &identifier :
        QStringList { "GeneralPreferences", "AdvancedPreferences", "PortscanPreferences" }) {
        showPane(identifier);
        QVERIFY(preferences()->grab().save(folder + "/preferences-" + identifier + ".png"));
    }
    // The delete alert is captured and then cancelled, so no scans are removed.
    showPane("AdvancedPreferences");
    pane<PreferencesAdvancedViewController>()->deleteButton()->click();
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = openAlert("deleteCoreDataStoreAlert")));
    QVERIFY(box->grab().save(folder + "/preferences-delete-alert.png"));
    buttonTitled(box, "Cancel")->click();
}

TARVIK_ISOLATED_TEST_MAIN(TestPreferencePanes)
#include "TestPreferencePanes.moc"
