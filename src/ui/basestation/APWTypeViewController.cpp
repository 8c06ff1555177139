/*
 * Builds the throughput tab as a vertical stack of framed boxes, each with a throughput chart, a
 * legend and two speed labels laid over the chart. viewControllerForSyAP maps the station's model
 * code to a layout kind and makes no view for kind None. The constructor makes the Wi-Fi, optional
 * WAN and LAN boxes, then follow gives each box its interface and watches it for new speeds. Each
 * chart asks this object, as its delegate, for the largest throughput over the station's
 * interfaces, and the destructor undoes those links.
 */
#include "ui/basestation/APWTypeViewController.h"

#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSRepresentation.h"
#include "ui/basestation/Badger.h"
#include "ui/widgets/APWGraphBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

std::unique_ptr<APWTypeViewController> APWTypeViewController::viewControllerForSyAP(
    APBSRepresentation *representation, QWidget *parent)
{
    // A null representation becomes code -1, which goes through the same kind lookup as any model
    // code.
    const qint64 code = representation ? representation->syAp() : -1;
    const APWTypeViewKind kind = apwTypeViewKindForSyAP(code);
    if (kind == APWTypeViewKind::None)
        return nullptr;
    return std::unique_ptr<APWTypeViewController>(
        new APWTypeViewController(kind, representation, parent));
}

APWTypeViewController::APWTypeViewController(
    APWTypeViewKind kind, APBSRepresentation *representation, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_representation(representation)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    // Express gets two boxes, Wi-Fi and LAN; every other kind also gets a WAN box and a Badger.
    const bool threeBoxes = kind != APWTypeViewKind::Express;
    layout->addWidget(makeBox(m_wifi, tr("Wi-Fi")), 1);
    if (threeBoxes) {
        layout->addWidget(makeBox(m_wan, tr("WAN")), 1);
        // Only the large models chart their WAN side; the others leave the box empty.
        if (kind != APWTypeViewKind::TimeCapsule) {
            // makeBox always creates a chart and a legend, so for kinds other than TimeCapsule
            // they are deleted and the pointers nulled; follow and the destructor test these
            // pointers for null. The box and its speed labels stay.
            delete m_wan.plot;
            delete m_wan.legend;
            m_wan.plot = nullptr;
            m_wan.legend = nullptr;
        }
    }
    layout->addWidget(makeBox(m_lan, tr("LAN")), 1);

    // Without a representation no role is followed, and makeBox's call to showSpeeds has already
    // left the labels blank.
    if (representation) {
        follow(m_wifi, representation->artificialCombinedWiFiInterface());
        if (kind == APWTypeViewKind::TimeCapsule)
            follow(m_wan, representation->wanInterface());
        follow(m_lan, representation->lanInterface());
    }
    if (threeBoxes)
        m_badger = std::make_unique<Badger>();
}

APWTypeViewController::~APWTypeViewController()
{
    // Every role, including a WAN role that was never built, is walked; null pointers are skipped,
    // and the charts drop their delegate pointer to this object and their interfaces.
    for (Role *role : { &m_wifi, &m_lan, &m_wan }) {
        QObject::disconnect(role->observation);
        if (role->plot) {
            role->plot->setDelegate(nullptr);
            role->plot->setInterface(nullptr);
        }
        if (role->legend)
            role->legend->setInterface(nullptr);
    }
}

QWidget *APWTypeViewController::makeBox(Role &role, const QString &title)
{
    auto *frame = new QWidget(this);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *titleLabel = new QLabel(title, frame);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    role.box = new APWGraphBox(frame);
    role.box->setMinimumSize(200, 80);
    role.plot = new APWThroughputPlotView;
    // With this object as delegate, the chart can scale to the station's largest throughput, not
    // just its own interface's.
    role.plot->setDelegate(this);
    role.box->addViewToContentView(role.plot);
    // The current speeds lie on the box's dark plate, in the top-left corner: the chart keeps
    // its top sixth free above the largest value, and the newest values are at the right.
    role.speeds = new QWidget(role.box);
    role.speeds->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *speedsRow = new QHBoxLayout(role.speeds);
    speedsRow->setContentsMargins(0, 0, 0, 0);
    speedsRow->setSpacing(14);
    role.inSpeed = new QLabel(role.speeds);
    role.outSpeed = new QLabel(role.speeds);
    for (QLabel *l : { role.inSpeed, role.outSpeed }) {
        l->setTextFormat(Qt::PlainText);
        l->setAutoFillBackground(false);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        f.setBold(true);
        l->setFont(f);
        speedsRow->addWidget(l);
    }
    // The holder is not in a layout, so it sits at a fixed offset inside the box; raise puts it
    // above the chart added before it.
    role.speeds->move(14, 9);
    role.speeds->raise();
    role.legend = new APWThroughputPlotViewLegend(frame);
    role.legend->setFixedHeight(20);
    grid->addWidget(titleLabel, 0, 0);
    // The legend spans the row; its labels sit at its right end, beside the title.
    grid->addWidget(role.legend, 0, 0, 1, 3);
    grid->addWidget(role.box, 1, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    showSpeeds(role);
    return frame;
}

void APWTypeViewController::follow(Role &role, APBSNetworkInterface *interface)
{
    // The earlier observation is dropped first, so a role never listens to two interfaces.
    QObject::disconnect(role.observation);
    role.interface = interface;
    if (role.plot)
        role.plot->setInterface(interface);
    if (role.legend)
        role.legend->setInterface(interface);
    if (interface) {
        // The lambda holds the Role by reference; roles are members of this object, and this is
        // the connection's context, so the connection ends with this object.
        role.observation = connect(interface, &APBSNetworkInterface::calculatedSpeedArrayChanged,
            this, [&role] { showSpeeds(role); });
    }
    showSpeeds(role);
}

QColor APWTypeViewController::speedTextColor(std::optional<qint64> speed)
{
    // An unknown speed counts as 0: 1200 gives white, while 0 or nullopt gives dark grey.
    return speed.value_or(0) > 0 ? QColor(Qt::white) : QColor(Qt::darkGray);
}

void APWTypeViewController::showSpeeds(Role &role)
{
    APBSNetworkInterface *i = role.interface;
    const auto show = [](QLabel *label, const QString &arrow, const QString &text,
                          const QString &unit, std::optional<qint64> speed) {
        // A null speed text blanks the whole label instead of showing the arrow and unit alone; an
        // empty but non-null text still shows the arrow, two spaces and the unit.
        label->setText(
            text.isNull() ? QString() : arrow + QLatin1Char(' ') + text + QLatin1Char(' ') + unit);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, speedTextColor(speed));
        label->setPalette(p);
    };
    if (!i) {
        show(role.inSpeed, QString(), QString(), QString(), std::nullopt);
        show(role.outSpeed, QString(), QString(), QString(), std::nullopt);
    } else {
        const QString in = i->inSpeed();
        show(role.inSpeed, QStringLiteral("In:"), in, i->inSpeedUnit(), i->inSpeedAsNumber());
        const QString out = i->outSpeed();
        show(role.outSpeed, QStringLiteral("Out:"), out, i->outSpeedUnit(), i->outSpeedAsNumber());
    }
    // The holder has no layout managing its size, so it is resized here to fit the new texts.
    role.speeds->adjustSize();
}

std::optional<qint64> APWTypeViewController::largestTroughputOfAllInterfaces()
{
    // Gives nullopt once the representation is gone, because the QPointer then reads null.
    return m_representation ? m_representation->largestTroughputOfAllInterfaces() : std::nullopt;
}
