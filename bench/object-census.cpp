// A census of the program's live QObjects, loaded into it with LD_PRELOAD by
// bench/long-run.sh. Every TARVIK_CENSUS_INTERVAL seconds (default 30) the main thread writes
// one census to TARVIK_CENSUS_DIR/census-<n>.txt: the time, the number of live objects, the
// timers the main thread's objects hold, and the count of each class, largest first. A class
// whose count keeps climbing over a long run is what holds the growth.
#include "LiveObjects.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Made before main(), with the program's first objects still to come.
const LiveObjects live;

// On the main thread. Objects of other threads are counted by class only: their timers
// belong to their own dispatchers.
void writeCensus(const QString &folder, int number)
{
    QHash<QByteArray, int> perClass;
    int total = 0;
    int timers = 0;
    QThread *main = QThread::currentThread();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(main);
    live.forEach([&](QObject *object) {
        ++total;
        ++perClass[QByteArray(object->metaObject()->className())];
        if (dispatcher && object->thread() == main)
            timers += int(dispatcher->registeredTimers(object).size());
    });
    QList<std::pair<QByteArray, int>> rows;
    for (auto it = perClass.cbegin(); it != perClass.cend(); ++it)
        rows.append({ it.key(), it.value() });
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QFile file(QStringLiteral("%1/census-%2.txt").arg(folder).arg(number, 3, 10, QChar('0')));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    out << "time " << QDateTime::currentSecsSinceEpoch() << "\nobjects " << total
        << "\nmain-thread-timers " << timers << "\n";
    for (const auto &[name, count] : rows)
        out << count << ' ' << name << '\n';
}

// The first census 5 s after the start, then one every interval; each is taken on the main
// thread, between its events.
const bool started = [] {
    const QString folder = qEnvironmentVariable("TARVIK_CENSUS_DIR");
    if (folder.isEmpty())
        return false;
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("TARVIK_CENSUS_INTERVAL", &given);
    const int interval = given && seconds > 0 ? seconds : 30;
    std::thread([folder, interval] {
        for (int number = 0;; ++number) {
            std::this_thread::sleep_for(std::chrono::seconds(number == 0 ? 5 : interval));
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [folder, number] { writeCensus(folder, number); },
                    Qt::QueuedConnection);
        }
    }).detach();
    return true;
}();

} // namespace
