#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The NetBIOS name service's node-status query and reply (RFC 1001/1002), as the NetBIOS
// probe sends and reads them. No sockets here, so the parser can be fuzzed alone.
namespace probes::netbios {

constexpr quint16 kPort = 137;
constexpr int kQueryLength = 50;

struct NameRecord
{
    QString name; // up to 15 characters, Latin-1, trailing blanks kept
    quint8 suffix = 0;
    quint16 flags = 0;
    bool group = false;
};

struct NodeStatusReply
{
    bool complete = false;
    int offsetReached = 0; // where parsing stopped
    quint16 transactionId = 0;
    quint16 flags = 0;
    quint16 questionCount = 0;
    quint16 answerCount = 0;
    quint16 authorityCount = 0;
    quint16 additionalCount = 0;
    QString questionName;
    quint16 questionType = 0;
    quint16 questionClass = 0;
    quint32 timeToLive = 0;
    quint16 dataLength = 0;
    quint8 numberOfNames = 0;
    QList<NameRecord> names;
    QByteArray unitIdentifier; // 6 bytes, usually the MAC address
};

// First-level encoding: 16 bytes, each upper-cased and written as two letters 'A' + nibble.
// "*" stands for itself followed by 15 zero bytes; any other name is blank-padded to 15 and
// followed by the suffix byte.
QByteArray encodeName(const QByteArray &name, quint8 suffix = 0);

QByteArray buildNodeStatusQuery(
    quint16 transactionId, const QByteArray &name = QByteArrayLiteral("*"));

// Field by field; a field counts only when at least one byte of the datagram lies beyond it.
NodeStatusReply parseNodeStatusReply(const QByteArray &datagram);

// The first unique name with suffix 0x00: the workstation name.
std::optional<QString> workstationName(const NodeStatusReply &reply);

} // namespace probes::netbios
