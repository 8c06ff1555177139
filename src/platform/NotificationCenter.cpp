#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(
    const QString &name, const void *sender, Handler handler, QObject *context)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_next++;
    m_entries.push_back({token, name, sender, std::make_shared<Handler>(std::move(handler)),
        context, context != nullptr, QPointer<QObject>(context)});
    if (context) {
        QObject::connect(context, &QObject::destroyed, [this, token] { removeObserver(token); });
    }
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [token](const Entry &e) { return e.token == token; });
}

void NotificationCenter::removeObserver(QObject *context)
{
    if (!context)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [context](const Entry &e) { return e.context == context; });
}

void NotificationCenter::post(const QString &name, const void *sender, const QVariantMap &userInfo)
{
    post(Notification{name, sender, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    // Collect under the lock, call outside it: a handler may observe, remove or post.
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const Entry &e : m_entries) {
            if (!e.name.isEmpty() && e.name != notification.name)
                continue;
            if (e.sender && e.sender != notification.sender)
                continue;
            if (e.hasContext && !e.guard)
                continue;
            targets.emplace_back(e.token, e.handler);
        }
    }
    for (auto &[token, handler] : targets) {
        bool stillThere;
        {
            // An earlier handler may have removed this observer.
            std::lock_guard lock(m_mutex);
            stillThere = std::any_of(m_entries.begin(), m_entries.end(),
                [t = token](const Entry &e) { return e.token == t; });
        }
        if (stillThere)
            (*handler)(notification);
    }
}

} // namespace platform
