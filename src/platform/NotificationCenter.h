#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

struct Notification
{
    QString name;
    const void *sender = nullptr; // non-owning; compared by identity only
    QVariantMap userInfo;
};

// In-process notifications by name. Observers are called on the posting thread, in the order
// they registered. An observer tied to a QObject is removed when that object is destroyed.
// Posting and observing are safe from any thread.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    static NotificationCenter &defaultCenter();

    // Observes `name` (every name when empty) from `sender` (any sender when null). When
    // `context` is given, the observer goes away with it.
    Token addObserver(const QString &name, const void *sender, Handler handler,
        QObject *context = nullptr);
    Token addObserver(const QString &name, Handler handler, QObject *context = nullptr)
    {
        return addObserver(name, nullptr, std::move(handler), context);
    }
    void removeObserver(Token token);
    // Removes every observer registered with this context.
    void removeObserver(QObject *context);

    void post(const QString &name, const void *sender = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

private:
    struct Entry
    {
        Token token;
        QString name;
        const void *sender;
        std::shared_ptr<Handler> handler;
        QObject *context;
        bool hasContext;
        QPointer<QObject> guard;
    };

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

} // namespace platform
