// Wall time of the engine's blocking walk against snmpd, beside net-snmp's snmpwalk and
// snmpbulkwalk over the same subtree of the same agent, with the ratios and a check that all
// three found the same OIDs. Everything runs in a private network namespace that the program
// enters itself, so no SNMP datagram can leave the machine's loopback of that namespace.

#include "BenchClock.h"
#include "LabSnmpd.h"
#include "snmp/SNMPMgr.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

// OIDs of `snmpwalk -On` style output, without the leading dot.
std::vector<std::string> runPeer(const std::string &command)
{
    std::vector<std::string> oids;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return oids;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        if (line[0] != '.')
            continue;
        const char *end = std::strstr(line, " = ");
        if (end)
            oids.emplace_back(line + 1, std::size_t(end - (line + 1)));
    }
    pclose(pipe);
    return oids;
}

} // namespace

int main(int argc, char **argv)
{
    // Enter a namespace of our own first: the agent and every request stay inside it.
    if (!bench::enterPrivateNamespace(argc, argv))
        return 2;

    const std::string subtree = argc > 1 ? argv[1] : "1.3.6.1.2.1.25.6.3";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    char folderTemplate[] = "/tmp/snmp-walk-bench.XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const int port = 16161;
    const pid_t agent = bench::startSnmpd(
        folder, port, "rocommunity public default\ndontLogTCPWrappersConnects yes\n");

    snmp::SNMPMgr manager;
    manager.SetCommunity("public");
    manager.SetRemoteHost("127.0.0.1");
    manager.SetRemotePort(port);
    manager.SetTimeout(1);
    // snmpd answers once its port is bound; bounded wait.
    bool ready = false;
    for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
        manager.SetObjCount(1);
        manager.SetObjId(0, "1.3.6.1.2.1.1.1.0");
        ready = manager.DoAction(snmp::SNMPEntity::ActionGet) == 0;
    }
    int status = 0;
    if (!ready) {
        std::fprintf(stderr, "snmpd did not answer\n");
        status = 1;
    } else {
        manager.SetTimeout(5);
        const std::string peer
            = " -v2c -c public -On -t 5 udp:127.0.0.1:" + std::to_string(port) + " " + subtree;
        double ours = 0, walk = 0, bulk = 0;
        std::vector<std::string> ourOids, walkOids, bulkOids;
        // The agent fills its tables on first use: warm them before anything is timed.
        runPeer("snmpwalk" + peer);
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            const int rc = manager.Walk(subtree.c_str());
            ours += secondsSince(start);
            if (rc) {
                std::fprintf(stderr, "walk failed: %d %s\n", rc, manager.LastError());
                status = 1;
                break;
            }
            ourOids.clear();
            for (int i = 0; i < manager.ObjCount(); ++i)
                ourOids.emplace_back(manager.GetObjId(i));
            start = Clock::now();
            walkOids = runPeer("snmpwalk" + peer);
            walk += secondsSince(start);
            start = Clock::now();
            bulkOids = runPeer("snmpbulkwalk" + peer);
            bulk += secondsSince(start);
        }
        // The engine keeps 1024 objects of a walk; compare what it kept.
        const std::size_t kept = ourOids.size();
        const bool equal = kept > 0 && walkOids.size() >= kept && bulkOids == walkOids
            && std::equal(ourOids.begin(), ourOids.end(), walkOids.begin());
        std::printf("subtree %s: %zu OIDs (engine keeps %zu), %d rounds\n", subtree.c_str(),
            walkOids.size(), kept, rounds);
        // Ratios are engine / peer: below 1 the engine is the faster; the goal is at most 1
        // beside snmpwalk, which asks the same get-next questions.
        std::printf("engine walk   %8.3f s per walk\n", ours / rounds);
        std::printf("snmpwalk      %8.3f s per walk  engine / snmpwalk %.2f (goal <= 1.00)\n",
            walk / rounds, ours / walk);
        std::printf("snmpbulkwalk  %8.3f s per walk  engine / snmpbulkwalk %.2f\n", bulk / rounds,
            ours / bulk);
        std::printf("same OIDs: %s\n", equal ? "yes" : "NO");
        if (!equal)
            status = 1;
    }
    bench::stopSnmpd(agent);
    std::string cleanup = "rm -rf '" + folder + "'";
    std::system(cleanup.c_str());
    return status;
}
