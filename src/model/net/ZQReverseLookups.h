#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;
struct ares_channeldata;
struct hostent;

// Reverse look-ups (address to names) that run side by side on the main event loop with no
// thread of their own: the hosts table first, then the name servers of resolv.conf with its
// time-outs. One object is one batch with one owner. cancelAll(), or the end of the object,
// abandons whatever is still unanswered at once: a name server that never answers holds up
// neither the owner's end, nor the program's, nor the next batch. Main thread only.
class ZQReverseLookups : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQReverseLookups)

public:
    using Answer = std::function<void(const QStringList &names)>;

    explicit ZQReverseLookups(QObject *parent = nullptr);
    ~ZQReverseLookups() override;

    // The names of a numeric IPv4 or IPv6 address, its canonical name first; empty when it has
    // none, when the look-up failed, or for a text that is not a numeric address (which is
    // never sent anywhere). The answer comes from the event loop, never from inside this call,
    // and never after cancelAll() or the end of this object.
    void lookUpHostnamesForAddress(const QString &address, Answer answer);
    // Abandons every unanswered look-up: its answer never comes.
    void cancelAll();
    // Look-ups asked for and neither answered nor abandoned.
    int pending() const { return int(m_answers.size()); }

private:
    struct Notifiers
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static void socketStateChanged(void *data, int fd, int readable, int writable);
    static void answered(void *arg, int status, int timeouts, hostent *host);
    void watchSocket(int fd, bool readable, bool writable);
    void process(int readFd, int writeFd);
    void scheduleTimeout();
    // Hands the names to the look-up's owner from the event loop, unless it is abandoned first.
    void answerLater(quint64 id, const QStringList &names);

    ares_channeldata *m_channel = nullptr;
    std::map<int, Notifiers> m_notifiers; // <socket, its notifiers>
    std::map<quint64, Answer> m_answers; // <look-up, its owner's answer>
    quint64 m_nextId = 1;
    QTimer m_timeout; // the resolver's next time-out or retry
};
