#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace uitest {

// A desktop's link tools, first on PATH: an xdg-mime that knows no handler for any scheme (as
// on desktops whose file manager opens smb:, sftp: and the like without one) and an xdg-open
// that runs `openerScript` (shell lines, run by `interpreter`), each noting its arguments
// first. The machine's own tools, if any, are not reached; PATH comes back when it goes.
class DesktopLinkTools
{
public:
    explicit DesktopLinkTools(
        const QByteArray &openerScript, const QByteArray &interpreter = "/bin/sh")
        : m_oldPath(qgetenv("PATH"))
    {
        write(QStringLiteral("xdg-mime"), "/bin/sh", "exit 0\n");
        write(QStringLiteral("xdg-open"), interpreter, openerScript);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~DesktopLinkTools() { qputenv("PATH", m_oldPath); }
    DesktopLinkTools(const DesktopLinkTools &) = delete;
    DesktopLinkTools &operator=(const DesktopLinkTools &) = delete;

    // Every call of the stand-ins so far, one line each: "<tool> <arguments>".
    QByteArray calls() const
    {
        QFile log(filePath(QStringLiteral("calls")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // A file in the stand-ins' folder (scripts may wait on one).
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    void write(const QString &name, const QByteArray &interpreter, const QByteArray &script)
    {
        QFile tool(m_dir.filePath(name));
        if (!tool.open(QIODevice::WriteOnly))
            qFatal("cannot write the stand-in %s", qPrintable(name));
        tool.write("#!" + interpreter + "\necho \"" + name.toUtf8() + " $*\" >> \""
            + QFile::encodeName(filePath(QStringLiteral("calls"))) + "\"\n" + script);
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// A desktop where nothing opens links: its xdg-open finds no application (exit 3, as the real
// one ends then).
class NoLinkHandler : public DesktopLinkTools
{
public:
    NoLinkHandler()
        : DesktopLinkTools("exit 3\n")
    { }
};

} // namespace uitest
