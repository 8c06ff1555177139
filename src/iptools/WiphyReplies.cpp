#include "iptools/WiphyReplies.h"

#include <cstring>
#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <optional>

namespace iptools {

namespace {

// One attribute of a netlink message: its type (without the nesting flags) and payload.
struct Attribute
{
    int type = 0;
    QByteArray payload;
};

// The attributes laid out one after another in `bytes`; stops at the first that does not fit.
QList<Attribute> attributes(const QByteArray &bytes)
{
    QList<Attribute> out;
    qsizetype offset = 0;
    while (offset + qsizetype(NLA_HDRLEN) <= bytes.size()) {
        nlattr header;
        std::memcpy(&header, bytes.constData() + offset, sizeof header);
        if (header.nla_len < NLA_HDRLEN || offset + header.nla_len > bytes.size())
            break;
        out.append({ header.nla_type & NLA_TYPE_MASK,
            bytes.mid(offset + NLA_HDRLEN, header.nla_len - NLA_HDRLEN) });
        offset += NLA_ALIGN(header.nla_len);
    }
    return out;
}

// The attributes of one generic-netlink reply of nl80211, or nothing for another message.
std::optional<QList<Attribute>> replyAttributes(const QByteArray &message)
{
    constexpr qsizetype headers = NLMSG_HDRLEN + GENL_HDRLEN;
    if (message.size() < headers)
        return std::nullopt;
    nlmsghdr header;
    std::memcpy(&header, message.constData(), sizeof header);
    if (header.nlmsg_len < headers || header.nlmsg_len > quint32(message.size()))
        return std::nullopt;
    return attributes(message.mid(headers, header.nlmsg_len - headers));
}

} // namespace

bool magicPacketWakeSupported(const QList<QByteArray> &replies)
{
    std::optional<quint32> first; // the first device's index
    bool supported = false;
    for (const QByteArray &reply : replies) {
        const auto attrs = replyAttributes(reply);
        if (!attrs)
            continue;
        std::optional<quint32> wiphy;
        QByteArray triggers;
        for (const Attribute &a : *attrs) {
            if (a.type == NL80211_ATTR_WIPHY && a.payload.size() >= 4) {
                quint32 index;
                std::memcpy(&index, a.payload.constData(), sizeof index);
                wiphy = index;
            } else if (a.type == NL80211_ATTR_WOWLAN_TRIGGERS_SUPPORTED) {
                triggers = a.payload;
            }
        }
        if (!wiphy)
            continue;
        if (!first)
            first = wiphy;
        // A split dump sends a device in several messages; only the first device counts.
        if (*wiphy != *first)
            continue;
        for (const Attribute &trigger : attributes(triggers)) {
            if (trigger.type == NL80211_WOWLAN_TRIG_MAGIC_PKT)
                supported = true;
        }
    }
    return supported;
}

} // namespace iptools
