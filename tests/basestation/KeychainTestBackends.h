#pragma once

#include "model/keychain/MemoryKeychainBackend.h"

#include <functional>

#include <QDeadlineTimer>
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

// A keychain in the trouble the desktop's store gets into: a read or a removal that fails
// (locked, the unlock prompt dismissed, no answer), and a read that keeps the caller waiting
// while the program's events go on, as during an unlock prompt. `whileReading` runs inside
// that wait; the read answers once `answerWhen` holds (at once without it, and after ten
// seconds at the latest), after what `whileReading` set going (a deferred delete among it).
class TroubledKeychainBackend : public keychain::MemoryKeychainBackend
{
public:
    static inline const QString kReadReason = QStringLiteral("The unlock prompt was dismissed.");
    static inline const QString kRemoveReason = QStringLiteral("The collection is locked.");

    std::optional<keychain::Status> readFailure;
    std::optional<keychain::Status> removeFailure;
    std::function<void()> whileReading;
    std::function<bool()> answerWhen;
    int reads = 0;

    std::optional<QByteArray> read(
        const QString &service, const QString &account, keychain::Status *status) override
    {
        ++reads;
        if (whileReading) {
            QEventLoop loop;
            QTimer poll;
            const QDeadlineTimer deadline(10000);
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (!answerWhen || answerWhen() || deadline.hasExpired())
                    loop.quit();
            });
            QTimer::singleShot(0, &loop, [&] {
                whileReading();
                poll.start(10);
            });
            loop.exec();
        }
        if (readFailure) {
            *status = *readFailure;
            return std::nullopt;
        }
        return keychain::MemoryKeychainBackend::read(service, account, status);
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
