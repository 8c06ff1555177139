#pragma once

#include "model/keychain/MemoryKeychainBackend.h"

#include <atomic>
#include <functional>

#include <QCoreApplication>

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

// The same refusal from a keychain that keeps what it holds across runs (a Secret Service
// whose collection is locked or denies the program).
class RefusingLastingKeychainBackend : public RefusingKeychainBackend
{
public:
    bool isPersistent() const override { return true; }
};

// A keychain in the trouble the desktop's store gets into: a read or a removal that fails
// (locked, the unlock prompt dismissed, no answer), and a read that keeps the caller waiting,
// as during an unlock prompt. What the user does meanwhile (`whileReading`, `whileWriting`)
// reaches the program as it would: queued behind the caller's wait.
class TroubledKeychainBackend : public keychain::MemoryKeychainBackend
{
public:
    static inline const QString kReadReason = QStringLiteral("The unlock prompt was dismissed.");
    static inline const QString kRemoveReason = QStringLiteral("The collection is locked.");

    std::optional<keychain::Status> readFailure;
    std::optional<keychain::Status> removeFailure;
    std::function<void()> whileReading;
    std::function<void()> whileWriting;
    std::atomic<int> reads = 0;

    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        if (whileReading)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), whileReading, Qt::QueuedConnection);
        ++reads;
        if (readFailure) {
            *status = *readFailure;
            return std::nullopt;
        }
        return keychain::MemoryKeychainBackend::read(service, account, status);
    }

    bool write(const QString &service, const QString &account, const QByteArray &data,
        keychain::Status *status) override
    {
        if (whileWriting)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), whileWriting, Qt::QueuedConnection);
        return keychain::MemoryKeychainBackend::write(service, account, data, status);
    }

    bool remove(const QString &service, const QString &account, keychain::Status *status) override
    {
        if (removeFailure) {
            *status = *removeFailure;
            return false;
        }
        return keychain::MemoryKeychainBackend::remove(service, account, status);
    }
};
