#pragma once

#include <memory>

#include <QObject>
#include <QThread>

namespace platform::store {

// The worker thread of a private context: a QThread running its own event loop, with an
// anchor object on it that queued work is sent to.
class ContextThread
{
    Q_DISABLE_COPY(ContextThread)

public:
    explicit ContextThread(const QString &name);
    ~ContextThread(); // stops the loop after the queued work and joins

    QThread *thread() const { return m_thread.get(); }
    QObject *anchor() const { return m_anchor.get(); }

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_anchor;
};

} // namespace platform::store
