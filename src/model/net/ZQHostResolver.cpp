/*
 * Wraps getaddrinfo and getnameinfo for forward and reverse look-ups and turns each address into
 * its numeric text. The single-result functions take the first entry of the list functions. A
 * failed reverse look-up is logged with the resolver's code, plus errno when that code points to a
 * system error.
 */
#include "model/net/ZQHostResolver.h"

#include "platform/Logging.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

namespace {

// EAI_SYSTEM means the cause is in errno, so errno is logged for it; every other code has a text
// of its own from the resolver.
void logReverseFailure(int code, int savedErrno)
{
    qCInfo(lcModel, "host resolution returned (%d)", code);
    if (code == EAI_SYSTEM)
        qCInfo(lcModel, "posix errno: %d", savedErrno);
    else
        qCInfo(lcModel, "netdb error domain: %s", gai_strerror(code));
}

} // namespace

QStringList ZQHostResolver::addressesForHostname(const QString &hostname)
{
    QStringList result;
    const QByteArray name = hostname.toUtf8();
    // An embedded NUL would end the C string early and look up a shorter name, so such text is
    // refused, as is empty text.
    if (name.isEmpty() || name.contains('\0'))
        return result;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // One socket type, so each address is listed once.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *answers = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &answers) != 0)
        return result;
    for (addrinfo *it = answers; it; it = it->ai_next) {
        char text[NI_MAXHOST];
        // NI_NUMERICHOST asks only for the numeric text, so no reverse look-up runs for each
        // address. An entry whose conversion fails is skipped.
        if (getnameinfo(it->ai_addr, it->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST)
            == 0)
            result.append(QString::fromLatin1(text));
    }
    freeaddrinfo(answers);
    return result;
}

QString ZQHostResolver::addressForHostname(const QString &hostname)
{
    const QStringList addresses = addressesForHostname(hostname);
    return addresses.isEmpty() ? QString() : addresses.first();
}

QStringList ZQHostResolver::hostnamesForAddress(const QString &address)
{
    const QByteArray text = address.toLatin1();
    if (text.isEmpty() || text.contains('\0'))
        return {};
    addrinfo hints {};
    // AI_NUMERICHOST only parses the text as a numeric address, so a host name fails here instead
    // of being resolved.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *parsed = nullptr;
    if (getaddrinfo(text.constData(), nullptr, &hints, &parsed) != 0 || !parsed)
        return {};
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes the call fail when the address has no name, instead of returning the
    // numeric text as if it were a name.
    const int code = getnameinfo(
        parsed->ai_addr, parsed->ai_addrlen, name, sizeof(name), nullptr, 0, NI_NAMEREQD);
    // errno is read before freeaddrinfo, so the value that gets logged is the one from
    // getnameinfo.
    const int savedErrno = errno;
    freeaddrinfo(parsed);
    if (code != 0) {
        logReverseFailure(code, savedErrno);
        return {};
    }
    return { QString::fromUtf8(name) };
}

QString ZQHostResolver::hostnameForAddress(const QString &address)
{
    const QStringList names = hostnamesForAddress(address);
    return names.isEmpty() ? QString() : names.first();
}
