#include "platform/store/ContextThread.h"

namespace platform::store {

ContextThread::ContextThread(const QString &name)
    : m_thread(std::make_unique<QThread>())
    , m_anchor(std::make_unique<QObject>())
{
    m_thread->setObjectName(name);
    m_anchor->moveToThread(m_thread.get());
    m_thread->start();
}

ContextThread::~ContextThread()
{
    // quit() is handled after the events already queued, so pending work still runs.
    QMetaObject::invokeMethod(
        m_anchor.get(), [t = m_thread.get()] { t->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    m_anchor.reset();
}

} // namespace platform::store
