/*
 * Keeps the most precise recent fix while locating runs; locating ends when a fix reaches the
 * desired accuracy, on failure, or when the single-shot timer fires after kLocatingSeconds.
 */
#include "scan/location/ZQGeoLocationScanner.h"

ZQGeoLocationScanner::ZQGeoLocationScanner(QObject *parent)
    : QObject(parent)
{
    m_stopTimer.setSingleShot(true);
    connect(&m_stopTimer, &QTimer::timeout, this, &ZQGeoLocationScanner::stopUpdatingLocation);
}

ZQGeoLocationScanner::~ZQGeoLocationScanner() = default;

void ZQGeoLocationScanner::startLocating()
{
    if (!locationServicesEnabled())
        return;
    m_locating = true;
    m_bestEffortAtLocation.reset();
    m_stopTimer.start(kLocatingSeconds * 1000);
}

void ZQGeoLocationScanner::locationUpdated(const ZQLocationFix &fix, const QDateTime &now)
{
    // Fixes older than five seconds or with negative accuracy are dropped; only a strictly smaller
    // accuracy replaces the best, so 65 m after 65 m is ignored while 10 m is taken.
    if (fix.timestamp.msecsTo(now) > kMaxFixAgeSeconds * 1000 || fix.horizontalAccuracy < 0)
        return;
    if (m_bestEffortAtLocation
        && m_bestEffortAtLocation->horizontalAccuracy <= fix.horizontalAccuracy)
        return;
    m_bestEffortAtLocation = fix;
    if (fix.horizontalAccuracy <= m_desiredAccuracy) {
        stopUpdatingLocation();
        m_stopTimer.stop();
    }
}

void ZQGeoLocationScanner::locationFailed()
{
    stopUpdatingLocation();
}

void ZQGeoLocationScanner::stopUpdatingLocation()
{
    m_locating = false;
}
