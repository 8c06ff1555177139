#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class ZQNSTaskWrapper;

class ZQNSTaskWrapperDelegate
{
public:
    virtual ~ZQNSTaskWrapperDelegate() = default;
    // The program ended; `output` is all it wrote to its standard output. On the main thread.
    virtual void taskDidFinishWithOutput(ZQNSTaskWrapper *wrapper, const QByteArray &output) = 0;
};

// Runs an outside program off the main thread, with an argument list (never through a
// shell), and hands its standard output to the delegate on the main thread once it ends.
// Dropping the wrapper or its delegate while the program runs drops the report.
class ZQNSTaskWrapper : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQNSTaskWrapper)

public:
    ZQNSTaskWrapper(
        const QString &launchPath, const QStringList &arguments, QObject *parent = nullptr);

    QString launchPath() const { return m_launchPath; }
    QStringList arguments() const { return m_arguments; }
    ZQNSTaskWrapperDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQNSTaskWrapperDelegate *delegate) { m_delegate = delegate; }

    void start();

private:
    QString m_launchPath;
    QStringList m_arguments;
    ZQNSTaskWrapperDelegate *m_delegate = nullptr;
};
