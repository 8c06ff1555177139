#include "ui/basestation/APWInterfacesViewController.h"

#include "basestation/APBSNetworkInterface.h"
#include "basestation/ZQShortStringWithUnitForBytesValueTransformer.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "ui/basestation/APWDetailTables.h"

#include <algorithm>

#include <QVBoxLayout>

namespace {

QString speedText(const QString &speed, const QString &unit)
{
    return speed.isNull() ? QString() : speed + QLatin1Char(' ') + unit;
}

// The bytes counted since the monitoring began, as the throughput legend shows them; nothing
// for an interface the polling computes no speeds for (its sums would read 0).
QString dataText(APBSNetworkInterface *i, qint64 bytes)
{
    if (i->calculatedSpeedArray().isEmpty())
        return QString();
    return ZQShortStringWithUnitForBytesValueTransformer::transformedValue(bytes);
}

} // namespace

QStringList APWInterfacesViewController::columnTitles()
{
    return { tr("Number"), tr("Name"), tr("Description"), tr("In"), tr("Out"), tr("Data In"),
        tr("Data Out") };
}

QList<QStringList> APWInterfacesViewController::rows() const
{
    QList<QStringList> out;
    ZedAdedIzuvuDevice *device = apwDevice();
    if (!device)
        return out;
    QList<APBSNetworkInterface *> interfaces = device->deviceRepresentation()->interfaces();
    std::stable_sort(
        interfaces.begin(), interfaces.end(), [](APBSNetworkInterface *a, APBSNetworkInterface *b) {
            return a->interfaceNumber() < b->interfaceNumber();
        });
    for (APBSNetworkInterface *i : interfaces) {
        out.append({ QString::number(i->interfaceNumber()), i->bsdName(), i->description(),
            speedText(i->inSpeed(), i->inSpeedUnit()), speedText(i->outSpeed(), i->outSpeedUnit()),
            dataText(i, i->sumInOctets()), dataText(i, i->sumOutOctets()) });
    }
    return out;
}

QWidget *APWInterfacesViewController::makeContentView()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    m_table = apwdetail::makeTable(content);
    layout->addWidget(m_table);
    content->setMinimumSize(560, 240);
    return content;
}

void APWInterfacesViewController::fill()
{
    for (const QMetaObject::Connection &c : std::as_const(m_recordObservations))
        disconnect(c);
    m_recordObservations.clear();
    if (!m_table)
        return;
    if (ZedAdedIzuvuDevice *device = apwDevice()) {
        for (APBSNetworkInterface *i : device->deviceRepresentation()->interfaces()) {
            m_recordObservations << connect(i, &APBSNetworkInterface::inOctetsChanged, this,
                &APWInterfacesViewController::scheduleRefresh)
                                 << connect(i, &APBSNetworkInterface::calculatedSpeedArrayChanged,
                                        this, &APWInterfacesViewController::scheduleRefresh);
        }
    }
    apwdetail::fillTable(m_table, columnTitles(), rows());
}

void APWInterfacesViewController::contentViewGone()
{
    for (const QMetaObject::Connection &c : std::as_const(m_recordObservations))
        disconnect(c);
    m_recordObservations.clear();
    m_table = nullptr;
}
