/*
 * Checks the Bonjour browser mode against a reference browser run in the lab network. initTestCase
 * runs a fixture script around avahi-browse once and parses its parsable output into Reference
 * records, which the by-type and by-host tests then match against the mode's columns and detail
 * rows. The other tests start publisher or announcer processes in a lab host's namespace, point
 * the unicast resolver at the lab gateway, or watch a service that cannot resolve. Each test gets
 * a fresh temporary directory and defaults file from init, deleted in cleanup, so display or
 * browse modes set by one test never reach the next.
 */
#include "bonjour/BonjourColumns.h"
#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourServiceDetails.h"
#include "lab/Lab.h"
#include "platform/UserDefaults.h"
#include "platform/dnssd/MdnsLabServices.h"
#include "platform/dnssd/UnicastDnsQuery.h"
#include "ui/NoLinkHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/bonjour/BonjourBrowserCells.h"
#include "ui/bonjour/BonjourBrowserDomainEditor.h"
#include "ui/bonjour/BonjourBrowserInteractionController.h"
#include "ui/bonjour/BonjourServicePublisherViewController.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace bonjour;

namespace {

// One line of the reference browser's parsable output.
struct Reference
{
    // Instance name, already unescaped from the reference output.
    QString name;
    // The reference's type field with a dot appended, to compare with the raw names the browser
    // keeps.
    QString type; // "_http._tcp."
    QString host; // "macbook.local."
    // The reference's address field, taken as given.
    QString address;
    int port = 0;
    QStringList txt; // "key = value" rows, sorted
};

// avahi-browse's parsable output escapes bytes as "\DDD" and "\\" "\;".
QString unescape(const QString &text)
{
    // Bytes are gathered first and decoded as UTF-8 only at the end, so a multi-byte character
    // escaped one byte at a time comes back whole.
    QByteArray out;
    const QByteArray in = text.toUtf8();
    for (int i = 0; i < in.size(); ++i) {
        // A backslash followed by a digit with three characters after it is read as a three-digit
        // decimal byte: "My\032Box" gives byte 32 and "My Box". The loop's own increment plus the
        // "i += 3" skip the backslash and all three digits.
        if (in[i] == '\\' && i + 3 < in.size() + 0 && std::isdigit(uchar(in[i + 1]))) {
            out += char(in.mid(i + 1, 3).toInt());
            i += 3;
        } else if (in[i] == '\\' && i + 1 < in.size()) {
            out += in[++i];
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

// Turns the TXT part of a reference line into the sorted "key = value" rows the details pane
// shows.
QStringList txtOf(const QString &field)
{
    QStringList rows;
    // Matches each double-quoted string, allowing backslash-escaped characters, quotes included,
    // inside it.
    static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    auto it = quoted.globalMatch(field);
    while (it.hasNext()) {
        const QString entry = unescape(it.next().captured(1));
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Splits at the first '=' only: "a=1" gives "a = 1", "c=" gives "c = ", and "b" with no
        // '=' stays "b".
        rows << (eq < 0 ? entry : entry.left(eq) + QStringLiteral(" = ") + entry.mid(eq + 1));
    }
    // Sorted so that the order the records arrive in does not matter; shownTxt sorts the browser's
    // rows the same way.
    rows.sort();
    return rows;
}

// What avahi-browse sees from this namespace, resolved, IPv4 only, in "local.".
QList<Reference> referenceBrowse(const QString &workDir, int minimum)
{
    // REFERENCE_MIN_RESOLVED tells the script how many resolved services to wait for; the run is
    // given 60 seconds.
    const lab::LabRun run = lab::Lab::runIn({},
        { QStringLiteral("env"), QStringLiteral("REFERENCE_MIN_RESOLVED=%1").arg(minimum),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/avahi_reference_browse.sh"), workDir,
            QStringLiteral("-a"), QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-t"),
            QStringLiteral("-k") },
        60000);
    QList<Reference> found;
    // On failure the list comes back empty, and initTestCase's size check then fails the whole
    // test case.
    if (!run.finished || run.exitCode != 0) {
        qWarning().noquote() << "reference browse failed:" << run.err;
        return found;
    }
    for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'))) {
        // Resolved lines start with "=" and carry at least ten fields: 3 name, 4 type, 6 host, 7
        // address, 8 port, 9 on TXT.
        const QStringList f = line.split(QLatin1Char(';'));
        // Only IPv4 records are kept.
        if (f.size() < 10 || f[0] != QLatin1String("=") || f[2] != QLatin1String("IPv4"))
            continue;
        Reference ref { unescape(f[3]), f[4] + QLatin1Char('.'), f[6] + QLatin1Char('.'), f[7],
            f[8].toInt(), txtOf(f.mid(9).join(QLatin1Char(';'))) };
        // A service seen again with the same name and type, for example over another interface,
        // keeps its first record only.
        bool seen = false;
        for (const Reference &r : std::as_const(found))
            seen = seen || (r.name == ref.name && r.type == ref.type);
        if (!seen)
            found.append(ref);
    }
    return found;
}

// Column 0 display texts of every row; a view without a model gives an empty list.
QStringList shownRows(QAbstractItemView *view)
{
    QStringList rows;
    for (int i = 0; view->model() && i < view->model()->rowCount(); ++i)
        rows << view->model()->index(i, 0).data().toString();
    return rows;
}

// Takes the list by value so the caller's copy keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Selects the first row whose column 0 text matches exactly; the false result lets QTRY_VERIFY
// poll until the row arrives.
bool selectRowWithText(QAbstractItemView *view, const QString &text)
{
    for (int i = 0; view->model() && i < view->model()->rowCount(); ++i) {
        if (view->model()->index(i, 0).data().toString() == text) {
            view->setCurrentIndex(view->model()->index(i, 0));
            return true;
        }
    }
    return false;
}

// Types as the raw names column 1 keeps ("_http._tcp.").
QStringList typesOf(BonjourBrowserInteractionController &mode)
{
    // Each row of the service model goes through typeToBrowse, then the list is sorted for
    // comparison with the reference types.
    QStringList types;
    for (const auto &row : mode.serviceViewController()->servicesModel()->rowsList())
        types << typeToBrowse(row);
    return sorted(types);
}

void screenshot(QWidget *widget, const QString &name)
{
    // Saves a grab of the widget under the shared screenshot folder.
    QVERIFY(widget->grab().save(uitest::screenshotFolder() + QLatin1Char('/') + name));
}

// All detail rows, headers included, so tests can index fixed positions: 1 is the name, 5 the
// type, 7 the host.
QStringList detailTexts(BonjourBrowserInteractionController &mode)
{
    QStringList rows;
    for (const DetailRow &row : mode.serviceDetailsViewController()->rows())
        rows << row.text;
    return rows;
}

// The TXT rows shown for the selected service, sorted.
QStringList shownTxt(BonjourBrowserInteractionController &mode)
{
    const QList<DetailRow> rows = mode.serviceDetailsViewController()->rows();
    QStringList txt;
    bool inTxt = false;
    // A header row switches collection on only when it is "TXT Data:"; the next header switches it
    // off again.
    for (const DetailRow &row : rows) {
        if (row.header)
            inTxt = row.text == QLatin1String("TXT Data:");
        else if (inTxt && row.text != QLatin1String("No TXT data available..."))
            txt << row.text;
    }
    return sorted(txt);
}

} // namespace

// m_reference is filled once in initTestCase and read by every test; the directory and defaults
// are renewed per test.
class TestBonjourBrowserLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void byTypeShowsWhatTheReferenceSees();
    void byHostGroupsServicesPerHost();
    void txtRowsFollowRepublishingAndLeavingServiceGoes();
    void unresolvableServiceStopsTheSpinner();
    void unicastDomainListsAndResolves();
    void announcedDomainComesAndGoes();

private:
    QList<Reference> m_reference;
    QTemporaryDir *m_dir = nullptr;
    platform::UserDefaults *m_defaults = nullptr;
};

void TestBonjourBrowserLab::initTestCase()
{
    TARVIK_REQUIRE_LAB();
    // Scratch directory for the script, removed when initTestCase returns.
    QTemporaryDir work;
    // The number of lab services is the minimum the script waits for.
    m_reference = referenceBrowse(work.path(), int(mdnsLabServices().size()));
    // Every lab service is seen by the reference too, or the comparison would prove nothing.
    QVERIFY2(m_reference.size() >= mdnsLabServices().size(),
        qPrintable(QString::number(m_reference.size())));
}

void TestBonjourBrowserLab::init()
{
    // Each test writes its settings to its own file, so values such as kDisplayModeKey start
    // unset.
    m_dir = new QTemporaryDir;
    m_defaults = new platform::UserDefaults(m_dir->filePath(QStringLiteral("defaults.conf")));
}

void TestBonjourBrowserLab::cleanup()
{
    // Defaults go first, since their file lives inside the directory.
    delete m_defaults;
    delete m_dir;
}

void TestBonjourBrowserLab::byTypeShowsWhatTheReferenceSees()
{
    m_defaults->setValue(kDisplayModeKey, 1); // raw names, to compare with the reference
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.resize(1100, 650);
    mode.show();
    // A set, because several reference services share a type.
    QSet<QString> typeSet;
    for (const Reference &r : std::as_const(m_reference))
        typeSet.insert(r.type);
    QStringList types = typeSet.values();
    types.sort();
    // Polls up to 20 seconds until the first column holds exactly the reference's types.
    QTRY_COMPARE_WITH_TIMEOUT(typesOf(mode), types, 20000);

    for (const QString &type : std::as_const(types)) {
        // The first column shows the raw type without its protocol: "_http._tcp." is looked up as
        // "_http".
        QVERIFY(selectRowWithText(mode.firstColumnTable(), type.section('.', 0, 0)));
        QStringList names;
        for (const Reference &r : std::as_const(m_reference)) {
            if (r.type == type)
                names << r.name;
        }
        // The second column must list exactly the reference's instance names of that type, in any
        // order.
        QTRY_COMPARE_WITH_TIMEOUT(
            sorted(shownRows(mode.secondColumnTable())), sorted(names), 15000);
        for (const Reference &r : std::as_const(m_reference)) {
            if (r.type != type)
                continue;
            QVERIFY(selectRowWithText(mode.secondColumnTable(), r.name));
            // Details come only after resolving, so the rows are awaited before reading them.
            QTRY_VERIFY_WITH_TIMEOUT(!mode.serviceDetailsViewController()->rows().isEmpty(), 15000);
            const QStringList rows = detailTexts(mode);
            QCOMPARE(rows.at(1), r.name);
            QCOMPARE(rows.at(5), r.type);
            QCOMPARE(rows.at(7), r.host);
            // Address and port can sit at varying positions, so they are only looked for among the
            // rows.
            QVERIFY2(rows.contains(r.address), qPrintable(rows.join('|')));
            QVERIFY(rows.contains(QString::number(r.port)));
            QCOMPARE(shownTxt(mode), r.txt);
            // Once resolved, the spinner must be hidden.
            QVERIFY(!mode.detailsProgressIndicator()->isVisible());
        }
    }
    // A connectable service shows its address to open.
    QVERIFY(selectRowWithText(mode.firstColumnTable(), QStringLiteral("_http")));
    QTRY_VERIFY(selectRowWithText(mode.secondColumnTable(), QStringLiteral("MacBook Pro Web")));
    // The address to open is built from the host without its final dot and the service's port.
    QTRY_COMPARE_WITH_TIMEOUT(
        mode.connectURLTF()->text(), QStringLiteral("http://macbook.local:80"), 15000);
    QVERIFY(mode.connectToServiceView()->isVisible());
    // Nothing on this computer opens the address: the window says so, naming it.
    uitest::NoLinkHandler none;
    // With no handler for the link, Connect raises the alert named "linkNotOpenedAlert".
    mode.connectButton()->click();
    QMessageBox *said = nullptr;
    QTRY_VERIFY((said = uitest::openAlert(QStringLiteral("linkNotOpenedAlert"))));
    QVERIFY2(said->text().contains(QStringLiteral("\u201chttp://macbook.local:80\u201d")),
        qPrintable(said->text()));
    said->close();
    // Show the descriptions for the picture.
    mode.displayModeControl()->setChecked(false);
    QTRY_VERIFY(shownRows(mode.firstColumnTable()).contains("Web Server (HTTP)"));
    screenshot(&mode, QStringLiteral("bonjour-by-type.png"));
}

void TestBonjourBrowserLab::byHostGroupsServicesPerHost()
{
    m_defaults->setValue(kBrowseByHostModeKey, true);
    m_defaults->setValue(kDisplayModeKey, 1);
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.resize(1100, 650);
    mode.show();
    QMap<QString, QStringList> byHost; // host -> "name|type"
    for (const Reference &r : std::as_const(m_reference))
        byHost[hostNameInDomain(r.host, QStringLiteral("local."))] << r.type;
    // QMap keys come sorted, so the host column is expected in that sorted order.
    QTRY_COMPARE_WITH_TIMEOUT(
        shownRows(mode.firstColumnTable()), QStringList(byHost.keys()), 30000);
    for (auto it = byHost.begin(); it != byHost.end(); ++it) {
        QVERIFY(selectRowWithText(mode.firstColumnTable(), it.key()));
        QTRY_COMPARE_WITH_TIMEOUT(
            sorted(shownRows(mode.secondColumnTable())), sorted(it.value()), 15000);
    }
    QVERIFY(selectRowWithText(mode.firstColumnTable(), QStringLiteral("macbook")));
    // In host mode with raw names the second column lists the types the host offers.
    QVERIFY(selectRowWithText(mode.secondColumnTable(), QStringLiteral("_rfb._tcp.")));
    QTRY_VERIFY_WITH_TIMEOUT(!mode.serviceDetailsViewController()->rows().isEmpty(), 15000);
    QCOMPARE(detailTexts(mode).at(1), QStringLiteral("MacBook Pro"));
    screenshot(&mode, QStringLiteral("bonjour-by-host.png"));

    // The domain editor and publisher sheet are opened only for screenshots, then cancelled.
    mode.manageUserBrowseDomains();
    QTRY_VERIFY(mode.bonjourBrowserDomainEditor()->isVisible());
    mode.bonjourBrowserDomainEditor()->userDomainsAddButtonPressed();
    screenshot(mode.bonjourBrowserDomainEditor(), QStringLiteral("bonjour-domain-editor.png"));
    mode.bonjourBrowserDomainEditor()->cancelManageBonjourDomainsPanel();
    mode.managePublishedServicesButtonPressed();
    QTRY_VERIFY(mode.servicePublisherViewController()->isVisible());
    mode.servicePublisherViewController()->allServicesAddButtonPressed();
    screenshot(mode.servicePublisherViewController(), QStringLiteral("bonjour-publish.png"));
    mode.servicePublisherViewController()->cancelManageBonjourDomainsPanel();
}

void TestBonjourBrowserLab::txtRowsFollowRepublishingAndLeavingServiceGoes()
{
    const lab::LabHost host = lab::Lab::host(QStringLiteral("h3"));
    // Publishes one service from host h3's namespace with two TXT sets; the test expects the first
    // set at start and the second after "next".
    auto publisher = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_txt_service.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--host"),
            QStringLiteral("txthost"), QStringLiteral("--type"), QStringLiteral("_tarvik._tcp"),
            QStringLiteral("--name"), QStringLiteral("TXT Test"), QStringLiteral("--port"),
            QStringLiteral("4242"), QStringLiteral("--txt"), QStringLiteral("a=1;b;c="),
            QStringLiteral("--txt"), QStringLiteral("a=2;d=4") });
    QByteArray out;
    // Output is accumulated because each read drains the pipe; the wait also ends if the publisher
    // exits.
    QTRY_VERIFY_WITH_TIMEOUT((out += publisher->readAllStandardOutput()).contains("ready")
            || publisher->state() == QProcess::NotRunning,
        20000);
    // A publisher that exited fails the test with its error output.
    QVERIFY2(
        publisher->state() == QProcess::Running, publisher->readAllStandardError().constData());

    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QTRY_VERIFY_WITH_TIMEOUT(
        selectRowWithText(mode.firstColumnTable(), QStringLiteral("_tarvik")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        selectRowWithText(mode.secondColumnTable(), QStringLiteral("TXT Test")), 15000);
    // The TXT "a=1;b;c=" shows as three rows: a key with a value, a bare key, and a key with an
    // empty value.
    QTRY_COMPARE_WITH_TIMEOUT(shownTxt(mode), QStringList({ "a = 1", "b", "c = " }), 15000);
    QCOMPARE(detailTexts(mode).at(7), QStringLiteral("txthost.local."));

    publisher->write("next\n");
    QTRY_COMPARE_WITH_TIMEOUT(shownTxt(mode), QStringList({ "a = 2", "d = 4" }), 15000);

    publisher->closeWriteChannel(); // withdraws the service
    QTRY_VERIFY_WITH_TIMEOUT(!shownRows(mode.secondColumnTable()).contains("TXT Test"), 15000);
}

void TestBonjourBrowserLab::unresolvableServiceStopsTheSpinner()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    // A domain without services, so that no selection in the columns replaces the service.
    mode.setBonjourDomain(QStringLiteral("nothing.invalid."));
    BonjourServiceDetails *details = mode.serviceDetailsViewController();
    // A short resolve timeout so the failure path is reached well within the 10-second wait below.
    details->setResolveTimeout(2);
    details->setServiceToWatch(
        platform::dnssd::ServiceInstance { "Nobody Home", "_http._tcp.", "local.", 0 });
    // Watching the service starts the work at once, with the spinner shown.
    QVERIFY(mode.isWorking());
    QVERIFY(mode.detailsProgressIndicator()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!mode.isWorking(), 10000);
    QVERIFY(!mode.detailsProgressIndicator()->isVisible());
    // After the timeout the no-content view names the failure and Connect stays disabled.
    QCOMPARE(
        mode.detailsNoContentView()->text(), QStringLiteral("The service could not be resolved."));
    QVERIFY(!mode.connectButton()->isEnabled());
}

void TestBonjourBrowserLab::unicastDomainListsAndResolves()
{
    QTemporaryFile resolv;
    QVERIFY(resolv.open());
    // A resolver file naming the lab gateway as name server and the lab domain as search domain.
    resolv.write("nameserver " + lab::Lab::gatewayIp().toLatin1() + "\nsearch "
        + lab::Lab::value("LAB_DOMAIN").toLatin1() + "\n");
    resolv.close();
    platform::dnssd::UnicastDnsQuery::setResolverConfigurationFile(resolv.fileName());
    // Restores the system resolver file on every exit from the test, failed checks included.
    auto restore = qScopeGuard([] {
        platform::dnssd::UnicastDnsQuery::setResolverConfigurationFile(
            QStringLiteral("/etc/resolv.conf"));
    });
    // Domains in the pop-up carry a final dot.
    const QString domain = lab::Lab::value("LAB_DOMAIN") + QLatin1Char('.');
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    QTRY_VERIFY_WITH_TIMEOUT(mode.domainsPopUpButton()->findText(domain) >= 0, 15000);
    // The combo box signal is emitted directly, as choosing the item would.
    emit mode.domainsPopUpButton()->activated(mode.domainsPopUpButton()->findText(domain));
    QCOMPARE(mode.bonjourDomain(), domain);
    QTRY_VERIFY_WITH_TIMEOUT(
        selectRowWithText(mode.firstColumnTable(), QStringLiteral("Web Server (HTTP)")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        selectRowWithText(mode.secondColumnTable(), QStringLiteral("lab intranet")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!mode.serviceDetailsViewController()->rows().isEmpty(), 15000);
    const QStringList rows = detailTexts(mode);
    // The detail rows for the unicast service: its host under the lab domain, the WAN address and
    // port.
    QCOMPARE(rows.at(7), QStringLiteral("www.") + domain);
    QVERIFY2(rows.contains(lab::Lab::wanIp()), qPrintable(rows.join('|')));
    QVERIFY(rows.contains(lab::Lab::value("LAB_WAN_HTTP_PORT")));
    QCOMPARE(shownTxt(mode), QStringList({ "lab = unicast", "path = /" }));
}

void TestBonjourBrowserLab::announcedDomainComesAndGoes()
{
    BonjourBrowserInteractionController mode(*m_defaults);
    mode.show();
    const QString domain = QStringLiteral("announced.example.");
    const lab::LabHost host = lab::Lab::host(QStringLiteral("h3"));
    // Announces a browse domain from host h3's namespace for as long as its input stays open.
    auto announcer = lab::Lab::startIn(host.ns,
        { QStringLiteral("/usr/bin/python3"),
            lab::Lab::scriptsDir() + QStringLiteral("/fixtures/mdns_domain_announcer.py"),
            QStringLiteral("--address"), host.ip, QStringLiteral("--domain"), domain });
    QTRY_VERIFY_WITH_TIMEOUT(mode.domainsPopUpButton()->findText(domain) >= 0, 15000);
    // The announced domain also shows in the domain list's system domains.
    QVERIFY(mode.domainList()->availableSystemBonjourDomainsDict().contains(domain));
    // Choosing it works like any domain; its withdrawal leaves the current domain alone.
    emit mode.domainsPopUpButton()->activated(mode.domainsPopUpButton()->findText(domain));
    QCOMPARE(mode.bonjourDomain(), domain);
    // Closing its input ends the announcement, and the entry leaves the pop-up.
    announcer->closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(mode.domainsPopUpButton()->findText(domain) < 0, 15000);
    QCOMPARE(mode.bonjourDomain(), domain);
}

QTEST_MAIN(TestBonjourBrowserLab)
#include "TestBonjourBrowserLab.moc"
