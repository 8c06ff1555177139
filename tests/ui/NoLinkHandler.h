#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace uitest {

// A desktop where nothing opens links: first on PATH, an xdg-mime that knows no handler for
// any scheme and an xdg-open that finds none (its exit 3, as the real one ends then), each
// noting its arguments. The machine's own tools, if any, are not reached; PATH comes back
// when it goes.
class NoLinkHandler
{
public:
    NoLinkHandler()
        : m_oldPath(qgetenv("PATH"))
    {
        write(QStringLiteral("xdg-mime"), "exit 0\n");
        write(QStringLiteral("xdg-open"), "exit 3\n");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~NoLinkHandler() { qputenv("PATH", m_oldPath); }
    NoLinkHandler(const NoLinkHandler &) = delete;
    NoLinkHandler &operator=(const NoLinkHandler &) = delete;

    // Every call of the stand-ins so far, one line each: "<tool> <arguments>".
    QByteArray calls() const
    {
        QFile log(m_dir.filePath(QStringLiteral("calls")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    void write(const QString &name, const QByteArray &ending)
    {
        QFile tool(m_dir.filePath(name));
        if (!tool.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in %s", qPrintable(name));
        tool.write("#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >> \""
            + QFile::encodeName(m_dir.filePath(QStringLiteral("calls"))) + "\"\n" + ending);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace uitest
