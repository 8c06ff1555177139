#pragma once

#include "model/keychain/MemoryKeychainBackend.h"

// A keychain that keeps nothing new: every write is refused, as a locked or denied store
// refuses it. What was there before can still be read.
class RefusingKeychainBackend : public keychain::MemoryKeychainBackend
{
public:
    static inline const QString kReason = QStringLiteral("The collection is locked.");

    bool write(
        const QString &, const QString &, const QByteArray &, keychain::Status *status) override
    {
        *status = { 2, kReason };
        return false;
    }
};
