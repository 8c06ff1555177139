#pragma once

#include <optional>

#include <QDateTime>
#include <QObject>
#include <QTimer>

// One location fix: where, how precisely (metres; negative when invalid) and when.
struct ZQLocationFix
{
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = -1;
    QDateTime timestamp;
};

// Places a scan on the map with the best fix its location source gives within a minute.
// There is no location source on this platform: startLocating() finds location services
// unavailable and leaves nothing running. The fix filtering below is what a source's updates
// would go through.
class ZQGeoLocationScanner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQGeoLocationScanner)

public:
    static constexpr int kLocatingSeconds = 60;
    static constexpr double kMaxFixAgeSeconds = 5.0;

    explicit ZQGeoLocationScanner(QObject *parent = nullptr);
    ~ZQGeoLocationScanner() override;

    static bool locationServicesEnabled() { return false; }

    void startLocating();
    void stopUpdatingLocation();
    bool isLocating() const { return m_locating; }

    // A new fix from the location source; `now` is when it arrives.
    void locationUpdated(const ZQLocationFix &fix, const QDateTime &now);
    void locationFailed();

    std::optional<ZQLocationFix> bestEffortAtLocation() const { return m_bestEffortAtLocation; }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }

private:
    bool m_locating = false;
    double m_desiredAccuracy = 0; // the best the source can do
    std::optional<ZQLocationFix> m_bestEffortAtLocation;
    QTimer m_stopTimer;
};
