#include "basestation/APBSDeviceUtilities.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/ZedAdedIzuvuDevice.h"
#include "basestation/ZedAdedIzuvuTXTRecord.h"
#include "model/keychain/ZQKeychain.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include <QCoreApplication>

// The store's naming is not linked into the fuzzers: every station has a saved name, so the
// saved-name path runs on whatever identifier the record brings.
APBSClientNaming APBSClientNaming::system()
{
    APBSClientNaming naming;
    naming.savedNameAndIcon = [](const QString &) {
        return std::optional<Saved>(Saved { QStringLiteral("Saved"), QString() });
    };
    return naming;
}

// Nor is the keychain: the TXT record never reaches the community.
QString ZQKeychain::passwordForService(const QString &, const QString &, ZQKeychainError *)
{
    __builtin_trap();
}
bool ZQKeychain::setPassword(const QString &, const QString &, const QString &, ZQKeychainError *)
{
    __builtin_trap();
}
bool ZQKeychain::remembersPasswords()
{
    __builtin_trap();
}
bool ZQKeychain::deletePasswordForService(
    const QString &, const QString &, ZQKeychainError *, Prompt)
{
    __builtin_trap();
}

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// Any TXT data decodes without harm, and what the device takes agrees with the fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ZedAdedIzuvuTXTRecord record = ZedAdedIzuvuTXTRecord::decode(input);
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it) {
        check(!it.key().contains(QLatin1Char(',')) && !it.key().contains(QLatin1Char('=')));
        check(!it.value().contains(QLatin1Char(',')) && !it.value().contains(QLatin1Char('=')));
    }
    check(record.syAp.has_value() == record.fields.contains(QStringLiteral("syAP")));
    check(record.uniqueIdentifier == record.fields.value(QStringLiteral("waMA")));
    check(record.hasErrors
        == ZedAdedIzuvuTXTRecord::interpreteSyFl(record.fields.value(QStringLiteral("syFl"))));
    if (record.radio5Ghz)
        check(!record.radio5Ghz->channel.isEmpty());

    // Into a device, as the mode's discovery hands it over.
    ZedAdedIzuvuDevice device(nullptr);
    device.interpretTXTData(input);
    const qint64 code = record.syAp.value_or(-1);
    check(device.syAp() == code);
    const int modelCode
        = code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()
        ? -1
        : int(code);
    // No model code: no model description either.
    check(device.type()
        == (record.syAp ? APBSDeviceUtilities::commonDescriptionForSyAP(modelCode) : QString()));
    check(device.uniqueIdentifier() == record.uniqueIdentifier);
    check(device.hasErrors() == record.hasErrors);
    check(device.deviceRepresentation()->txtData() == record.fields);
    check(device.channel5Ghz() == (record.radio5Ghz ? record.radio5Ghz->channel : QString()));
    check(device.channel2_4Ghz() == (record.radio2_4Ghz ? record.radio2_4Ghz->channel : QString()));
    // A saved name is found only under an identifier.
    check((device.name() == QLatin1String("Saved")) == !record.uniqueIdentifier.isEmpty());
    // Without an address nothing can be monitored, whatever the record says.
    check(!device.canBeMonitored());
    // The same record again changes nothing.
    const QVariantMap shown = device.zedAdedIzuvuDeviceDictionary();
    device.interpretTXTData(input);
    check(device.zedAdedIzuvuDeviceDictionary() == shown);
    return 0;
}
