// Wall time of snmpbulkwalk over 10,000 objects served by the engine's agent (a handler
// answering GetNext and GetBulk from a sorted table) beside the same walk of snmpd's table of
// one `extend` with 10,000 output lines, with the ratio and the object counts of both. All of
// it runs in a private network namespace that the program enters itself.

#include "BenchClock.h"
#include "LabSnmpd.h"
#include "snmp/SNMPAgentEventSink.h"
#include "snmp/SNMPAgentInterface.h"
#include "snmp/SNMPEntity.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;
constexpr int kObjects = 10000;
constexpr const char *kOurTable = "1.3.6.1.4.1.99999.1";
// nsExtendOutLine of the extend named "big".
constexpr const char *kExtendTable = "1.3.6.1.4.1.8072.1.3.2.4.1.2.3.98.105.103";

struct OidLess
{
    bool operator()(const std::string &a, const std::string &b) const
    {
        return snmp::SNMPEntity::CompareOids(a.c_str(), b.c_str()) < 0;
    }
};

struct Served
{
    snmp::SNMPAgentEventSink *agent = nullptr;
    std::map<std::string, std::string, OidLess> table;
};

int answer(void *user, int id, int, std::int64_t *args, int *)
{
    using namespace snmp;
    auto *s = static_cast<Served *>(user);
    const bool bulk = id == agent::kGetBulkRequest;
    if (id != agent::kGetNextRequest && !bulk)
        return 0;
    SNMPAgentEventSink *c = s->agent;
    const int count = int(SNMPAgent_Get(c, agent::kObjCount, 0, nullptr));
    const int repetitions = bulk ? int(args[8]) : 1;
    std::vector<std::string> asked;
    for (int i = 0; i < count; ++i)
        asked.emplace_back(ArgumentText(SNMPAgent_Get(c, agent::kObjId, i, nullptr)));
    std::vector<std::pair<std::string, const std::string *>> out;
    for (int r = 0; r < repetitions; ++r) {
        for (std::string &oid : asked) {
            auto it = s->table.upper_bound(oid);
            if (it == s->table.end()) {
                out.emplace_back(oid, nullptr);
            } else {
                out.emplace_back(it->first, &it->second);
                oid = it->first;
            }
        }
    }
    SNMPAgent_Set(c, agent::kObjCount, 0, std::int64_t(out.size()), 0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        SNMPAgent_Set(c, agent::kObjId, int(i), TextArgument(out[i].first.c_str()), 0);
        SNMPAgent_Set(c, agent::kObjType, int(i), out[i].second ? 4 : 130, 0);
        const char *value = out[i].second ? out[i].second->c_str() : "";
        SNMPAgent_Set(c, agent::kObjValue, int(i), TextArgument(value), int(std::strlen(value)));
    }
    args[bulk ? 12 : 10] = 1; // respond
    return 0;
}

// Objects of `snmpbulkwalk -On` output (the end-of-view markers are not objects).
int walk(const std::string &command)
{
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[4096];
    int objects = 0;
    while (fgets(line, sizeof line, pipe))
        if (line[0] == '.' && std::strstr(line, " = STRING: "))
            ++objects;
    pclose(pipe);
    return objects;
}

} // namespace

int main(int argc, char **argv)
{
    if (!bench::enterPrivateNamespace(argc, argv))
        return 2;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;

    char folderTemplate[] = "/tmp/snmp-agent-bench.XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    // The peer tools keep their state here too, not in the machine's own folder.
    setenv("SNMP_PERSISTENT_DIR", folder.c_str(), 1);
    const int snmpdPort = 16161;
    const int ourPort = 16162;
    const pid_t snmpd = bench::startSnmpd(folder, snmpdPort,
        "rocommunity public default\nextend big /usr/bin/seq 1 " + std::to_string(kObjects) + "\n");

    Served served;
    for (int i = 1; i <= kObjects; ++i)
        served.table[std::string(kOurTable) + "." + std::to_string(i)] = std::to_string(i);
    served.agent = snmp::SNMPAgent_Create(&answer, &served);
    snmp::SNMPAgent_Set(
        served.agent, snmp::agent::kLocalHost, 0, snmp::TextArgument("127.0.0.1"), 9);
    snmp::SNMPAgent_Set(served.agent, snmp::agent::kLocalPort, 0, ourPort, 0);
    int status = snmp::SNMPAgent_Set(served.agent, snmp::agent::kActive, 0, 1, 0) == 0 ? 0 : 1;
    std::atomic<bool> running { true };
    std::thread loop([&] {
        while (running)
            snmp::SNMPAgent_Do(served.agent, snmp::agent::kDoEvents, 0, nullptr, nullptr);
    });

    const std::string tool = "snmpbulkwalk -v2c -c public -On -t 5 -Cr25 udp:127.0.0.1:";
    const std::string ours = tool + std::to_string(ourPort) + " " + kOurTable;
    const std::string theirs = tool + std::to_string(snmpdPort) + " " + kExtendTable;
    // snmpd runs the extend on first use and must have bound its port: warm it, bounded.
    int theirObjects = 0;
    for (int attempt = 0; attempt < 20 && theirObjects < kObjects; ++attempt)
        theirObjects = walk(theirs);
    int ourObjects = walk(ours);
    double ourTime = 0, theirTime = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        auto start = Clock::now();
        ourObjects = walk(ours);
        ourTime += secondsSince(start);
        start = Clock::now();
        theirObjects = walk(theirs);
        theirTime += secondsSince(start);
    }
    running = false;
    loop.join();
    snmp::SNMPAgent_Destroy(served.agent);

    std::printf("snmpbulkwalk -Cr25, %d rounds\n", rounds);
    std::printf("our agent  %8.3f s per walk  %d objects\n", ourTime / rounds, ourObjects);
    std::printf("snmpd      %8.3f s per walk  %d objects\n", theirTime / rounds, theirObjects);
    std::printf("ratio (snmpd / ours) %.2f; above 1 ours is faster\n", theirTime / ourTime);
    if (ourObjects != kObjects || theirObjects != kObjects)
        status = 1;
    bench::stopSnmpd(snmpd);
    std::string cleanup = "rm -rf '" + folder + "'";
    std::system(cleanup.c_str());
    return status;
}
