#pragma once

#include "basestation/SNMPInterface.h"

#include <QList>
#include <QString>
#include <QStringList>

// The request layer with its sends recorded instead of sent: each request keeps the objects
// it asked for, and reply() plays a response in as the manager's event would.
class RecordingSNMPInterface : public SNMPInterface
{
public:
    struct Sent
    {
        int requestId = 0;
        QStringList oids;
        bool bulk = false;
        int nonRepeaters = 0;
        int maxRepetitions = 0;
    };
    QList<Sent> sent;

    // Sends of one key: the OIDs of every request still remembered under it.
    QList<Sent> sentWithKey(const QString &key) const
    {
        QList<Sent> found;
        for (const Sent &s : sent) {
            const SNMPRequest r = requestIDs().value(QString::number(s.requestId));
            if (r.requestKey == key)
                found << s;
        }
        return found;
    }

    // Plays a response: the objects as the manager would hold them, then its event.
    void reply(int requestId, const QList<std::pair<QString, QString>> &objects)
    {
        setObjCount(int(objects.size()));
        for (int i = 0; i < objects.size(); ++i) {
            setObjId(i, objects.at(i).first);
            setObjValue(i, objects.at(i).second);
        }
        onResponse(requestId, 2, QString(), QString(), 0, QString(), 161, 0, 0, QString());
    }

protected:
    void transmitGet() override { record(false, 0, 0); }
    void transmitGetBulk(int nonRepeaters, int maxRepetitions) override
    {
        record(true, nonRepeaters, maxRepetitions);
    }

private:
    void record(bool bulk, int nonRepeaters, int maxRepetitions)
    {
        Sent s { requestId(), {}, bulk, nonRepeaters, maxRepetitions };
        for (int i = 0; i < objCount(); ++i)
            s.oids << objId(i);
        sent << s;
        // The manager uses the current id and counts on.
        setRequestId(requestId() + 1);
    }
};
