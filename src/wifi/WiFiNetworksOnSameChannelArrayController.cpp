/*
 * Narrows the inherited antenna table to the access points whose channel matches any channel used
 * by the held network's access points. It fetches them with a channel IN predicate from the
 * context. Without a network or a context, the table is emptied.
 */
#include "wifi/WiFiNetworksOnSameChannelArrayController.h"

#include "model/entities/ZQWSAntenna.h"
#include "model/entities/ZQWSNetwork.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

WiFiNetworksOnSameChannelArrayController::WiFiNetworksOnSameChannelArrayController(QObject *parent)
    : WiFiAntennaTableModel(parent)
{ }

void WiFiNetworksOnSameChannelArrayController::setWsNetwork(ZQWSNetwork *network)
{
    // The same network returns early, with no fetch and no signal.
    if (m_wsNetwork == network)
        return;
    m_wsNetwork = network;
    fetch();
    emit wsNetworkChanged();
}

void WiFiNetworksOnSameChannelArrayController::fetch()
{
    if (!m_wsNetwork || !m_context) {
        setAntennas({});
        return;
    }
    QVariantList channels;
    for (const ZQWSAntenna *antenna : m_wsNetwork->antennas())
        if (!channels.contains(QVariant(antenna->channel())))
            channels << QVariant(antenna->channel());
    setAntennas(m_context->fetch<ZQWSAntenna>(
        platform::store::Key(QStringLiteral("channel")).in(channels)));
}
