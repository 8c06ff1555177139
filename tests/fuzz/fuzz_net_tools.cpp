// Address and hardware-address texts typed by the user or read from the network.
#include "model/net/ZQIPStringTools.h"
#include "model/net/ZQNetTools.h"

#include <cstddef>
#include <cstdint>

#include <QLoggingCategory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The lambda runs once per process and turns off the tarvik logging categories, so rejected
    // inputs do not flood the output.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("tarvik.*=false"));
        return true;
    }();
    (void)quiet;

    // Two texts separated by the first newline: an address and a mask (or a second address).
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Without a newline the whole input is the first text and the second is a null QString.
    const qsizetype cut = input.indexOf('\n');
    const QString first = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString second = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));

    // When a subnet comes back, its network and broadcast addresses must both parse as IPv4, with
    // network not above broadcast.
    if (const auto subnet = ZQNetTools::networkInformationForIP(first, second)) {
        const auto network = ZQNetTools::parseIPv4(subnet->networkAddress);
        const auto broadcast = ZQNetTools::parseIPv4(subnet->broadcastAddress);
        if (!network || !broadcast || *network > *broadcast)
            __builtin_trap();
        ZQNetTools::getNextIPInSubnet(
            subnet->startIP, subnet->networkAddress, subnet->broadcastAddress);
    }
    // Any text that parses as IPv4 must format and parse back to the same value.
    if (const auto value = ZQNetTools::parseIPv4(first)) {
        if (ZQNetTools::parseIPv4(ZQNetTools::ipv4ToString(*value)) != value)
            __builtin_trap();
    }
    // The results of these calls are ignored; only crashes count.
    ZQNetTools::checkIPAddressValidity(first);
    ZQNetTools::checkMACAddressValidity(first);
    ZQNetTools::convertMACAddressToTwoBytePerComponentState(first);
    ZQNetTools::getNextIPInSubnet(first, second, second);
    ZQNetTools::ipIsInScanRange(first, second, second);
    ZQNetTools::primaryInterfaceFromRouteTable(input);
    ZQNetTools::defaultGatewayInSubnet(input,
        { { QStringLiteral("eth0"), QStringLiteral("10.0.0.2"), QStringLiteral("255.0.0.0"), true,
            false } },
        QStringLiteral("10.0.0.0"), QStringLiteral("10.255.255.255"));
    ZQIPStringTools::compareIPAddress(first, second);
    ZQIPStringTools::addressTypeOfIP(first);
    return 0;
}
