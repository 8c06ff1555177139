// Hostile input for the MIB parser and the encoded-word decoders at two sizes each: wall time and
// the peak resident memory of a child process that does nothing else. Prints one line per case
// and size, and the ratio of the larger to the smaller.

#include "BenchClock.h"
#include "snmp/InlineBuffer.h"
#include "snmp/JapaneseText.h"
#include "snmp/MibBrowserEventSink.h"
#include "snmp/MibBrowserInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::secondsSince;

int ignoreEvents(void *, int, int, std::int64_t *, int *)
{
    return 0;
}

std::string module(const std::string &body)
{
    return "HOSTILE DEFINITIONS ::= BEGIN\n" + body + "END\n";
}

// `nodeK ::= { nodeK-1 1 }` for K = 1..size, then the top `node0 ::= { iso 3 }`.
std::string chainBeforeTop(int size)
{
    std::string body;
    for (int k = 1; k <= size; ++k)
        body += "node" + std::to_string(k) + " OBJECT IDENTIFIER ::= { node" + std::to_string(k - 1)
            + " 1 }\n";
    body += "node0 OBJECT IDENTIFIER ::= { iso 3 }\n";
    return module(body);
}

// `top ::= { iso 3 }`, then `childK ::= { top K }` for K = 1..size.
std::string siblings(int size)
{
    std::string body = "top OBJECT IDENTIFIER ::= { iso 3 }\n";
    for (int k = 1; k <= size; ++k)
        body += "child" + std::to_string(k) + " OBJECT IDENTIFIER ::= { top " + std::to_string(k)
            + " }\n";
    return module(body);
}

// The same chain, written deepest first: `nodeK ::= { nodeK-1 1 }` for K = size..1, with the top
// `node0 ::= { iso 3 }` last, or first.
std::string chainDeepestFirst(int size, bool topFirst)
{
    const std::string top = "node0 OBJECT IDENTIFIER ::= { iso 3 }\n";
    std::string body = topFirst ? top : std::string();
    for (int k = size; k >= 1; --k)
        body += "node" + std::to_string(k) + " OBJECT IDENTIFIER ::= { node" + std::to_string(k - 1)
            + " 1 }\n";
    if (!topFirst)
        body += top;
    return module(body);
}

// `aK ::= { iso K 2147483647 ... }`, 126 unnamed arcs deep, for K = 1..size.
std::string unnamedArcs(int size)
{
    std::string arcs;
    for (int i = 0; i < 124; ++i)
        arcs += " 2147483647";
    std::string body;
    for (int k = 1; k <= size; ++k)
        body += "a" + std::to_string(k) + " OBJECT IDENTIFIER ::= { iso " + std::to_string(k + 3)
            + arcs + " 1 }\n";
    return module(body);
}

// A module of `size` nodes, then one that imports them all and hangs a child under each.
std::string importsUsedAsParents(int size)
{
    std::string text = "SOURCE DEFINITIONS ::= BEGIN\nbase OBJECT IDENTIFIER ::= { iso 3 }\n";
    for (int k = 1; k <= size; ++k)
        text += "s" + std::to_string(k) + " OBJECT IDENTIFIER ::= { base " + std::to_string(k)
            + " }\n";
    text += "END\nUSER DEFINITIONS ::= BEGIN\nIMPORTS ";
    for (int k = 1; k <= size; ++k)
        text += (k > 1 ? ", s" : "s") + std::to_string(k);
    text += " FROM SOURCE;\n";
    for (int k = 1; k <= size; ++k)
        text += "c" + std::to_string(k) + " OBJECT IDENTIFIER ::= { s" + std::to_string(k)
            + " 1 }\n";
    return text + "END\n";
}

// `size` modules, each with a parent of its own and the one label `leaf` under it.
std::string oneLabelManyParents(int size)
{
    std::string text;
    for (int k = 1; k <= size; ++k) {
        const std::string n = std::to_string(k);
        text += "M" + n + " DEFINITIONS ::= BEGIN\np" + n + " OBJECT IDENTIFIER ::= { iso " + n
            + " }\nleaf OBJECT IDENTIFIER ::= { p" + n + " 1 }\nEND\n";
    }
    return text;
}

// `size` modules in one text, each defining the same node.
std::string sameNodeManyModules(int size)
{
    std::string text;
    for (int k = 1; k <= size; ++k)
        text += "M" + std::to_string(k)
            + " DEFINITIONS ::= BEGIN\norg OBJECT IDENTIFIER ::= { iso 3 }\nEND\n";
    return text;
}

std::string unclosedWords(int size)
{
    std::string text;
    for (int k = 0; k < size; ++k)
        text += "=?a";
    return text;
}

void loadMib(const std::string &text)
{
    snmp::MibBrowserEventSink *browser = snmp::MibBrowser_Create(&ignoreEvents, nullptr);
    std::int64_t args[2] = { snmp::TextArgument(text.c_str()), 0 };
    int lengths[2] = { int(text.size()), 0 };
    if (snmp::MibBrowser_Do(browser, snmp::mib::kLoadMib, 2, args, lengths) != 0)
        std::fprintf(stderr, "load: %s\n", snmp::MibBrowser_GetLastError(browser));
    snmp::MibBrowser_Destroy(browser);
}

struct Measurement
{
    double seconds = -1;
    long peakKiB = -1;
};

// Runs `work` on an input made beforehand, in a child process; the time covers only the work,
// the peak memory the whole child (the input included).
Measurement measure(const std::function<std::string(int)> &make, int size,
    const std::function<void(const std::string &)> &work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string input = make(size);
        const auto start = Clock::now();
        work(input);
        const double seconds = secondsSince(start);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const Measurement m { seconds, usage.ru_maxrss };
        (void)!write(pipeEnds[1], &m, sizeof m);
        _exit(0);
    }
    close(pipeEnds[1]);
    Measurement m;
    if (child < 0 || read(pipeEnds[0], &m, sizeof m) != sizeof m)
        m = {};
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    struct Case
    {
        const char *name;
        int size;
        std::function<std::string(int)> make;
        std::function<void(const std::string &)> work;
    };
    const auto decodeWords = [](const std::string &text) {
        snmp::InlineBuffer out;
        snmp::DecodeEncodedWords(text.c_str(), out);
    };
    const auto decodeJis = [](const std::string &text) {
        snmp::InlineBuffer out;
        snmp::DecodeJisHeader(text.c_str(), out);
    };
    const Case cases[] = {
        { "MIB chain before its top", 20000, chainBeforeTop, loadMib },
        { "MIB siblings of one node", 25000, siblings, loadMib },
        { "MIB chain deepest first", 10000, [](int n) { return chainDeepestFirst(n, false); },
            loadMib },
        { "MIB chain top, deepest next", 10000, [](int n) { return chainDeepestFirst(n, true); },
            loadMib },
        { "MIB unnamed arcs, 126 deep", 100, unnamedArcs, loadMib },
        { "MIB imports used as parents", 8000, importsUsedAsParents, loadMib },
        { "MIB one label, many parents", 6000, oneLabelManyParents, loadMib },
        { "MIB one node, many modules", 10000, sameNodeManyModules, loadMib },
        { "DecodeEncodedWords, =?a", 175000, unclosedWords, decodeWords },
        { "DecodeJisHeader, =?a", 175000, unclosedWords, decodeJis },
    };
    std::printf("%-30s %9s %10s %11s\n", "case", "size", "seconds", "peak KiB");
    for (const Case &c : cases) {
        const int small = c.size * scale, large = 2 * small;
        const Measurement a = measure(c.make, small, c.work);
        const Measurement b = measure(c.make, large, c.work);
        std::printf("%-30s %9d %10.3f %11ld\n", c.name, small, a.seconds, a.peakKiB);
        std::printf("%-30s %9d %10.3f %11ld\n", c.name, large, b.seconds, b.peakKiB);
        std::printf("%-30s %9s %10.2f %11.2f  (twice the input)\n", "", "ratio",
            a.seconds > 0 ? b.seconds / a.seconds : 0.0,
            a.peakKiB > 0 ? double(b.peakKiB) / double(a.peakKiB) : 0.0);
    }
    return 0;
}
