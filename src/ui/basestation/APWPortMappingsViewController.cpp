#include "ui/basestation/APWPortMappingsViewController.h"

#include "basestation/ZedAdedIzuvuDevice.h"
#include "ui/basestation/APWDetailTables.h"

#include <QVBoxLayout>

QStringList APWPortMappingsViewController::columnTitles()
{
    return { tr("Description"), tr("Service"), tr("IP Address"), tr("TCP Public"),
        tr("TCP Private"), tr("UDP Public"), tr("UDP Private"), tr("Enabled") };
}

QList<QStringList> APWPortMappingsViewController::rows() const
{
    QList<QStringList> out;
    ZedAdedIzuvuDevice *device = apwDevice();
    if (!device)
        return out;
    const auto mappings = device->deviceRepresentation()->staticPortForwardings();
    if (!mappings)
        return out;
    for (const APBSStaticPortForwarding &p : *mappings) {
        out.append({ p.description, p.serviceName, p.ipAddress, p.tcpPublicPorts, p.tcpPrivatePorts,
            p.udpPublicPorts, p.udpPrivatePorts, p.entryEnabled ? tr("Yes") : tr("No") });
    }
    return out;
}

QWidget *APWPortMappingsViewController::makeContentView()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    m_table = apwdetail::makeTable(content);
    layout->addWidget(m_table);
    content->setMinimumSize(660, 180);
    return content;
}

void APWPortMappingsViewController::fill()
{
    if (m_table)
        apwdetail::fillTable(m_table, columnTitles(), rows());
}
