#include "basestation/APBSRepresentation.h"

#include <cstddef>
#include <cstdint>

#include <QCoreApplication>
#include <QThreadPool>

// The store's naming is not linked into the fuzzers.
APBSClientNaming APBSClientNaming::system()
{
    return {};
}

namespace {

// Sends nothing and walks nothing: the fuzzer never reaches a network.
class SilentSNMPInterface : public SNMPInterface
{
public:
    SilentSNMPInterface()
    {
        setWalker([](const WalkTarget &, const QString &) { return WalkResult {}; });
    }

protected:
    void transmitGet() override { setRequestId(requestId() + 1); }
    void transmitGetBulk(int, int) override { setRequestId(requestId() + 1); }
};

class Device : public APBSRepresentationDelegate
{
public:
    QString primaryIPForAPBSRepresentation(APBSRepresentation *) override
    {
        return QStringLiteral("192.0.2.1");
    }
    bool apbsRepresentationShouldAnalyseInterfaces(APBSRepresentation *) override { return true; }
};

const char *const kKeys[] = { "raw_Uptime", "raw_SystemFirmware", "raw_InterfaceCount",
    "raw_InterfaceInfo", "raw_ThroughputForInterface", "raw_NumberOfWiFiClientsForAllInfo",
    "raw_AnalyzeWifiOverview", "raw_NumberOfDHCPClientsForAllInfo", "raw_AnalyzeDHCPOverview",
    "raw_NumberOfWiFiClients", "raw_InterfaceCountDebugInfo", "raw_InterfaceDebugInfo",
    "raw_Unknown" };

// Values are read one after another: a length byte, then that many bytes of text.
QString takeText(const uint8_t *&p, const uint8_t *end)
{
    if (p >= end)
        return {};
    const size_t wanted = *p++ % 40;
    const size_t n = std::min<size_t>(wanted, size_t(end - p));
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(n));
    p += n;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    Device device;
    APBSRepresentation apbs(QString(), QString(), QStringLiteral("Station"));
    apbs.setDelegate(&device);
    apbs.setSNMPInterfaceFactory([] { return std::make_unique<SilentSNMPInterface>(); });
    // The polling's DNS-SD checks would query the network: none here.
    apbs.setStateEngineSetUp([](APBSStateEngine *engine) {
        engine->setCheckerFactory([](const QString &, const QString &, const QString &) {
            return std::unique_ptr<BonjourServiceChecker>();
        });
    });
    const uint8_t *p = data;
    const uint8_t *end = data + size;
    apbs.setSyAp(p < end ? 100 + (*p++ % 22) : 114);
    if (!apbs.start())
        __builtin_trap();
    // A run of replies: key, single or multi, count, values.
    while (p + 2 < end) {
        const qsizetype pendingBefore = apbs.snmpInterface()->requestIDs().size();
        const char *key = kKeys[*p++ % std::size(kKeys)];
        const uint8_t shape = *p++;
        // Debug replies are taken only while the debug polling is on.
        apbs.setDebugMode(shape & 0x40);
        if (shape & 0x80) {
            apbs.setRawValue(QString::fromLatin1(key), takeText(p, end));
        } else {
            QList<SNMPReplyItem> items;
            const int count = shape % 40;
            for (int i = 0; i < count && p < end; ++i) {
                const QString text = takeText(p, end);
                items.append(SNMPReplyItem { QStringLiteral("1.3.6.1"), text, text.toLatin1(), 4 });
            }
            apbs.setRawValue(QString::fromLatin1(key), items);
        }
        apbs.determinAPBSCapabilitysBasedOnAvailableInterfaces();
        for (APBSNetworkInterface *i : apbs.interfaces())
            i->calculateSpeedSnapshot();
        apbs.artificialCombinedWiFiInterface()->calculateSpeedSnapshot();
        // Counts from the station drive a bounded number of requests.
        if (apbs.snmpInterface()->requestIDs().size() - pendingBefore
            > APBSRepresentation::kMaxInterfaces + 1)
            __builtin_trap();
        apbs.largestTroughputOfAllInterfaces();
    }
    apbs.stop();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return 0;
}
