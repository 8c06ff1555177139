#pragma once

#include <QList>
#include <QString>

// One stored custom SSH command, and the list of them kept in the settings under
// "pSSHCustomCommands" (a list of strings).
class ZQSSHCustomCommandContainer
{
public:
    static inline const QString DefaultsKey = QStringLiteral("pSSHCustomCommands");

    ZQSSHCustomCommandContainer() = default;
    explicit ZQSSHCustomCommandContainer(QString command)
        : m_commandString(std::move(command))
    { }

    QString commandString() const { return m_commandString; }
    void setCommandString(const QString &command) { m_commandString = command; }
    bool operator==(const ZQSSHCustomCommandContainer &) const = default;

    // The stored list; the two first-run examples when nothing (readable) is stored.
    static QList<ZQSSHCustomCommandContainer> storedCommands();
    static void storeCommands(const QList<ZQSSHCustomCommandContainer> &commands);

private:
    QString m_commandString;
};
