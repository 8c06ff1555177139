/*
 * Compares IPv4 texts by numeric value through ZQNetTools::parseIPv4. Tells the family of a
 * numeric address text by letting getaddrinfo parse it with AI_NUMERICHOST, then maps the system's
 * family to the class's own codes.
 */
#include "model/net/ZQIPStringTools.h"

#include "model/net/ZQNetTools.h"

#include <netdb.h>
#include <sys/socket.h>

int ZQIPStringTools::compareIPAddress(const QString &first, const QString &second)
{
    const auto a = ZQNetTools::parseIPv4(first);
    const auto b = ZQNetTools::parseIPv4(second);
    if (!a || !b)
        return 0;
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

int ZQIPStringTools::addressTypeOfIP(const QString &address)
{
    const QByteArray text = address.toUtf8();
    if (text.isEmpty() || text.contains('\0'))
        return kFamilyNone;
    addrinfo hints {};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    addrinfo *answers = nullptr;
    if (getaddrinfo(text.constData(), nullptr, &hints, &answers) != 0 || !answers)
        return kFamilyNone;
    const int family = answers->ai_family;
    freeaddrinfo(answers);
    if (family == AF_INET)
        return kFamilyIPv4;
    if (family == AF_INET6)
        return kFamilyIPv6;
    return kFamilyNone;
}
