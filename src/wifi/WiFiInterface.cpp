#include "wifi/WiFiInterface.h"

#include <cerrno>

namespace wifi {

QStringList WiFiInterface::interfaceNames(WiFiRadio &radio)
{
    QStringList names;
    const RadioReply reply = radio.dumpInterfaces();
    if (reply.error)
        return names;
    for (const InterfaceRecord &record : parseInterfaces(reply.messages))
        if (!names.contains(record.name))
            names << record.name;
    return names;
}

WiFiInterface::WiFiInterface(std::shared_ptr<WiFiRadio> radio, QString name)
    : m_radio(std::move(radio))
    , m_name(std::move(name))
{ }

bool WiFiInterface::fallsBackToCache(int error)
{
    return error == EPERM || error == EACCES || error == EBUSY;
}

QList<ScannedNetwork> WiFiInterface::scanForNetworks(platform::Error *error, bool *fromCache)
{
    auto fail = [error](int code) {
        if (error)
            *error = platform::Error::posix(code);
        return QList<ScannedNetwork>();
    };
    if (error)
        *error = {};
    if (fromCache)
        *fromCache = false;
    if (!m_radio || m_name.isEmpty())
        return fail(ENODEV);

    // The index is looked up each round: an interface that went and came back has a new one.
    const RadioReply interfaces = m_radio->dumpInterfaces();
    if (interfaces.error)
        return fail(interfaces.error);
    int ifindex = 0;
    for (const InterfaceRecord &record : parseInterfaces(interfaces.messages))
        if (record.name == m_name)
            ifindex = record.ifindex;
    if (ifindex <= 0)
        return fail(ENODEV);

    const RadioReply trigger = m_radio->triggerScan(ifindex);
    if (trigger.error) {
        if (!fallsBackToCache(trigger.error))
            return fail(trigger.error);
        if (fromCache)
            *fromCache = true;
    }

    const RadioReply scan = m_radio->dumpScan(ifindex);
    if (scan.error)
        return fail(scan.error);
    StreamStatus status;
    const QList<BssRecord> bss = parseScanResults(scan.messages, &status);
    // A reply cut short still gives the access points read before the cut.
    if (status.error)
        return fail(status.error);

    // Noise is extra: a driver without a survey leaves the round without noise figures.
    QList<SurveyRecord> survey;
    if (const RadioReply reply = m_radio->dumpSurvey(ifindex); !reply.error)
        survey = parseSurvey(reply.messages);
    return networksFromScan(bss, survey);
}

} // namespace wifi
