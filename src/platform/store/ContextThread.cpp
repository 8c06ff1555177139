#include "platform/store/ContextThread.h"

#include <QSemaphore>

namespace platform::store {

ContextThread::ContextThread(const QString &name)
    : m_thread(std::make_unique<QThread>())
    , m_anchor(std::make_unique<QObject>())
{
    m_thread->setObjectName(name);
    m_anchor->moveToThread(m_thread.get());
    // Back only once the thread runs, its event dispatcher made: a context made and dropped at
    // once (one whose work all ran on its caller through performAndWait) otherwise posted its
    // quit to a thread still starting, which once ended in a crash inside the dispatcher's
    // wake-up.
    QSemaphore running;
    const QMetaObject::Connection started = QObject::connect(
        m_thread.get(), &QThread::started, [&running] { running.release(); });
    m_thread->start();
    // A thread that could not be made (no resources left) never says it started.
    while (!running.tryAcquire(1, 100) && m_thread->isRunning()) { }
    QObject::disconnect(started);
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
