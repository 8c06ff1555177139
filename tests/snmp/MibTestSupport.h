/*
 * Drives the MIB browser component through its C-style entry points. Browser creates the component
 * with its own static callback and itself as user pointer. Each event the component raises is thus
 * turned into an Event, appended to events, then passed to the optional handler. call, config,
 * text and number wrap the method and property calls. take and of read the log. The free functions
 * gather module names from the Debian MIB folder and the fixture folder and link them side by side
 * into a temporary folder.
 */
#pragma once

#include "snmp/MibBrowserEventSink.h"
#include "snmp/MibBrowserInterface.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The MIB browser through its numbered entry points, with every event it raises recorded as
// texts (integers in decimal), and a folder that holds the test modules by module name.
namespace mibtest {

struct Event
{
    int id;
    QStringList args;
};

class Browser
{
public:
    Browser()
        : m_component(snmp::MibBrowser_Create(&Browser::callback, this))
    { }
    ~Browser() { snmp::MibBrowser_Destroy(m_component); }
    Browser(const Browser &) = delete;
    Browser &operator=(const Browser &) = delete;

    snmp::MibBrowserEventSink *component() const { return m_component; }

    int call(int method, const QByteArray &argument = QByteArray())
    {
        // Arguments go as a two-slot array: slot 0 the text with its length, slot 1 zero.
        std::int64_t args[2] = { snmp::TextArgument(argument.constData()), 0 };
        int lengths[2] = { int(argument.size()), 0 };
        return snmp::MibBrowser_Do(m_component, method, 2, args, lengths);
    }
    int config(const QByteArray &setting, QString *answer = nullptr)
    {
        std::int64_t args[2] = { snmp::TextArgument(setting.constData()), 0 };
        // The second slot is left 0 and read back as text after the call: that is where the answer
        // comes from.
        int lengths[2] = {};
        const int code = snmp::MibBrowser_Do(m_component, snmp::mib::kConfig, 2, args, lengths);
        if (answer)
            *answer = QString::fromLatin1(snmp::ArgumentText(args[1]));
        return code;
    }
    QString configValue(const QByteArray &name)
    {
        QString answer;
        config(name, &answer);
        return answer;
    }
    int load(const QByteArray &pathOrText) { return call(snmp::mib::kLoadMib, pathOrText); }
    int select(const QByteArray &text) { return call(snmp::mib::kSelectNode, text); }
    QString text(int property)
    {
        return QString::fromLatin1(
            snmp::ArgumentText(snmp::MibBrowser_Get(m_component, property, 0, nullptr)));
    }
    // The raw 64-bit result of the property, with no text conversion.
    qint64 number(int property) { return snmp::MibBrowser_Get(m_component, property, 0, nullptr); }
    QString lastError() const
    {
        return QString::fromLatin1(snmp::MibBrowser_GetLastError(m_component));
    }
    int lastErrorCode() const { return snmp::MibBrowser_GetLastErrorCode(m_component); }

    QList<Event> take()
    {
        // Swapping empties the log, so the next take sees only newer events; of leaves the log as
        // it is.
        QList<Event> taken;
        taken.swap(events);
        return taken;
    }
    QList<Event> of(int id) const
    {
        QList<Event> found;
        for (const Event &e : events)
            if (e.id == id)
                found << e;
        return found;
    }

    QList<Event> events;
    // Runs inside the event, after it was recorded (to call the component back).
    std::function<void(const Event &)> handler;

private:
    // The per-argument lengths are ignored and the callback always returns 0.
    static int callback(void *user, int id, int count, std::int64_t *args, int *)
    {
        auto *self = static_cast<Browser *>(user);
        // Integer arguments by position for each event; the rest are texts.
        auto isInteger = [id](int i) {
            switch (id) {
            case snmp::mib::kError:
                return i == 0;
            case snmp::mib::kMibNode:
                return i == 2 || i == 4 || i == 6;
            case snmp::mib::kTrap:
                return i == 1 || i == 5;
            default:
                return false;
            }
        };
        Event e { id, {} };
        for (int i = 0; i < count; ++i)
            e.args << (isInteger(i) ? QString::number(args[i])
                                    : QString::fromLatin1(snmp::ArgumentText(args[i])));
        // The event is recorded before the handler runs, so the handler finds it in events, and
        // events the handler causes come after it.
        self->events << e;
        if (self->handler)
            self->handler(e);
        return 0;
    }

    snmp::MibBrowserEventSink *m_component;
};

// The modules Debian ships in /usr/share/snmp/mibs as NAME.txt and our own fixtures of the
// standard modules they import, all linked by module name into one folder.
inline QStringList debianModules()
{
    QStringList names;
    for (const QString &file :
        QDir(QStringLiteral("/usr/share/snmp/mibs")).entryList({ QStringLiteral("*.txt") }))
        names << file.chopped(4);
    return names;
}

inline QStringList fixtureModules()
{
    return QDir(QStringLiteral(TARVIK_MIB_FIXTURES)).entryList(QDir::Files);
}

// Stops at the first link that fails and returns false; links made before it stay. QFile::link
// fails when the name already exists, so a fixture with a Debian module's name ends the linking.
inline bool linkModules(const QTemporaryDir &dir)
{
    for (const QString &name : debianModules())
        if (!QFile::link(QStringLiteral("/usr/share/snmp/mibs/") + name + QStringLiteral(".txt"),
                dir.filePath(name)))
            return false;
    for (const QString &name : fixtureModules())
        if (!QFile::link(QStringLiteral(TARVIK_MIB_FIXTURES "/") + name, dir.filePath(name)))
            return false;
    return true;
}

} // namespace mibtest
