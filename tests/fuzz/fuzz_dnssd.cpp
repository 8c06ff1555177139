/*
 * Feeds arbitrary bytes to the TXT decoder and the DNS message parser, then checks what parses:
 * each question and record name reads back from its text form to the same labels, TXT payloads
 * never gain entries when re-encoded, and the encoded message parses again with matching answers.
 * A failed check traps, which the fuzzer reports as a crash.
 */
#include "platform/dnssd/DnsConstants.h"
#include "platform/dnssd/DnsMessage.h"
#include "platform/dnssd/TxtRecord.h"

#include <cstddef>
#include <cstdint>

using namespace platform::dnssd;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A name's presentation form must read back to the same labels.
void checkName(const DnsName &name)
{
    const std::optional<DnsName> again = DnsName::fromString(name.toString());
    check(again.has_value() && again->labels() == name.labels());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The raw input also goes through the TXT decoder on its own, whether or not it forms a
    // message; only a crash counts.
    TxtRecord::decode(input);
    const std::optional<DnsMessage> message = DnsMessage::parse(input);
    if (!message)
        return 0;
    for (const DnsQuestion &question : message->questions)
        checkName(question.name);
    for (const QList<DnsRecord> *section :
        { &message->answers, &message->authorities, &message->additionals }) {
        for (const DnsRecord &record : *section) {
            checkName(record.name);
            checkName(record.target);
            if (record.type == RRType::TXT) {
                const TxtRecord txt = TxtRecord::decode(record.rdata);
                // Encoding may drop entries but never add them: the second decode must give no
                // more entries than the first.
                check(TxtRecord::decode(txt.encode()).entries().size() <= txt.entries().size());
            }
        }
    }
    // Whatever parses must survive a round trip through the uncompressed form.
    const std::optional<DnsMessage> again = DnsMessage::parse(message->encode());
    check(again.has_value());
    check(again->answers.size() == message->answers.size());
    check(again->additionals.size() == message->additionals.size());
    for (qsizetype i = 0; i < message->answers.size(); ++i)
        check(again->answers[i].sameRecord(message->answers[i]));
    return 0;
}
