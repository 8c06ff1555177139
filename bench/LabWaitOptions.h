#pragma once

#include <algorithm>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

// The options of the benchmarks that wait until the lab's services show up.
namespace bench {

struct LabWaitOptions
{
    int expect = 0; // how many to wait for; 0 when missing (a usage line went to stderr)
    int timeoutMs = 20000; // when to give up
};

// Reads --expect <count> (required; `what` names the counted things in the help) and
// --timeout <seconds> (20 unless given).
inline LabWaitOptions readLabWaitOptions(
    const QCoreApplication &app, const char *program, const char *what)
{
    QCommandLineParser parser;
    parser.addOption({ "expect", QString::fromUtf8(what) + " to wait for", "count" });
    parser.addOption({ "timeout", "give up after this many seconds", "seconds", "20" });
    parser.process(app);
    LabWaitOptions options;
    options.expect = std::max(0, parser.value("expect").toInt());
    options.timeoutMs = parser.value("timeout").toInt() * 1000;
    if (options.expect == 0)
        std::fprintf(stderr, "usage: %s --expect <count>\n", program);
    return options;
}

} // namespace bench
