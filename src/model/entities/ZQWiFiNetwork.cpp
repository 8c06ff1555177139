/*
 * To-one accessor for the known network this Wi-Fi identity belongs to.
 */
#include "model/entities/ZQWiFiNetwork.h"

#include "model/entities/ZQNetwork.h"

ZQNetwork *ZQWiFiNetwork::parentNetwork() const
{
    return toOneAs<ZQNetwork>(QStringLiteral("parentNetwork"));
}

void ZQWiFiNetwork::setParentNetwork(ZQNetwork *v)
{
    setToOne(QStringLiteral("parentNetwork"), v);
}
