/*
 * Shows the station's static port forwardings in a table with a status line under it.
 * makeContentView builds the table and the label once. fill returns early until they exist, then
 * turns each forwarding into one row in the order of columnTitles and picks a message: the tool's
 * status first, otherwise a note when no list has come or the list is empty. The label is hidden
 * whenever that message is empty.
 */
#include "ui/basestation/APWPortMappingsViewController.h"

#include "basestation/APBSNatUtilInterface.h"
#include "basestation/APBSRepresentation.h"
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
    // A null list means the tool has not reported yet, while an empty one means it reported no
    // mappings; both give no rows here, and fill tells the two apart in its message.
    if (!mappings)
        return out;
    for (const APBSStaticPortForwarding &p : *mappings) {
        // The columns follow columnTitles, and the last one turns the flag into a translated Yes
        // or No.
        out.append({ p.description, p.serviceName, p.ipAddress, p.tcpPublicPorts, p.tcpPrivatePorts,
            p.udpPublicPorts, p.udpPrivatePorts, p.entryEnabled ? tr("Yes") : tr("No") });
    }
    return out;
}

QString APWPortMappingsViewController::toolStatusText(const APBSRepresentation *apbs)
{
    if (!apbs)
        return QString();
    const APBSNatUtilInterface *tool = apbs->natUtilInterface();
    if (tool->updateInProgress())
        return tr("Asking the port-mapping tool…");
    // When this is empty, fill goes on to its own notes about a missing or empty list.
    return tool->lastFailure();
}

QWidget *APWPortMappingsViewController::makeContentView()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    m_table = apwdetail::makeTable(content);
    layout->addWidget(m_table);
    m_message = new QLabel(content);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    content->setMinimumSize(660, 180);
    return content;
}

void APWPortMappingsViewController::fill()
{
    if (!m_table)
        return;
    apwdetail::fillTable(m_table, columnTitles(), rows());
    const APBSRepresentation *apbs = apwDevice() ? apwDevice()->deviceRepresentation() : nullptr;
    QString message = toolStatusText(apbs);
    // Only when the tool has nothing to say does the state of the list pick the message; without a
    // representation the message stays empty.
    if (message.isEmpty() && apbs) {
        // The tool runs only when asked from the debug window.
        if (!apbs->staticPortForwardings())
            message = tr("No port mappings yet: the port-mapping tool runs from the debug "
                         "window.");
        else if (apbs->staticPortForwardings()->isEmpty())
            message = tr("The station reports no port mappings.");
    }
    m_message->setText(message);
    // An empty message hides the label instead of leaving a blank line under the table.
    m_message->setVisible(!message.isEmpty());
}
