// Heap the MIB browser keeps for what it loaded: modules of many nodes, made here, are loaded into
// a fresh browser, and the heap in use afterwards (glibc's mallinfo2) is divided by the nodes
// listed and by the bytes of MIB text read. Three shapes: named objects side by side, OID values
// of unnamed arcs (each arc a node of its own, a placeholder), and 100 chains as deep as an OID
// may go, of ten-digit unnamed arcs (a placeholder's generated label holds those of all the arcs
// above it, so a cost kept per label grows with the depth).
//   build-bench/bench/mib-memory-bench [statements, default 4000]

#include "snmp/MibBrowserEventSink.h"
#include "snmp/MibBrowserInterface.h"
#include "snmp/MibNode.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

namespace {

int countNodes(void *user, int id, int, std::int64_t *, int *)
{
    if (id == snmp::mib::kMibNode)
        ++*static_cast<long *>(user);
    return 0;
}

std::string namedObjects(int statements)
{
    std::string text
        = "BENCH-NAMED DEFINITIONS ::= BEGIN\nbenchRoot OBJECT IDENTIFIER ::= { iso 9 }\n";
    for (int i = 0; i < statements; ++i)
        text += "benchObject" + std::to_string(i) + " OBJECT IDENTIFIER ::= { benchRoot "
            + std::to_string(i + 1) + " }\n";
    return text + "END\n";
}

std::string unnamedArcs(int statements)
{
    // Each statement: 30 arcs below an arc of its own, every one a new placeholder node.
    std::string text = "BENCH-ARCS DEFINITIONS ::= BEGIN\n";
    for (int i = 0; i < statements; ++i) {
        text += "arcs" + std::to_string(i) + " OBJECT IDENTIFIER ::= { iso 8 "
            + std::to_string(i + 1);
        for (int k = 0; k < 30; ++k)
            text += " " + std::to_string(k % 3 + 1);
        text += " }\n";
    }
    return text + "END\n";
}

std::string deepChains()
{
    // About 139 KB: each line 127 sub-identifiers, 126 of them of ten digits.
    std::string text = "BENCH-CHAINS DEFINITIONS ::= BEGIN\n";
    for (int i = 0; i < 100; ++i) {
        text += "chain" + std::to_string(i) + " OBJECT IDENTIFIER ::= { iso "
            + std::to_string(i + 10);
        for (int k = 0; k < 126; ++k)
            text += " " + std::to_string(1000000000 + 7919 * k + i);
        text += " }\n";
    }
    return text + "END\n";
}

void measure(const char *shape, const std::string &text)
{
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    long nodes = 0;
    snmp::MibBrowserEventSink *browser = snmp::MibBrowser_Create(&countNodes, &nodes);
    std::int64_t args[2] = { snmp::TextArgument(text.c_str()), 0 };
    int lengths[2] = { int(text.size()), 0 };
    const int rc = snmp::MibBrowser_Do(browser, snmp::mib::kLoadMib, 2, args, lengths);
    const std::size_t loaded = mallinfo2().uordblks;
    args[0] = snmp::TextArgument("");
    snmp::MibBrowser_Do(browser, snmp::mib::kSelectNode, 2, args, lengths);
    snmp::MibBrowser_Do(browser, snmp::mib::kListSuccessors, 0, nullptr, nullptr);
    snmp::MibBrowser_Destroy(browser);
    const double heap = double(loaded - before);
    std::printf("%-14s load %d  text %8zu B  nodes %7ld  heap %10.0f B  %7.1f B/node  %6.1f "
                "B per text byte\n",
        shape, rc, text.size(), nodes, heap, nodes ? heap / double(nodes) : 0.0,
        heap / double(text.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const int statements = argc > 1 ? std::atoi(argv[1]) : 4000;
    std::printf("sizeof(MibNode) %zu B\n", sizeof(snmp::MibNode));
    measure("named objects", namedObjects(statements));
    measure("unnamed arcs", unnamedArcs(statements));
    measure("deep chains", deepChains());
    return 0;
}
