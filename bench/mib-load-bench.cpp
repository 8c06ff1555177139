// Wall time of loading every module of the test set into a fresh MIB browser and listing all
// its nodes, beside snmptranslate printing the tree of the same folder (-Tp), both repeated the
// same number of rounds in one run. Prints the times, their ratio (theirs / ours; above 1 we
// are faster) and the node counts of both sides.

#include "BenchClock.h"
#include "snmp/MibBrowserEventSink.h"
#include "snmp/MibBrowserInterface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

std::vector<std::string> filesIn(const char *folder, const char *suffix)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder)) {
        while (dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            if (name[0] == '.')
                continue;
            if (*suffix) {
                // The size test comes first so compare never starts past the name's end, and a
                // name that is only the suffix is dropped; a nonzero compare means a mismatch.
                if (name.size() <= std::strlen(suffix)
                    || name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix))
                    continue;
                name.resize(name.size() - std::strlen(suffix));
            }
            names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Browser event callback: user points at the round's counter, and only node events add to it.
int countNodes(void *user, int id, int, std::int64_t *, int *)
{
    if (id == snmp::mib::kMibNode)
        ++*static_cast<int *>(user);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    char folder[] = "/tmp/mib-load-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::vector<std::string> modules;
    // Both sides read the same files under module names: the system .txt modules are linked
    // without their extension, and the fixture files keep their names.
    for (const std::string &name : filesIn("/usr/share/snmp/mibs", ".txt")) {
        symlink(("/usr/share/snmp/mibs/" + name + ".txt").c_str(),
            (std::string(folder) + "/" + name).c_str());
        modules.push_back(name);
    }
    for (const std::string &name : filesIn(TARVIK_MIB_FIXTURES, "")) {
        symlink((std::string(TARVIK_MIB_FIXTURES "/") + name).c_str(),
            (std::string(folder) + "/" + name).c_str());
        modules.push_back(name);
    }

    int ourNodes = 0;
    auto start = Clock::now();
    // Each round creates and destroys a fresh browser, so the time includes set-up and tear-down;
    // the node count reported is the one from the last round.
    for (int r = 0; r < rounds; ++r) {
        int nodes = 0;
        snmp::MibBrowserEventSink *browser = snmp::MibBrowser_Create(&countNodes, &nodes);
        const std::string setting = std::string("MibFolder=") + folder;
        std::int64_t args[2] = { snmp::TextArgument(setting.c_str()), 0 };
        int lengths[2] = {};
        snmp::MibBrowser_Do(browser, snmp::mib::kConfig, 2, args, lengths);
        for (const std::string &module : modules) {
            const std::string path = std::string(folder) + "/" + module;
            args[0] = snmp::TextArgument(path.c_str());
            if (snmp::MibBrowser_Do(browser, snmp::mib::kLoadMib, 2, args, lengths) != 0)
                std::fprintf(
                    stderr, "%s: %s\n", path.c_str(), snmp::MibBrowser_GetLastError(browser));
        }
        // Selecting the root (an empty name) and then listing its successors makes the browser
        // emit the node events that countNodes tallies.
        args[0] = snmp::TextArgument("");
        snmp::MibBrowser_Do(browser, snmp::mib::kSelectNode, 2, args, lengths);
        snmp::MibBrowser_Do(browser, snmp::mib::kListSuccessors, 0, nullptr, nullptr);
        snmp::MibBrowser_Destroy(browser);
        ourNodes = nodes;
    }
    const double ours = secondsSince(start);

    int theirNodes = 0;
    // -m ALL loads every module in the -M folder, and -Tp prints the tree. Discarding stderr keeps
    // warnings out of the piped lines.
    const std::string command
        = std::string("snmptranslate -M ") + folder + " -m ALL -Tp 2>/dev/null";
    start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe)
            return 1;
        char line[1024];
        int nodes = 0;
        // Every node in the -Tp tree is drawn with a +-- branch, so counting those lines counts
        // the printed nodes.
        while (fgets(line, sizeof line, pipe))
            if (std::strstr(line, "+--"))
                ++nodes;
        pclose(pipe);
        theirNodes = nodes;
    }
    const double theirs = secondsSince(start);

    // Only the links are removed; the files they point to stay untouched.
    for (const std::string &module : modules)
        unlink((std::string(folder) + "/" + module).c_str());
    rmdir(folder);

    std::printf("modules %zu, rounds %d\n", modules.size(), rounds);
    std::printf("ours          %8.3f s  %6.2f ms/round  %d nodes listed\n", ours,
        ours * 1000 / rounds, ourNodes);
    std::printf("snmptranslate %8.3f s  %6.2f ms/round  %d nodes printed\n", theirs,
        theirs * 1000 / rounds, theirNodes);
    std::printf("ratio (theirs / ours) %.2f\n", theirs / ours);
    return 0;
}
