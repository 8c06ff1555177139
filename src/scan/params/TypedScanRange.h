#pragma once

#include <QString>

// A scan range as the user typed it into the scan settings, judged before anything is swept:
// each address must be IPv4 written out in full (four decimal numbers, no leading zeros, so
// "010" is never read as octal 8), the start must not lie above the end, and the range must
// fit one sweep. Surrounding blanks are dropped; every other stray character is refused.
struct TypedScanRange
{
    QString start; // the texts with surrounding blanks dropped
    QString end;
    // Why the start (end) address cannot be used, for the user; empty when it can. A range
    // that is reversed or too large is the end's problem: the end is what reaches too far.
    QString startProblem;
    QString endProblem;

    bool isUsable() const { return startProblem.isEmpty() && endProblem.isEmpty(); }

    static TypedScanRange judge(const QString &start, const QString &end);
};
