/*
 * Declares a stored location record: latitude, longitude and horizontal accuracy as doubles, each
 * read and written through one named attribute with its own change signal. It also declares back
 * links to the network or scan that holds it.
 */
#pragma once

#include "platform/store/ManagedObject.h"

class ZQNetwork;
class ZQNetworkScan;

// Declared by the model; no operation fills it.
class ZQLocation : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(double horizontalAccuracy READ horizontalAccuracy WRITE setHorizontalAccuracy NOTIFY
            horizontalAccuracyChanged)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude NOTIFY longitudeChanged)

public:
    double horizontalAccuracy() const { return doubleValue(QStringLiteral("horizontalAccuracy")); }
    void setHorizontalAccuracy(double v) { setValue(QStringLiteral("horizontalAccuracy"), v); }
    // Latitude and longitude take any double; nothing here checks their range.
    double latitude() const { return doubleValue(QStringLiteral("latitude")); }
    void setLatitude(double v) { setValue(QStringLiteral("latitude"), v); }
    double longitude() const { return doubleValue(QStringLiteral("longitude")); }
    void setLongitude(double v) { setValue(QStringLiteral("longitude"), v); }

    // A network can point at a location in two roles, so the record keeps a separate back link for
    // each role instead of one parent.
    ZQNetwork *parentNetworkUserAssigned() const;
    void setParentNetworkUserAssigned(ZQNetwork *v);
    ZQNetwork *parentNetworkCalculatedLocation() const;
    void setParentNetworkCalculatedLocation(ZQNetwork *v);
    ZQNetworkScan *parentScan() const;
    void setParentScan(ZQNetworkScan *v);

signals:
    void horizontalAccuracyChanged();
    void latitudeChanged();
    void longitudeChanged();
};
