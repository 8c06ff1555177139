/*
 * A manager whose event hooks record instead of acting. Each overridden Fire hook appends an Event
 * to the list of its kind, filling only the fields that kind carries. A test calls pump to run one
 * socket pass, then inspects the lists. FireInformRequest also answers the respond flag from
 * informRespond.
 */
#pragma once

#include "snmp/SNMPMgr.h"

#include <QList>
#include <QString>

// A manager that keeps every event it raises, for the tests to look at.
class RecordingManager : public snmp::SNMPMgr
{
public:
    struct Event
    {
        int code = 0;
        QString text;
        QString address;
        int port = 0;
        quint32 requestId = 0;
        QString oid; // trap OID
        quint32 timeStamp = 0;
    };
    // oid and timeStamp stay at their defaults here; only FireTrap sets them afterwards.
    static Event event(
        int code, const char *text, const char *address = "", int port = 0, quint32 requestId = 0)
    {
        Event e;
        e.code = code;
        e.text = QString::fromUtf8(text);
        e.address = QString::fromUtf8(address);
        e.port = port;
        e.requestId = requestId;
        return e;
    }

    QList<Event> badPackets;
    QList<Event> errors;
    QList<Event> responses;
    QList<Event> traps;
    QList<Event> informs;
    // What onInformRequest leaves in its respond flag.
    int informRespond = 1;

    // One socket pass of SelectWaitMillis; true so it can sit inside QTRY_VERIFY.
    bool pump()
    {
        DoEvents();
        return true;
    }
    int configure(const char *name, const char *value)
    {
        snmp::InlineBuffer answer;
        // The configuration's answer text is thrown away; only the return code comes back.
        return HandleConfig(name, value, answer);
    }
    QString objValue(int i)
    {
        // The length is passed so embedded zero bytes survive the conversion.
        return QString::fromUtf8(GetObjValue(i)->Text(), int(GetObjValue(i)->Length()));
    }

protected:
    void FireBadPacket(const std::uint8_t *, int, const char *address, int port, int code,
        const char *text, int &) override
    {
        // The datagram bytes and the trailing reference argument are not kept.
        badPackets.append(event(code, text, address, port));
    }
    void FireError(int code, const char *text) override { errors.append(event(code, text)); }
    void FireResponse(std::uint32_t requestId, int, const char *, const char *, int,
        const char *address, int port, int, int errorStatus, const char *description) override
    {
        // For responses, code holds the error status and text the description.
        responses.append(event(errorStatus, description, address, port, requestId));
    }
    void FireTrap(std::uint32_t requestId, int, const char *, const char *, int,
        const char *trapOid, std::uint32_t timeStamp, const char *address, int port,
        const char *) override
    {
        Event e = event(0, "", address, port, requestId);
        e.oid = QString::fromUtf8(trapOid);
        e.timeStamp = timeStamp;
        traps.append(e);
    }
    void FireInformRequest(std::uint32_t requestId, int, const char *, const char *, int,
        const char *address, int port, int, int, const char *, int &respond) override
    {
        informs.append(event(0, "", address, port, requestId));
        // Tests set informRespond before pumping to choose what the manager does with the inform.
        respond = informRespond;
    }
};
