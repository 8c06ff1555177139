// The page that states this machine's external address, as any web server may send it.
#include "ui/scanner/ExternalAddressPage.h"

#include <cstddef>
#include <cstdint>

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString address = ExternalAddressPage::lastValidDottedQuad(page);
    if (address.isEmpty())
        return 0;
    // Anything found is four decimal parts of at most 255.
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        __builtin_trap();
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255 || part.isEmpty() || part.size() > 3)
            __builtin_trap();
    }
    return 0;
}
