#pragma once

#include "model/keychain/MemoryKeychainBackend.h"

#include <QEventLoop>
#include <QTimer>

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

// A keychain that takes its time to answer a read, the way the desktop's store does while it
// asks the user to unlock: the program's events go on meanwhile (a nested loop runs whatever
// was posted before the read).
class LateKeychainBackend : public keychain::MemoryKeychainBackend
{
public:
    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        return keychain::MemoryKeychainBackend::read(service, account, status);
    }
};
