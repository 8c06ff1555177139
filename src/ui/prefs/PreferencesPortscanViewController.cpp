/*
 * Keeps the Port scan pane's controls in step with the user defaults: five preset port groups, an
 * optional port range, a time-out step and two internet look-up options. Each click writes its key
 * and syncs at once. The range fields are checked with PortRangeCheck on every edit and whenever
 * editing ends, and their numbers are stored only while the check passes. viewWillAppear reloads
 * the fields and the range switch from the defaults. viewWillDisappear drops a failing range,
 * writes the ports and any chosen time-out, and falls back to the common ports when nothing is
 * chosen.
 */
#include "ui/prefs/PreferencesPortscanViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scan/portscan/ZQPortscanPresets.h"
#include "ui/prefs/PortRangeCheck.h"
#include "ui/prefs/PreferencesPaneHelpers.h"
#include "ui/widgets/ErrorTextLabel.h"
#include "ui/widgets/ImageStore.h"
#include "ui/widgets/ZQTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Keys of the range switch, the two port numbers, the time-out and the two look-up options. The
// group keys are spelled out in groups() and the handlers.
const QString kPortRangeChosen = QStringLiteral("kPortRangeChosen");
const QString kStartPortOSX = QStringLiteral("kStartPortOSX");
const QString kEndPortOSX = QStringLiteral("kEndPortOSX");
const QString kCurrentPortscanTimeoutOSX = QStringLiteral("kCurrentPortscanTimeoutOSX");
const QString kInternetPortSearchChosen = QStringLiteral("kInternetPortSearchChosen");
const QString kAllPortsSearchViaInternetChosen = QStringLiteral("kAllPortsSearchViaInternetChosen");

// Set only when the user picks a time-out, and shared by every pane in the process.
// viewWillDisappear writes it again, and forgetChosenTimeout empties it.
std::optional<double> s_chosenTimeout; // what the user picked in this process

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// The whole number of a port field: 0 when empty; text that is no number counts as none.
std::optional<qint64> wholeNumber(const QLineEdit *field)
{
    return PortRangeCheck::fieldValue(field->text());
}

QString describe(const QList<int> &ports)
{
    if (ports.isEmpty())
        return QCoreApplication::translate("PreferencesPortscanViewController", "No ports");
    // More than two ports whose span equals their count are shown as a range, which is true of
    // sorted ports without gaps or duplicates. For example, 1 to 1024 with 1024 entries gives
    // "Ports 1 to 1024 (1024 ports)". Two ports are always listed one by one.
    const bool contiguous = ports.size() > 2 && ports.last() - ports.first() + 1 == ports.size();
    if (contiguous)
        return QCoreApplication::translate(
            "PreferencesPortscanViewController", "Ports %1 to %2 (%3 ports)")
            .arg(ports.first())
            .arg(ports.last())
            .arg(ports.size());
    // Otherwise the first eight are listed, with an ellipsis when there are more. For example, 21,
    // 22, 80 spans 60 numbers for 3 ports, so it reads "21, 22, 80 (3 ports)".
    QStringList shown;
    for (int port : ports.mid(0, 8))
        shown << QString::number(port);
    if (ports.size() > 8)
        shown << QStringLiteral("…");
    return QCoreApplication::translate("PreferencesPortscanViewController", "%1 (%2 ports)")
        .arg(shown.join(QStringLiteral(", ")))
        .arg(ports.size());
}

QLabel *descriptionLabel(const QList<int> &ports, QWidget *parent)
{
    auto *label = new QLabel(describe(ports), parent);
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    // The port list is drawn at 85% of the label's default point size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    return label;
}

QLineEdit *portField(QWidget *parent)
{
    // Takes any text, so nothing typed or pasted is dropped behind the user's back: what is no
    // port is refused in the pane's message. Empty means "not set".
    auto *field = new QLineEdit(parent);
    field->setMaximumWidth(80);
    return field;
}

} // namespace

PreferencesPortscanViewController::PreferencesPortscanViewController(QWidget *parent)
    : ZQPreferencesViewController(parent)
    , m_commonPortsMarkButton(new QCheckBox(tr("Common Ports"), this))
    , m_fileSharingPortsMarkButton(new QCheckBox(tr("File Sharing Ports"), this))
    , m_wellKnownPortsMarkButton(new QCheckBox(tr("Well Known Ports"), this))
    , m_registeredPortsMarkButton(new QCheckBox(tr("Registered Ports"), this))
    , m_privatePortsMarkButton(new QCheckBox(tr("Private Ports"), this))
    , m_commonPortsDescription(descriptionLabel(ZQPortscanPresets::commonPorts(), this))
    , m_fileSharingPortsMarkDescription(
          descriptionLabel(ZQPortscanPresets::fileSharingPorts(), this))
    , m_wellKnownPortsMarkDescription(descriptionLabel(ZQPortscanPresets::wellKnownPorts(), this))
    , m_registeredPortsMarkDescription(descriptionLabel(ZQPortscanPresets::registeredPorts(), this))
    , m_privatePortsMarkDescription(descriptionLabel(ZQPortscanPresets::privatePorts(), this))
    , m_portscanRangeMarkButton(new QCheckBox(tr("Port Range:"), this))
    , m_fromIPTextField(portField(this))
    , m_toIPTextField(portField(this))
    , m_portscanErrorTextField(new ErrorTextLabel(this))
    , m_portscanTimeoutButton(new QComboBox(this))
    , m_internetPortSearchButton(
          new QCheckBox(tr("Look up ports without a known service on the internet"), this))
    , m_allPortsSearchViaInternetButton(
          new QCheckBox(tr("Look up every port on the internet"), this))
{
    setObjectName(QStringLiteral("preferencesPortscan"));
    m_fromIPTextField->setObjectName(QStringLiteral("fromIPTextField"));
    m_toIPTextField->setObjectName(QStringLiteral("toIPTextField"));
    m_portscanErrorTextField->setWordWrap(true);
    // Runs after the initialiser list because it reaches the description labels through groups().
    colourTexts();

    auto *groupsBox = new QGroupBox(tr("Ports to scan"), this);
    auto *groupsGrid = new QGridLayout(groupsBox);
    int row = 0;
    // One grid row per group, in the order of groups(): the checkbox on the left and its port list
    // on the right.
    for (const Group &group : groups()) {
        group.box->setParent(groupsBox);
        group.description->setParent(groupsBox);
        groupsGrid->addWidget(group.box, row, 0);
        groupsGrid->addWidget(group.description, row, 1);
        ++row;
    }
    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_portscanRangeMarkButton);
    rangeRow->addWidget(m_fromIPTextField);
    rangeRow->addWidget(new QLabel(tr("to"), this));
    rangeRow->addWidget(m_toIPTextField);
    rangeRow->addStretch();
    auto *timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(new QLabel(tr("Timeout:"), this));
    timeoutRow->addWidget(m_portscanTimeoutButton);
    timeoutRow->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(groupsBox);
    column->addLayout(rangeRow);
    column->addWidget(m_portscanErrorTextField);
    column->addLayout(timeoutRow);
    column->addWidget(m_internetPortSearchButton);
    column->addWidget(m_allPortsSearchViaInternetButton);
    column->addStretch();

    // The token is kept so the destructor can remove the observer, whose callback uses this pane.
    m_presetsObserver = platform::NotificationCenter::defaultCenter().addObserver(
        ZQPortscanPresets::kUpdatePortscanPresetsViewToUseCommonPorts, nullptr,
        [this](const platform::Notification &) { updatePortscanPresetsViewToUseCommonPorts(); });
    // Each group's box takes the stored value under the key that groups() pairs with it.
    for (const Group &group : groups())
        group.box->setChecked(defaults().boolValue(QString::fromLatin1(group.key)));
    m_portscanRangeMarkButton->setChecked(defaults().boolValue(kPortRangeChosen));
    m_internetPortSearchButton->setChecked(defaults().boolValue(kInternetPortSearchChosen));
    m_allPortsSearchViaInternetButton->setChecked(
        defaults().boolValue(kAllPortsSearchViaInternetChosen));
    // The hint the error label starts with; a range check with a message replaces it.
    setMessage(tr("from 1...65535, from port less than endport"));
    // The items have to be in the box before showStoredTimeout picks one by index.
    m_portscanTimeoutButton->addItems(portscanTimeoutItems());
    showStoredTimeout();

    connect(m_commonPortsMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchCommonPortsToScan);
    connect(m_fileSharingPortsMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchFileSharingPortsToScan);
    connect(m_wellKnownPortsMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchWellKnownPortsToScan);
    connect(m_registeredPortsMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchRegisteredPortsToScan);
    connect(m_privatePortsMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchPrivatePortsToScan);
    connect(m_portscanRangeMarkButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchPortRangeMarkButton);
    connect(m_internetPortSearchButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchInternetPortSearch);
    connect(m_allPortsSearchViaInternetButton, &QCheckBox::clicked, this,
        &PreferencesPortscanViewController::switchInternetPortSearchForAllPorts);
    // activated comes only from the user's choice, not from setCurrentIndex, so showing the stored
    // time-out never sets the chosen one.
    connect(m_portscanTimeoutButton, &QComboBox::activated, this,
        &PreferencesPortscanViewController::selectedPortscanTimeoutChanged);
    for (QLineEdit *field : { m_fromIPTextField, m_toIPTextField }) {
        // textEdited comes only from typing or pasting, so this pane's own setText and clear calls
        // do not run the check again.
        connect(field, &QLineEdit::textEdited, this,
            &PreferencesPortscanViewController::controlTextDidChange);
        // The field is passed so the handler can tell whether it still holds the focus.
        connect(field, &QLineEdit::editingFinished, this,
            [this, field] { controlTextDidEndEditing(field); });
    }
}

PreferencesPortscanViewController::~PreferencesPortscanViewController()
{
    // Without this, the notification centre could call back into a destroyed pane.
    platform::NotificationCenter::defaultCenter().removeObserver(m_presetsObserver);
}

QIcon PreferencesPortscanViewController::toolbarItemImage() const
{
    return ui::ImageStore::icon(QStringLiteral("NSNetwork"));
}

QList<PreferencesPortscanViewController::Group> PreferencesPortscanViewController::groups() const
{
    // These keys must match the ones the group handlers, chooseCommonPortsWhenNothingIsChosen and
    // updatePortscanPresetsViewToUseCommonPorts write.
    return { { m_commonPortsMarkButton, m_commonPortsDescription, "kCommonPortsChosen" },
        { m_fileSharingPortsMarkButton, m_fileSharingPortsMarkDescription,
            "kFileSharingPortsChosen" },
        { m_wellKnownPortsMarkButton, m_wellKnownPortsMarkDescription, "kWellKnownPortsChosen" },
        { m_registeredPortsMarkButton, m_registeredPortsMarkDescription, "kRegisteredPortsChosen" },
        { m_privatePortsMarkButton, m_privatePortsMarkDescription, "kPrivatePortsChosen" } };
}

QStringList PreferencesPortscanViewController::portscanTimeoutItems() const
{
    return { tr("very short"), tr("short"), tr("medium"), tr("long"), tr("very long") };
}

double PreferencesPortscanViewController::storedTimeoutForIndex(int index)
{
    // An index outside the table, such as -1, gives the medium step. The value is rounded through
    // float, the precision indexForStoredTimeout compares at, so a stored step is found again.
    const double seconds = index >= 0 && index < int(std::size(kTimeouts))
        ? kTimeouts[index]
        : kTimeouts[kMediumTimeoutIndex];
    return double(float(seconds));
}

std::optional<int> PreferencesPortscanViewController::indexForStoredTimeout(double seconds)
{
    // Compared at float precision, so a stored double that differs from a step only beyond that
    // precision still matches it. A value of no step gives none.
    for (int i = 0; i < int(std::size(kTimeouts)); ++i)
        if (float(seconds) == float(kTimeouts[i]))
            return i;
    return std::nullopt;
}

std::optional<double> PreferencesPortscanViewController::chosenTimeout()
{
    return s_chosenTimeout;
}

void PreferencesPortscanViewController::forgetChosenTimeout()
{
    s_chosenTimeout.reset();
}

void PreferencesPortscanViewController::showStoredTimeout()
{
    // A stored value of no step is shown as medium and left as it is.
    const QVariant stored = defaults().value(kCurrentPortscanTimeoutOSX);
    // A missing key gives none, and so the medium step, just as a value of no step does.
    const std::optional<int> index
        = stored.isValid() ? indexForStoredTimeout(stored.toDouble()) : std::nullopt;
    m_portscanTimeoutButton->setCurrentIndex(index.value_or(kMediumTimeoutIndex));
}

bool PreferencesPortscanViewController::anyPortChoice() const
{
    // Any checked group counts as a choice, and otherwise the range switch does.
    for (const Group &group : groups())
        if (group.box->isChecked())
            return true;
    return m_portscanRangeMarkButton->isChecked();
}

void PreferencesPortscanViewController::chooseCommonPortsWhenNothingIsChosen()
{
    if (anyPortChoice())
        return;
    // Written without a sync; both callers sync afterwards.
    m_commonPortsMarkButton->setChecked(true);
    defaults().setValue(QStringLiteral("kCommonPortsChosen"), true);
}

void PreferencesPortscanViewController::colourTexts()
{
    // The port lists a step quieter than the window's text: the style's mid grey all but
    // vanished in a light window.
    const QColor window = palette().color(QPalette::Window);
    const QColor quieter = ui::quietText(window, palette().color(QPalette::WindowText), 0.4);
    // Only each description label's palette changes, so the checkboxes keep the window's text
    // colour.
    for (const Group &group : groups()) {
        QPalette p = group.description->palette();
        p.setColor(QPalette::WindowText, quieter);
        group.description->setPalette(p);
    }
}

void PreferencesPortscanViewController::changeEvent(QEvent *event)
{
    ZQPreferencesViewController::changeEvent(event);
    // A new palette recomputes the quieter colour from the new window and text colours.
    if (event->type() == QEvent::PaletteChange)
        colourTexts();
}

void PreferencesPortscanViewController::setMessage(const QString &text)
{
    m_portscanErrorTextField->setText(text);
}

void PreferencesPortscanViewController::viewWillAppear()
{
    chooseCommonPortsWhenNothingIsChosen();
    // A stored number below 1 is shown as an empty field.
    const int start = defaults().intValue(kStartPortOSX);
    const int end = defaults().intValue(kEndPortOSX);
    m_fromIPTextField->setText(start >= 1 ? QString::number(start) : QString());
    m_toIPTextField->setText(end >= 1 ? QString::number(end) : QString());
    // After the lines above, a start of 0 can only mean an empty field. With no start port, the
    // range switch goes off and is stored as off.
    if (wholeNumber(m_fromIPTextField) == 0) {
        m_portscanRangeMarkButton->setChecked(false);
        defaults().setValue(kPortRangeChosen, false);
    }
    // The error label shows only for a range that is on and fails; the check also writes its
    // message into the label.
    if (!m_portscanRangeMarkButton->isChecked()) {
        m_portscanErrorTextField->hide();
    } else if (validateStartAndEndport()) {
        m_portscanErrorTextField->hide();
    } else {
        m_portscanErrorTextField->show();
    }
    m_portscanTimeoutButton->setToolTip(
        tr("The timeframe Tarvik waits for a scanned port to answer"));
    // On each appearance the combo box follows the stored time-out again, not what it last showed.
    showStoredTimeout();
    defaults().sync();
}

void PreferencesPortscanViewController::viewWillDisappear()
{
    // A failing range is dropped whole: both fields are emptied and the switch goes off, so
    // storePorts below writes 0 for both ports.
    if (!validateStartAndEndport()) {
        m_fromIPTextField->clear();
        m_toIPTextField->clear();
        defaults().setValue(kPortRangeChosen, false);
        m_portscanRangeMarkButton->setChecked(false);
    }
    storePorts();
    // Only a choice the user made is written: leaving the pane keeps a stored time-out.
    if (s_chosenTimeout)
        defaults().setValue(kCurrentPortscanTimeoutOSX, *s_chosenTimeout);
    prefs::makeWindowFirstResponder(this);
    // The range switch may just have gone off, so the common-ports fallback runs after it.
    chooseCommonPortsWhenNothingIsChosen();
    defaults().sync();
}

// Writes the box's state under its key at once, and the focus leaves the pane's controls.
void PreferencesPortscanViewController::storeGroup(QCheckBox *box, const char *key)
{
    defaults().setValue(QString::fromLatin1(key), box->isChecked());
    defaults().sync();
    prefs::makeWindowFirstResponder(this);
}

void PreferencesPortscanViewController::switchCommonPortsToScan()
{
    storeGroup(m_commonPortsMarkButton, "kCommonPortsChosen");
}

void PreferencesPortscanViewController::switchFileSharingPortsToScan()
{
    storeGroup(m_fileSharingPortsMarkButton, "kFileSharingPortsChosen");
}

void PreferencesPortscanViewController::switchWellKnownPortsToScan()
{
    storeGroup(m_wellKnownPortsMarkButton, "kWellKnownPortsChosen");
}

void PreferencesPortscanViewController::switchRegisteredPortsToScan()
{
    storeGroup(m_registeredPortsMarkButton, "kRegisteredPortsChosen");
}

void PreferencesPortscanViewController::switchPrivatePortsToScan()
{
    storeGroup(m_privatePortsMarkButton, "kPrivatePortsChosen");
}

void PreferencesPortscanViewController::storePorts()
{
    // A field holding no whole number is stored as 0, the same as an empty one.
    defaults().setValue(kStartPortOSX, int(wholeNumber(m_fromIPTextField).value_or(0)));
    defaults().setValue(kEndPortOSX, int(wholeNumber(m_toIPTextField).value_or(0)));
    defaults().sync();
}

void PreferencesPortscanViewController::savePortRange()
{
    if (validateStartAndEndport())
        storePorts();
}

void PreferencesPortscanViewController::switchPortRangeMarkButton()
{
    // Turning the range on keeps it on only if the check passes; then the ports are stored and the
    // start field's text is selected. With 100 to 50 the check fails with the endport message, the
    // switch goes off again and the label stays shown.
    if (m_portscanRangeMarkButton->isChecked()) {
        m_portscanErrorTextField->show();
        if (validateStartAndEndport()) {
            defaults().setValue(kPortRangeChosen, true);
            m_fromIPTextField->selectAll();
            storePorts();
        } else {
            defaults().setValue(kPortRangeChosen, false);
            m_portscanRangeMarkButton->setChecked(false);
        }
    } else {
        // Turning the range off takes the focus from the fields, which also runs the check and
        // updates its message, and then hides the label.
        defaults().setValue(kPortRangeChosen, false);
        removeFocusFromPortFields();
        m_portscanErrorTextField->hide();
    }
    defaults().sync();
}

void PreferencesPortscanViewController::switchInternetPortSearch()
{
    // Looking up every port implies looking up at all. Turning this off also turns off the
    // every-port option, and turning that option on below turns this one on.
    if (m_internetPortSearchButton->isChecked()) {
        defaults().setValue(kInternetPortSearchChosen, true);
    } else {
        defaults().setValue(kInternetPortSearchChosen, false);
        defaults().setValue(kAllPortsSearchViaInternetChosen, false);
        m_allPortsSearchViaInternetButton->setChecked(false);
    }
    defaults().sync();
    prefs::makeWindowFirstResponder(this);
}

void PreferencesPortscanViewController::switchInternetPortSearchForAllPorts()
{
    if (m_allPortsSearchViaInternetButton->isChecked()) {
        defaults().setValue(kInternetPortSearchChosen, true);
        defaults().setValue(kAllPortsSearchViaInternetChosen, true);
        m_internetPortSearchButton->setChecked(true);
    } else {
        defaults().setValue(kAllPortsSearchViaInternetChosen, false);
    }
    defaults().sync();
    prefs::makeWindowFirstResponder(this);
}

void PreferencesPortscanViewController::selectedPortscanTimeoutChanged(int index)
{
    // Kept for the process and written at once; an index outside the table stores the medium step.
    s_chosenTimeout = storedTimeoutForIndex(index);
    defaults().setValue(kCurrentPortscanTimeoutOSX, *s_chosenTimeout);
    defaults().sync();
}

void PreferencesPortscanViewController::updatePortscanPresetsViewToUseCommonPorts()
{
    // Only the common-ports box changes; the other groups keep their state.
    if (m_commonPortsMarkButton->isChecked())
        return;
    defaults().setValue(QStringLiteral("kCommonPortsChosen"), true);
    m_commonPortsMarkButton->setChecked(true);
    defaults().sync();
}

void PreferencesPortscanViewController::controlTextDidChange()
{
    // A start of 0, whether empty or typed, turns the range off while the user types.
    if (wholeNumber(m_fromIPTextField) == 0 && m_portscanRangeMarkButton->isChecked()) {
        m_portscanRangeMarkButton->setChecked(false);
        defaults().setValue(kPortRangeChosen, false);
    }
    // Each passing state is stored as it is typed; a failing one leaves the last stored ports in
    // place.
    if (validateStartAndEndport())
        storePorts();
    // Text a port field cannot take is refused at once, also while the range is off.
    if (!PortRangeCheck::takes(m_fromIPTextField->text())
        || !PortRangeCheck::takes(m_toIPTextField->text()))
        m_portscanErrorTextField->show();
}

void PreferencesPortscanViewController::controlTextDidEndEditing(QLineEdit *field)
{
    // Return ends the editing where it is: the focus leaves the port fields. A click into the
    // other field or a Tab ended it by moving the focus on, and the focus stays where it went.
    if (field->hasFocus())
        removeFocusFromPortFields();
    else
        validateStartAndEndport();
}

// The focus goes first, then the check runs on what the fields hold.
void PreferencesPortscanViewController::removeFocusFromPortFields()
{
    prefs::makeWindowFirstResponder(this);
    validateStartAndEndport();
}

bool PreferencesPortscanViewController::validateStartAndEndport()
{
    // A field reading 0 is emptied, so a typed "0" vanishes at once. Text that is no number is
    // left in place for the check to refuse.
    if (wholeNumber(m_fromIPTextField) == 0)
        m_fromIPTextField->clear();
    if (wholeNumber(m_toIPTextField) == 0)
        m_toIPTextField->clear();
    // Example: "70000" with an empty end field. 70000 is no port and the start is not 0, so the
    // check fails with the range message. A result with no message, as with both fields empty,
    // leaves the label's text as it is.
    const PortRangeCheck result
        = PortRangeCheck::check(m_fromIPTextField->text(), m_toIPTextField->text());
    if (result.message)
        setMessage(*result.message);
    return result.passes;
}
