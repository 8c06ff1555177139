#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <mutex>
#include <unordered_set>

// Qt's hook table (qhooks_p.h): version, size, Qt version, then the callbacks for every QObject
// made and destroyed, on any thread.
extern "C" Q_CORE_EXPORT quintptr qtHookData[];

// The QObjects made while it lives that are still alive: what a repeated action leaves behind.
// One at a time.
class LiveObjects
{
public:
    LiveObjects()
    {
        qtHookData[kAdd] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemove] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[kAdd] = 0;
        qtHookData[kRemove] = 0;
        std::lock_guard guard(lock());
        made().clear();
    }
    LiveObjects(const LiveObjects &) = delete;
    LiveObjects &operator=(const LiveObjects &) = delete;

    int count() const
    {
        std::lock_guard guard(lock());
        return int(made().size());
    }
    // Calls visit for each of them, none of which is freed meanwhile (an object of another
    // thread may be half destroyed: only its class is safe to read).
    template<typename Visit>
    void forEach(Visit visit) const
    {
        std::lock_guard guard(lock());
        for (QObject *object : made())
            visit(object);
    }
    // The class names of those still alive, but those `skip` accepts.
    QStringList classNames(const std::function<bool(QObject *)> &skip = {}) const
    {
        QStringList names;
        forEach([&](QObject *object) {
            if (!skip || !skip(object))
                names << QString::fromLatin1(object->metaObject()->className());
        });
        names.sort();
        return names;
    }

private:
    static constexpr int kAdd = 3;
    static constexpr int kRemove = 4;

    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    static std::unordered_set<QObject *> &made()
    {
        static std::unordered_set<QObject *> objects;
        return objects;
    }
    static void added(QObject *object)
    {
        std::lock_guard guard(lock());
        made().insert(object);
    }
    static void removed(QObject *object)
    {
        std::lock_guard guard(lock());
        made().erase(object);
    }
};
