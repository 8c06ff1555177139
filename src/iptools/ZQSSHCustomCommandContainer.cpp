/*
 * Reads and writes the custom-command list as a string list in the user defaults, one string per
 * command, and falls back to two built-in example commands when nothing usable is stored.
 */
#include "iptools/ZQSSHCustomCommandContainer.h"

#include "platform/UserDefaults.h"

#include <QStringList>

QList<ZQSSHCustomCommandContainer> ZQSSHCustomCommandContainer::storedCommands()
{
    const QVariant stored = platform::UserDefaults::standard().value(DefaultsKey);
    QList<ZQSSHCustomCommandContainer> out;
    // Whatever converts to a string list is returned as it is, so the examples appear only while
    // no readable value is stored.
    if (stored.isValid() && stored.canConvert<QStringList>()) {
        for (const QString &command : stored.toStringList())
            out << ZQSSHCustomCommandContainer(command);
        return out;
    }
    out << ZQSSHCustomCommandContainer(
        QStringLiteral("say 'The quick brown fox jumps over the lazy dog'"));
    out << ZQSSHCustomCommandContainer(
        QStringLiteral("osascript -e 'tell app \"Finder\" to display dialog \"Hello World\"'"));
    return out;
}

void ZQSSHCustomCommandContainer::storeCommands(const QList<ZQSSHCustomCommandContainer> &commands)
{
    QStringList list;
    for (const ZQSSHCustomCommandContainer &c : commands)
        list << c.commandString();
    platform::UserDefaults::standard().setValue(DefaultsKey, list);
}
