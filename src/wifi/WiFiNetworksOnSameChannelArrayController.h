#pragma once

#include "model/entities/ZQWSNetwork.h"
#include "platform/store/ManagedObjectContext.h"
#include "wifi/WiFiAntennaTableModel.h"

// The access points that share a channel with any access point of the shown network (its own
// among them), fetched from a context. Channels compare as numbers.
class WiFiNetworksOnSameChannelArrayController : public WiFiAntennaTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiNetworksOnSameChannelArrayController)

public:
    explicit WiFiNetworksOnSameChannelArrayController(QObject *parent = nullptr);

    void setContext(platform::store::ManagedObjectContext *context) { m_context = context; }
    ZQWSNetwork *wsNetwork() const { return m_wsNetwork; }
    // When it differs: holds the network and, when there is one, fetches the access points on
    // its channels; without one the list is empty.
    void setWsNetwork(ZQWSNetwork *network);
    // Fetches again for the held network.
    void fetch();

signals:
    void wsNetworkChanged();

private:
    QPointer<platform::store::ManagedObjectContext> m_context;
    QPointer<ZQWSNetwork> m_wsNetwork;
};
