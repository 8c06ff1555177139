/*
 * Runs a program with its arguments on a pool thread and hands all of its standard output to the
 * delegate on the main thread once it exits. start() returns at once. The worker works on copies
 * of the path and arguments, and the QPointer drops the report if the wrapper is gone by then.
 */
#include "iptools/ZQNSTaskWrapper.h"

#include "iptools/IpToolsLogging.h"
#include "platform/ChildProcess.h"
#include "platform/Dispatch.h"

#include <QPointer>
#include <QProcess>

ZQNSTaskWrapper::ZQNSTaskWrapper(
    const QString &launchPath, const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_launchPath(launchPath)
    , m_arguments(arguments)
{ }

void ZQNSTaskWrapper::start()
{
    QPointer<ZQNSTaskWrapper> self(this);
    platform::runOnPool([self, path = m_launchPath, arguments = m_arguments] {
        QProcess task;
        task.setProcessChannelMode(QProcess::SeparateChannels);
        // With standard input on the null device, a program that reads it sees end of file at once
        // instead of waiting.
        task.setStandardInputFile(QProcess::nullDevice());
        platform::keepOnlyStandardDescriptors(task);
        task.start(path, arguments, QIODevice::ReadOnly);
        QByteArray output;
        if (task.waitForStarted(-1)) {
            task.waitForFinished(-1);
            output = task.readAllStandardOutput();
        } else {
            qCWarning(lcIpTools, "Could not start %s: %s", qPrintable(path),
                qPrintable(task.errorString()));
        }
        // The main-thread call runs while this thread waits, so capturing output by reference
        // stays valid.
        platform::runOnMainAndWait([&] {
            if (self && self->m_delegate)
                self->m_delegate->taskDidFinishWithOutput(self, output);
        });
    });
}
