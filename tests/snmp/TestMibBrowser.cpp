/*
 * Drives a MIB browser component through the Browser test wrapper and checks what it reports:
 * return codes, lastError text, node properties read with text() and number(), and Event records.
 * Listings and warnings arrive as events collected in b.events; of() filters them by kind and
 * take() returns and clears them, so tests call take() before a listing to count only its output.
 * Most tests build a fresh Browser and switch AutoLoadMibs off so that only the given text is
 * parsed. Each slot ending in _data supplies rows that the slot of the same name reads with
 * QFETCH. The last tests check the 128 sub-identifier limit, tens of thousands of siblings and
 * shapes whose cost must grow in step with their size, one of them on a thread with a small stack.
 */
#include "MibTestSupport.h"

#include <pthread.h>

#include <QRegularExpression>
#include <QtTest>

using namespace mibtest;
using namespace snmp;

namespace {

// Where the top of a chain of definitions comes in the module.
enum DefinitionOrder
{
    // n0 first, then each n<i> directly after its parent, so every node finds its parent already
    // linked.
    ParentsFirst,
    // The whole list reversed: the deepest node comes first and n0 comes last, so every statement
    // waits until the end.
    ChildrenFirst,
    // n0 is moved to the end and the rest stay in order: the chain links among itself while
    // pending and reaches the tree only when its top arrives.
    TopLast,
    // n0 stays first and the rest are reversed, so the statements nearest the top come last.
    TopFirstThenDeepest
};

// Inputs whose cost must grow in step with their size.
enum Shape
{
    UnnamedArcs, // statements of 126 unnamed arcs each
    ImportsAsParents, // a module importing every node of another, each a parent
    OneLabelManyParents, // one label in each of many modules, each under a parent of its own
    SameNodeManyModules, // many small modules in one text, all defining the same node
};

// A small tree with every kind of selection target: internet, the system group with an
// enumerated object, a TRAP-TYPE under "snmp" and a notification.
const char kSystemMib[] = "TEST-SYSTEM-MIB DEFINITIONS ::= BEGIN\n"
                          "internet     OBJECT IDENTIFIER ::= { iso org(3) dod(6) 1 }\n"
                          "mib-2        OBJECT IDENTIFIER ::= { internet 2 1 }\n"
                          "system       OBJECT IDENTIFIER ::= { mib-2 1 }\n"
                          "snmp         OBJECT IDENTIFIER ::= { mib-2 11 }\n"
                          "sysDescr OBJECT-TYPE\n"
                          "    SYNTAX      OCTET STRING (SIZE (0..255))\n"
                          "    ACCESS      read-only\n"
                          "    STATUS      mandatory\n"
                          "    DESCRIPTION \"The system's   description,\n"
                          "                 over two lines.\"\n"
                          "    ::= { system 1 }\n"
                          "sysState OBJECT-TYPE\n"
                          "    SYNTAX      INTEGER { up(1), down(2) }\n"
                          "    MAX-ACCESS  read-write\n"
                          "    STATUS      current\n"
                          "    DESCRIPTION \"State.\"\n"
                          "    ::= { system 2 }\n"
                          "linkUp TRAP-TYPE\n"
                          "    ENTERPRISE  snmp\n"
                          "    VARIABLES   { sysDescr }\n"
                          "    DESCRIPTION \"A link came up.\"\n"
                          "    ::= 3\n"
                          "coldStart NOTIFICATION-TYPE\n"
                          "    OBJECTS     { sysDescr, sysState }\n"
                          "    STATUS      current\n"
                          "    DESCRIPTION \"Started.\"\n"
                          "    ::= { snmp 0 1 }\n"
                          "END\n";

// A module header plus org at 1.3, left without END so that rows append statements and their own
// END. It is 60 characters long, which is where the positions in rows built on it start counting:
// "ALTNAME pair" adds 15 characters up to the closing quote of "b" and reports 75.
const char kBase[] = "A DEFINITIONS ::= BEGIN org OBJECT IDENTIFIER ::= { iso 3 } ";

// Wraps a body in a module header and END on lines of their own; an empty body gives a module that
// holds nothing, as in the "nothing" row.
QByteArray module(const char *name, const QByteArray &body)
{
    return QByteArray(name) + " DEFINITIONS ::= BEGIN\n" + body + "\nEND\n";
}

// Truncates any earlier contents, and counts a short write as failure, so a caller's QVERIFY
// catches a partly written fixture.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.write(contents) == contents.size();
}

// Each kError event's arguments joined by a space: the code, then the positional text, which
// starts with its own space, so the result reads "1003  62: ..." with two spaces. Messages without
// a position, such as the module-not-found ones, give "3 Could not find ...".
QStringList errorsOf(const Browser &b)
{
    QStringList errors;
    for (const Event &e : b.of(mib::kError))
        errors << e.args.join(QLatin1Char(' '));
    return errors;
}

} // namespace

// Each private slot is one Qt Test case; Qt Test runs a slot once per row of the _data slot of the
// same name.
class TestMibBrowser : public QObject
{
    Q_OBJECT

private slots:
    // A component with nothing loaded has iso selected at OID 1, with no type name.
    void freshComponent()
    {
        Browser b;
        QCOMPARE(b.text(mib::kNodeLabel), QStringLiteral("iso"));
        QCOMPARE(b.text(mib::kNodeOid), QStringLiteral("1"));
        QCOMPARE(b.text(mib::kNodeLabelPath), QStringLiteral("iso"));
        QCOMPARE(b.text(mib::kNodeTypeName), QString());
        QCOMPARE(b.text(mib::kVersionText), QStringLiteral("ZQSNMP_VERSION_1_0_0"));
        // Listing iso's children before any load succeeds and raises no event at all.
        QCOMPARE(b.call(mib::kListChildren), 0);
        QVERIFY(b.events.isEmpty());
        // CheckNoKnownRoots is off by default, which is why orphaned nodes only warn in
        // malformed() and tree().
        QCOMPARE(b.configValue("CheckNoKnownRoots"), QStringLiteral("false"));
    }

    // Malformed sources: the code, the positional text (source, characters read, message) and
    // the warnings raised on the way. Statements that do not stop the load end in 0.
    void malformed_data()
    {
        // The source text passed to load.
        QTest::addColumn<QByteArray>("text");
        // What load returns; rows ending in 0 still leave their message in lastError.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("warnings");
        // Rows built on kBase already define org, so the module has a node and the load succeeds
        // even when a later statement is refused.
        const QByteArray base(kBase);
        // The position equals the whole text's length here, 27 characters, so the error is raised
        // only once the text is used up.
        QTest::newRow("empty module")
            << QByteArray("A DEFINITIONS ::= BEGIN END") << 1002
            << " 27: File is empty or is not encoded as ASCII" << QStringList();
        // "A DEFINITIONS BEGIN" is 19 characters, and 19 is where the missing "::=" is reported.
        QTest::newRow("header without ::=")
            << QByteArray("A DEFINITIONS BEGIN") << 1000 << " 19: Missing \"::=\"" << QStringList();
        QTest::newRow("end inside an OID value")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso 3 ") << 1002
            << " 56: Unexpected EOF" << QStringList();
        QTest::newRow("import without module")
            << QByteArray("A DEFINITIONS ::= BEGIN IMPORTS x FROM ;") << 1005
            << " 40: Missing Import Module Name" << QStringList();
        // This row's load returns -1 rather than a code in the thousands.
        QTest::newRow("end inside EXPORTS") << QByteArray("A DEFINITIONS ::= BEGIN EXPORTS x") << -1
                                            << " 33: Unexpected EOF" << QStringList();
        QTest::newRow("nested module")
            << QByteArray("A DEFINITIONS ::= BEGIN B DEFINITIONS ::= BEGIN END END") << 1004
            << " 37: Nested mib" << QStringList();
        QTest::newRow("END first") << QByteArray("END -- DEFINITIONS") << 1001
                                   << " 3: Unexpected token END" << QStringList();
        QTest::newRow("reserved word first") << QByteArray("BEGIN -- DEFINITIONS") << 1003
                                             << " 5: Use of reserved word BEGIN" << QStringList();
        QTest::newRow("number in the body") << QByteArray("A DEFINITIONS ::= BEGIN 42 END") << 1003
                                            << " 26: Bad mib 42" << QStringList();
        QTest::newRow("OBJECT IDENTIFIER without ::=")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER { iso 3 } END") << 1000
            << " 45: Missing Token \"::=\"" << QStringList();
        QTest::newRow("value without brace")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= iso END") << 1000
            << " 51: Missing \"{\"" << QStringList();
        QTest::newRow("stray token in a value")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso ; } END") << 1000
            << " 55: Unrecognized token ;" << QStringList();
        QTest::newRow("arc without number")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso org( } END")
            << 1000 << " 60: Missing <number>" << QStringList();
        QTest::newRow("description without quotes")
            << QByteArray(
                   "A DEFINITIONS ::= BEGIN x MODULE-IDENTITY DESCRIPTION 5 ::= { iso 3 } END")
            << 1000 << " 55: Missing Quotes" << QStringList();
        QTest::newRow("bad notification status")
            << QByteArray(
                   "A DEFINITIONS ::= BEGIN x NOTIFICATION-TYPE STATUS bogus ::= { iso 3 } END")
            << 1001 << " 56: Unexpected token found bogus" << QStringList();
        QTest::newRow("enumeration not closed")
            << QByteArray("A DEFINITIONS ::= BEGIN T ::= INTEGER { a(1) b END") << 1003
            << " 46: Bad mib" << QStringList();
        QTest::newRow("quoted text in the body") << QByteArray("A DEFINITIONS ::= BEGIN \"x\" END")
                                                 << 1003 << " 31: Bad mib" << QStringList();
        QTest::newRow("macro without BEGIN")
            << QByteArray("A DEFINITIONS ::= BEGIN OBJECT-TYPE MACRO ::= x END") << 1000
            << " 47: Missing BEGIN keyword" << QStringList();
        // The statement is skipped but the module still loads, and the same text is raised as a
        // kError event with its code in front.
        QTest::newRow("OBJECT-TYPE without SYNTAX is skipped")
            << base + "x OBJECT-TYPE MAX-ACCESS read-only ::= { org 1 } END" << 0
            << " 84: Could not find expected SYNTAX token"
            << QStringList { "1000  84: Could not find expected SYNTAX token" };
        // The message reaches lastError but no kError event is raised, so the warnings column
        // stays empty.
        QTest::newRow("bad access is recorded")
            << base
                + "x OBJECT-TYPE SYNTAX INTEGER MAX-ACCESS bogus STATUS current ::= { org 1 } END"
            << 0 << " 105: Unexpected token bogus" << QStringList();
        QTest::newRow("TRAP-TYPE without a number")
            << base + "t TRAP-TYPE ENTERPRISE org ::= x END" << 0
            << " 92: Unexpected token was found x" << QStringList();
        QTest::newRow("ALTNAME pair")
            << base + "\"a\" ALTNAME \"b\" END" << 0 << " 75: Unexpected token ALTNAME was found"
            << QStringList { "1001  75: Unexpected token ALTNAME was found" };
        QTest::newRow("group of the wrong kind")
            << base + "g NOTIFICATION-GROUP OBJECTS { x } STATUS current ::= { org 2 } END" << 0
            << " 88: Expecting NOTIFICATIONS but found instead OBJECTS"
            << QStringList { "1001  88: Expecting NOTIFICATIONS but found instead OBJECTS" };
        // With CheckNoKnownRoots off the load still returns 0 and the orphan only warns. The
        // position, 65, is the length of the whole text, so the check runs after the last
        // statement is read.
        QTest::newRow("no known root")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { nowhere 1 } END") << 0
            << " 65: MIB was parsed but nodes have no known root. Have you checked there are no "
               "missing imports?"
            << QStringList { "1005  65: MIB was parsed but nodes have no known root. Have you "
                             "checked there are no missing imports?" };
        // a and b each wait for the other and never link; org does. The position, 127, is again
        // the length of the text: 60 for kBase plus 67 for the rest.
        QTest::newRow("parent loop beside a good node")
            << base + "a OBJECT IDENTIFIER ::= { b 1 } b OBJECT IDENTIFIER ::= { a 1 } END" << 0
            << " 127: MIB was parsed but nodes have no known root. Have you checked there are no "
               "missing imports?"
            << QStringList { "1005  127: MIB was parsed but nodes have no known root. Have you "
                             "checked there are no missing imports?" };
        // Numbers past 32 bits would wrap to small ones and name another node. A module whose
        // only statement was refused ends with that refusal.
        const QString past32
            = QStringLiteral(" %1: Sub-identifier %2 is larger than 4294967295 [x]");
        // The only statement is refused, so the module has no node and the load fails with the
        // refusal's own code rather than with the empty-module message.
        QTest::newRow("sub-identifier past 32 bits")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso 4294967297 } END")
            << 1003 << past32.arg(66).arg(4294967297LL)
            << QStringList { "1003 " + past32.arg(66).arg(4294967297LL) };
        // The number is given as text because it does not fit in qint64; the message echoes its
        // digits as written.
        QTest::newRow("sub-identifier past 64 bits")
            << QByteArray("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso "
                          "18446744073709551617 } END")
            << 1003 << past32.arg(76).arg(QLatin1String("18446744073709551617"))
            << QStringList { "1003 " + past32.arg(76).arg(QLatin1String("18446744073709551617")) };
        // A named arc inside the value is checked too; org has already linked, so the load still
        // returns 0.
        QTest::newRow("named arc past 32 bits")
            << base + "x OBJECT IDENTIFIER ::= { org big(4294967296) 2 } END" << 0
            << past32.arg(109).arg(4294967296LL)
            << QStringList { "1003 " + past32.arg(109).arg(4294967296LL) };
        // The trap number of a TRAP-TYPE is held to the same 32-bit range as sub-identifiers.
        QTest::newRow("trap number past 32 bits")
            << base + "t TRAP-TYPE ENTERPRISE org ::= 4294967296 END" << 0
            << " 101: Trap number 4294967296 is larger than 4294967295 [t]"
            << QStringList { "1003  101: Trap number 4294967296 is larger than 4294967295 [t]" };
        // iso plus 200 arcs gives 201 sub-identifiers, well past the limit of 128.
        QByteArray tooLong = "A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { iso";
        for (int i = 0; i < 200; ++i)
            tooLong += " 2";
        QTest::newRow("only statement too long")
            << tooLong + " } END" << 1003
            << " 455: OID of MibNode is longer than 128 sub-identifiers [x]"
            << QStringList { "1003  455: OID of MibNode is longer than 128 sub-identifiers [x]" };
    }
    // AutoLoadMibs off keeps the load to this text alone, and a fresh Browser per row means
    // earlier rows leave no events or error text behind.
    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(QStringList, warnings);
        Browser b;
        QCOMPARE(b.config("AutoLoadMibs=false"), 0);
        QCOMPARE(b.load(text), code);
        QCOMPARE(b.lastError(), error);
        QCOMPARE(errorsOf(b), warnings);
    }

    // A node refused (a redefinition, an OID too deep or too long, a number past 32 bits)
    // takes every node below it along, whichever comes first in the text: the top's refusal is
    // the one error, nothing waits for a parent that will never come, and no node below it
    // answers a selection.
    void refusedNodeTakesItsSubtree_data()
    {
        // Put before the refused statement in both orders the test tries.
        QTest::addColumn<QList<QByteArray>>("first"); // statements before both
        QTest::addColumn<QByteArray>("top"); // the statement refused
        QTest::addColumn<QList<QByteArray>>("below"); // statements below it, top down
        QTest::addColumn<QList<QByteArray>>("last"); // statements after both
        QTest::addColumn<QString>("error");
        // Shared by most rows as the node the others hang under.
        const QByteArray org = "org OBJECT IDENTIFIER ::= { iso 3 }";
        // The chain hangs under "taker", so refusing it must take both.
        const QList<QByteArray> below { "child OBJECT IDENTIFIER ::= { taker 1 }",
            "grandchild OBJECT IDENTIFIER ::= { child 2 }" };
        // held claims 1.3.1 first, so taker's claim on the same number is a redefinition.
        QTest::newRow("redefinition")
            << QList<QByteArray> { org, "held OBJECT IDENTIFIER ::= { org 1 }" }
            << QByteArray("taker OBJECT IDENTIFIER ::= { org 1 }") << below << QList<QByteArray>()
            << "1003 Attempt to redefine the existing MibNode [taker]";
        // The top waits for its parent; its children link under it meanwhile.
        QTest::newRow("redefinition of a waiting top")
            << QList<QByteArray> { org } << QByteArray("taker OBJECT IDENTIFIER ::= { mid 1 }")
            << below
            << QList<QByteArray> { "mid OBJECT IDENTIFIER ::= { org 2 }",
                   "held OBJECT IDENTIFIER ::= { mid 1 }" }
            << "1003 Attempt to redefine the existing MibNode [taker]";
        // iso plus 127 arcs makes deep exactly 128 sub-identifiers long, the most allowed, so
        // taker under it would be the 129th.
        QByteArray deep = "deep OBJECT IDENTIFIER ::= { iso";
        for (int i = 0; i < 127; ++i)
            deep += " 2";
        QTest::newRow("129 deep")
            << QList<QByteArray> { deep + " }" }
            << QByteArray("taker OBJECT IDENTIFIER ::= { deep 1 }") << below << QList<QByteArray>()
            << "1003 OID of MibNode is longer than 128 sub-identifiers [taker]";
        // iso plus 129 arcs makes taker's own value 130 sub-identifiers long.
        QByteArray tooLong = "taker OBJECT IDENTIFIER ::= { iso";
        for (int i = 0; i < 129; ++i)
            tooLong += " 1";
        QTest::newRow("OID value too long")
            << QList<QByteArray> { org } << tooLong + " }" << below << QList<QByteArray>()
            << "1003 OID of MibNode is longer than 128 sub-identifiers [taker]";
        QTest::newRow("sub-identifier past 32 bits")
            << QList<QByteArray> { org }
            << QByteArray("taker OBJECT IDENTIFIER ::= { org 4294967296 }") << below
            << QList<QByteArray>()
            << "1003 Sub-identifier 4294967296 is larger than 4294967295 [taker]";
    }
    // Each row runs in two orders, so the children are tried both after their top has been refused
    // and while they are pending before it.
    void refusedNodeTakesItsSubtree()
    {
        QFETCH(QList<QByteArray>, first);
        QFETCH(QByteArray, top);
        QFETCH(QList<QByteArray>, below);
        QFETCH(QList<QByteArray>, last);
        QFETCH(QString, error);
        const QRegularExpression position(QStringLiteral(" \\d+: "));
        // With topFirst false the children come bottom-up, grandchild before child, then the top,
        // so every one of them is pending when the refusal comes.
        for (const bool topFirst : { true, false }) {
            QList<QByteArray> statements = first;
            if (topFirst) {
                statements << top << below;
            } else {
                for (auto it = below.crbegin(); it != below.crend(); ++it)
                    statements << *it;
                statements << top;
            }
            statements << last;
            Browser b;
            QCOMPARE(b.config("AutoLoadMibs=false"), 0);
            // With this on, any child left waiting on a parent would fail the load, so a load that
            // returns 0 shows that no child was left pending.
            QCOMPARE(b.config("CheckNoKnownRoots=1"), 0);
            const QByteArray text = module("A", statements.join('\n'));
            QVERIFY2(b.load(text) == 0, qPrintable(b.lastError()));
            QStringList errors = errorsOf(b);
            // The positions differ between the two orders, so they are stripped before the single
            // refusal is compared.
            errors.replaceInStrings(position, QString());
            QCOMPARE(errors, QStringList { error });
            // Nothing still names taker as a parent it waits for.
            QCOMPARE(b.configValue("UndefinedSymbols"), QString());
            // A module-qualified label must not reach a taken node either.
            for (const QByteArray &gone : { QByteArray("taker"), QByteArray("child"),
                     QByteArray("grandchild"), QByteArray("A!grandchild") })
                QCOMPARE(b.select(gone), 1003);
            // The statements before stay.
            QCOMPARE(b.select(first.first().left(first.first().indexOf(' '))), 0);
        }
    }

    // A module that defines no node fails as the empty one does, but says what it holds.
    void moduleWithoutNodesSaysWhatItHolds_data()
    {
        // Module text or, in one row, a file path; load takes either.
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("error");
        // Only a macro definition, so the module defines no node.
        QTest::newRow("macros, as RFC-1215")
            << module("RFC-1215",
                   "TRAP-TYPE MACRO ::= BEGIN TYPE NOTATION ::= \"ENTERPRISE\" value "
                   "VALUE NOTATION ::= value(VALUE INTEGER) END")
            << "Module RFC-1215 defines only macros (TRAP-TYPE), no MIB nodes";
        // A file path built from a fixture folder macro rather than module text; its macros are
        // named in the order the file defines them.
        QTest::newRow("macros, the SNMPv2-CONF fixture")
            << QByteArray(TARVIK_MIB_FIXTURES "/SNMPv2-CONF")
            << "Module SNMPv2-CONF defines only macros (OBJECT-GROUP, NOTIFICATION-GROUP, "
               "MODULE-COMPLIANCE, AGENT-CAPABILITIES), no MIB nodes";
        QTest::newRow("types") << module("T", "Small ::= INTEGER (0..7) Name ::= OCTET STRING")
                               << "Module T defines only types, no MIB nodes";
        QTest::newRow("types and macros")
            << module("T", "Small ::= INTEGER (0..7) OBJECT-TYPE MACRO ::= BEGIN END")
            << "Module T defines only types and macros, no MIB nodes";
        // An empty body gives the same message as the empty module in malformed().
        QTest::newRow("nothing") << module("E", "") << "File is empty or is not encoded as ASCII";
    }
    // Loaded first, a module without nodes fails with 1002; once nodes exist the same source loads
    // with 0.
    void moduleWithoutNodesSaysWhatItHolds()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, error);
        Browser b;
        QCOMPARE(b.config("AutoLoadMibs=false"), 0);
        QCOMPARE(b.load(source), 1002);
        // Only the end is compared, since a positional prefix comes before the message.
        QVERIFY2(b.lastError().endsWith(QLatin1String(": ") + error), qPrintable(b.lastError()));
        // After other modules it adds nothing and is no error.
        QCOMPARE(b.load(kSystemMib), 0);
        Browser later;
        QCOMPARE(later.config("AutoLoadMibs=false"), 0);
        QCOMPARE(later.load(kSystemMib), 0);
        QCOMPARE(later.load(source), 0);
    }

    // With CheckNoKnownRoots on, an orphaned node fails the load with 1005 instead of warning.
    void checkNoKnownRootsFailsTheLoad()
    {
        Browser b;
        QCOMPARE(b.config("CheckNoKnownRoots=1"), 0);
        QCOMPARE(b.load("A DEFINITIONS ::= BEGIN x OBJECT IDENTIFIER ::= { nowhere 1 } END"), 1005);
        // The failure replaces the warning: no kError event is raised.
        QVERIFY(b.of(mib::kError).isEmpty());
        // The parent that was never found is listed by name, with a trailing space and a CRLF.
        QCOMPARE(b.configValue("UndefinedSymbols"), QStringLiteral("nowhere \r\n"));
        // Beside a node that links, as alone.
        QCOMPARE(b.load(QByteArray(kBase) + "y OBJECT IDENTIFIER ::= { elsewhere 1 } END"), 1005);
    }

    // Sub-identifiers of the whole 32 bits are kept and written as the unsigned numbers they are.
    void largestSubIdentifier()
    {
        // 4294967295 is 2^32 - 1, the largest value that fits in 32 bits.
        Browser b;
        QCOMPARE(b.load(module("A", "x OBJECT IDENTIFIER ::= { iso 4294967295 7 }")), 0);
        QCOMPARE(b.select("x"), 0);
        QCOMPARE(b.text(mib::kNodeOid), QStringLiteral("1.4294967295.7"));
        // The unnamed arc between iso and x can be selected by its numeric path.
        QCOMPARE(b.select("1.4294967295"), 0);
        // Clears the events raised so far, so only the listing's output is counted.
        b.take();
        QCOMPARE(b.call(mib::kListSuccessors), 0);
        const QList<Event> nodes = b.of(mib::kMibNode);
        // The listing holds the selected arc itself and x below it; args[1] carries each node's
        // OID.
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(nodes[1].args[1], QStringLiteral("1.4294967295.7"));
    }

    // Definitions meeting in the tree, each row a sequence of module texts and the OID,
    // defining modules and warnings that selecting `select` then shows.
    void tree_data()
    {
        // Loaded in order, each one expected to return 0.
        QTest::addColumn<QList<QByteArray>>("sources");
        QTest::addColumn<QByteArray>("select");
        // The OID expected for the selected node.
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QString>("labelPath");
        // kError events expected after the no-known-root ones are dropped.
        QTest::addColumn<QStringList>("warnings");
        const QByteArray org = "org OBJECT IDENTIFIER ::= { iso 3 }";
        QTest::newRow("implicit arcs") << QList<QByteArray> { module(
            "A", "internet OBJECT IDENTIFIER ::= { iso org(3) dod(6) 1 }") }
                                       << QByteArray("dod") << "1.3.6"
                                       << "iso.org.dod" << QStringList();
        // The same label at the same OID in a second module joins the existing node rather than
        // raising an error.
        QTest::newRow("same node in two modules merges")
            << QList<QByteArray> { module("A", org + " x OBJECT IDENTIFIER ::= { org 1 }"),
                   module("B", "x OBJECT IDENTIFIER ::= { org 1 }") }
            << QByteArray("x") << "1.3.1"
            << "iso.org.x" << QStringList();
        // A different label for a taken OID is refused, and the numeric path "org.1" still reaches
        // the first definition, x.
        QTest::newRow("redefinition refused")
            << QList<QByteArray> { module("A", org + " x OBJECT IDENTIFIER ::= { org 1 }"),
                   module("B", "y OBJECT IDENTIFIER ::= { org 1 }") }
            << QByteArray("org.1") << "1.3.1"
            << "iso.org.x"
            << QStringList { "1003  62: Attempt to redefine the existing MibNode [y]" };
        // leaf's statement creates an unnamed arc at 1.3.1; when B defines branch there, the arc
        // takes branch's label and leaf's path shows it.
        QTest::newRow("placeholder takes the real label")
            << QList<QByteArray> { module("A", org + " leaf OBJECT IDENTIFIER ::= { org 1 2 }"),
                   module("B", "branch OBJECT IDENTIFIER ::= { org 1 }") }
            << QByteArray("leaf") << "1.3.1.2"
            << "iso.org.branch.leaf" << QStringList();
        // leaf waits for branch and branch waits for org; all link by the end of the same module.
        QTest::newRow("child before its parent in one module")
            << QList<QByteArray> { module("A",
                   "leaf OBJECT IDENTIFIER ::= { branch 2 } " + org
                       + " branch OBJECT IDENTIFIER ::= { org 1 }") }
            << QByteArray("leaf") << "1.3.1.2"
            << "iso.org.branch.leaf" << QStringList();
        // B's node waits across loads until C defines "later"; B's load still returns 0 since
        // CheckNoKnownRoots is off.
        QTest::newRow("linked by a later load, selected by label")
            << QList<QByteArray> { module("A", org),
                   module("B", "late OBJECT IDENTIFIER ::= { later 5 }"),
                   module("C", "later OBJECT IDENTIFIER ::= { org 4 }") }
            << QByteArray("late") << "1.3.4.5"
            << "iso.org.later.late" << QStringList();
        // The same label under two OIDs in two modules: the module prefix picks which one, while
        // the label path reads the same for both.
        QTest::newRow("one label in two modules, first")
            << QList<QByteArray> { module("A", org + " x OBJECT IDENTIFIER ::= { org 1 }"),
                   module("B", "x OBJECT IDENTIFIER ::= { org 2 }") }
            << QByteArray("A!x") << "1.3.1"
            << "iso.org.x" << QStringList();
        QTest::newRow("one label in two modules, second")
            << QList<QByteArray> { module("A", org + " x OBJECT IDENTIFIER ::= { org 1 }"),
                   module("B", "x OBJECT IDENTIFIER ::= { org 2 }") }
            << QByteArray("B!x") << "1.3.2"
            << "iso.org.x" << QStringList();
        // The loop never links but does not block org from being selected.
        QTest::newRow("parent loop stays pending") << QList<QByteArray> { module(
            "A", org + " a OBJECT IDENTIFIER ::= { b 1 } b OBJECT IDENTIFIER ::= { a 1 }") }
                                                   << QByteArray("org") << "1.3"
                                                   << "iso.org" << QStringList();
    }
    // Each source must load with 0 before any selection is made.
    void tree()
    {
        QFETCH(QList<QByteArray>, sources);
        QFETCH(QByteArray, select);
        QFETCH(QString, oid);
        QFETCH(QString, labelPath);
        QFETCH(QStringList, warnings);
        Browser b;
        QCOMPARE(b.config("AutoLoadMibs=false"), 0);
        for (const QByteArray &source : sources)
            QCOMPARE(b.load(source), 0);
        // Rows whose nodes wait across loads raise no-known-root warnings (code 1005) on the way;
        // they are dropped so only the warnings the row lists are compared.
        b.events.removeIf([](const Event &e) { return e.args.value(0) == QLatin1String("1005"); });
        QCOMPARE(errorsOf(b), warnings);
        QCOMPARE(b.select(select), 0);
        QCOMPARE(b.text(mib::kNodeOid), oid);
        QCOMPARE(b.text(mib::kNodeLabelPath), labelPath);
    }

    // Unnamed arcs are named after the arc above them ("org-1", "org-1-2"): found by those names,
    // listed with them, and keeping them when the arc above takes a real label.
    void unnamedArcLabels_data()
    {
        // Module texts loaded in order with AutoLoadMibs off.
        QTest::addColumn<QList<QByteArray>>("sources");
        QTest::addColumn<QByteArray>("select");
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QString>("label");
        // The parent name a listing reports for the selected node, taken from args[8] of its
        // event.
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("labelPath");
        const QByteArray org = "org OBJECT IDENTIFIER ::= { iso 3 } ";
        // leaf at 1.3.1.2.3 needs arcs 1 and 2 below org, which get the labels org-1 and org-1-2.
        QTest::newRow("chain") << QList<QByteArray> { module(
            "A", org + "leaf OBJECT IDENTIFIER ::= { org 1 2 3 }") }
                               << QByteArray("org-1-2") << "1.3.1.2"
                               << "org-1-2"
                               << "org-1"
                               << "iso.org.org-1.org-1-2";
        // The generated labels also work as steps of a label path.
        QTest::newRow("selected by path")
            << QList<QByteArray> { module("A", org + "leaf OBJECT IDENTIFIER ::= { org 1 2 3 }") }
            << QByteArray("org.org-1.org-1-2.leaf") << "1.3.1.2.3"
            << "leaf"
            << "org-1-2"
            << "iso.org.org-1.org-1-2.leaf";
        // branch gives arc 1 a real label; the arc below keeps org-1-2 but now has branch as its
        // parent.
        QTest::newRow("arc above takes a real label")
            << QList<QByteArray> { module("A", org + "leaf OBJECT IDENTIFIER ::= { org 1 2 3 }"),
                   module("B", "branch OBJECT IDENTIFIER ::= { org 1 }") }
            << QByteArray("org-1-2") << "1.3.1.2"
            << "org-1-2"
            << "branch"
            << "iso.org.branch.org-1-2";
        // A new unnamed arc renames the placeholder in its place.
        QTest::newRow("arc above takes a real label, then more arcs")
            << QList<QByteArray> { module("A", org + "leaf OBJECT IDENTIFIER ::= { org 1 2 3 }"),
                   module("B", "branch OBJECT IDENTIFIER ::= { org 1 }"),
                   module("C", "more OBJECT IDENTIFIER ::= { branch 2 4 5 }") }
            << QByteArray("branch-2-4") << "1.3.1.2.4"
            << "branch-2-4"
            << "branch-2"
            << "iso.org.branch.branch-2.branch-2-4";
        // A later statement in the same module can use a generated label as its parent.
        QTest::newRow("parent named by an unnamed arc's label") << QList<QByteArray> { module("A",
            org
                + "leaf OBJECT IDENTIFIER ::= { org 1 2 3 } "
                  "other OBJECT IDENTIFIER ::= { org-1-2 9 }") } << QByteArray("other")
                                                                << "1.3.1.2.9"
                                                                << "other"
                                                                << "org-1-2"
                                                                << "iso.org.org-1.org-1-2.other";
        // The generated labels come from "later" even though leaf's statement is read before later
        // is defined.
        QTest::newRow("chain waiting for its top") << QList<QByteArray> { module("A",
            "leaf OBJECT IDENTIFIER ::= { later 1 2 3 } " + org
                + "later OBJECT IDENTIFIER ::= { org 4 }") }
                                                   << QByteArray("later-1-2") << "1.3.4.1.2"
                                                   << "later-1-2"
                                                   << "later-1"
                                                   << "iso.org.later.later-1.later-1-2";
        // 3000000000 is past 2^31 but within 32 bits, and the label writes it as the unsigned
        // number it is.
        QTest::newRow("arcs past 31 bits") << QList<QByteArray> { module(
            "A", org + "leaf OBJECT IDENTIFIER ::= { org 3000000000 5 6 }") }
                                           << QByteArray("org-3000000000-5") << "1.3.3000000000.5"
                                           << "org-3000000000-5"
                                           << "org-3000000000"
                                           << "iso.org.org-3000000000.org-3000000000-5";
        // A label that already holds a hyphen is used whole as the prefix: my-org gives my-org-1.
        QTest::newRow("hyphenated label above") << QList<QByteArray> { module("A",
            org
                + "my-org OBJECT IDENTIFIER ::= { org 7 } "
                  "leaf OBJECT IDENTIFIER ::= { my-org 1 2 }") }
                                                << QByteArray("my-org-1") << "1.3.7.1"
                                                << "my-org-1"
                                                << "my-org"
                                                << "iso.org.my-org.my-org-1";
    }
    // Checks the generated label three ways: by selection, in a listing's first record, and by
    // selecting the bare label again.
    void unnamedArcLabels()
    {
        QFETCH(QList<QByteArray>, sources);
        QFETCH(QByteArray, select);
        QFETCH(QString, oid);
        QFETCH(QString, label);
        QFETCH(QString, parentName);
        QFETCH(QString, labelPath);
        Browser b;
        QCOMPARE(b.config("AutoLoadMibs=false"), 0);
        for (const QByteArray &source : sources)
            QCOMPARE(b.load(source), 0);
        QCOMPARE(errorsOf(b), QStringList());
        QCOMPARE(b.select(select), 0);
        QCOMPARE(b.text(mib::kNodeOid), oid);
        QCOMPARE(b.text(mib::kNodeLabel), label);
        QCOMPARE(b.text(mib::kNodeLabelPath), labelPath);
        // Clears the load's events so nodes[0] below is the listing's own first record.
        b.take();
        // The successor listing starts with the selected node itself, as the checks on nodes[0]
        // show.
        QCOMPARE(b.call(mib::kListSuccessors), 0);
        const QList<Event> nodes = b.of(mib::kMibNode);
        QVERIFY(!nodes.isEmpty());
        QCOMPARE(nodes[0].args[0], label);
        QCOMPARE(nodes[0].args[1], oid);
        QCOMPARE(nodes[0].args[8], parentName);
        // Found again by its label, from the root down.
        QCOMPARE(b.select(label.toLatin1()), 0);
        QCOMPARE(b.text(mib::kNodeOid), oid);
        QCOMPARE(b.configValue("UndefinedSymbols"), QString());
    }

    // AutoLoadMibs stays at its default here; the two loads still add no undefined symbols.
    void mergeKeepsEveryDefiningModule()
    {
        Browser b;
        QCOMPARE(b.load(module(
                     "A", "org OBJECT IDENTIFIER ::= { iso 3 } x OBJECT IDENTIFIER ::= { org 1 }")),
            0);
        QCOMPARE(b.load(module("B", "x OBJECT IDENTIFIER ::= { org 1 }")), 0);
        QCOMPARE(b.select("org"), 0);
        QCOMPARE(b.call(mib::kListChildren), 0);
        const QList<Event> nodes = b.of(mib::kMibNode);
        QCOMPARE(nodes.size(), 1);
        // args[10] lists the defining modules comma-separated, in load order.
        QCOMPARE(nodes[0].args[10], QStringLiteral("A,B"));
        QCOMPARE(b.configValue("UndefinedSymbols"), QString());
    }

    // strict chooses whether a path that goes past known nodes fails or makes a temporary node.
    void selection_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("oid");
        // The OID text is read back as it is written.
        QTest::newRow("numeric") << QByteArray("1.3.6.1") << true << 0 << "internet"
                                 << "1.3.6.1";
        // A leading dot is accepted and ignored.
        QTest::newRow("leading dot") << QByteArray(".1.3.6.1") << true << 0 << "internet"
                                     << "1.3.6.1";
        QTest::newRow("label path") << QByteArray("iso.org.dod.internet") << true << 0 << "internet"
                                    << "1.3.6.1";
        // A colon works as a separator: "1:3" selects org at 1.3.
        QTest::newRow("hex after colon") << QByteArray("1:3") << true << 0 << "org"
                                         << "1.3";
        // A label followed by numbers walks down from that label: system.1 is sysDescr.
        QTest::newRow("label and numbers") << QByteArray("system.1") << true << 0 << "sysDescr"
                                           << "1.3.6.1.2.1.1.1";
        QTest::newRow("module and label")
            << QByteArray("TEST-SYSTEM-MIB!sysState") << true << 0 << "sysState"
            << "1.3.6.1.2.1.1.2";
        // A module prefix that names no loaded module fails even when the label exists.
        QTest::newRow("wrong module") << QByteArray("OTHER-MIB!sysState") << true << 1003 << ""
                                      << "";
        // The empty text selects a root above iso that has an empty label and an empty OID.
        QTest::newRow("empty selects the root") << QByteArray("") << true << 0 << ""
                                                << "";
        // In strict mode an instance suffix past a leaf is not a node.
        QTest::newRow("instance, strict") << QByteArray("sysDescr.0") << true << 1003 << ""
                                          << "";
        // With strict off, the same text yields a temporary node named after the whole text, one
        // arc below sysDescr.
        QTest::newRow("instance, temporary node")
            << QByteArray("sysDescr.0") << false << 0 << "sysDescr.0"
            << "1.3.6.1.2.1.1.1.0";
        // Even with strict off, the first component must be a known label.
        QTest::newRow("unknown first component") << QByteArray("nosuch.1") << false << 1003 << ""
                                                 << "";
        // After the "V1TRAP::" prefix come an enterprise, a dot and the trap, here its number in
        // hex; for a trap kNodeOid reads back the enterprise label, "snmp".
        QTest::newRow("v1 trap by hex number")
            << QByteArray("V1TRAP::snmp.0x3") << true << 0 << "linkUp"
            << "snmp";
        // The prefix and the trap name are matched without regard to case, and the enterprise may
        // be given as a numeric OID.
        QTest::newRow("v1 trap, lower case, by name")
            << QByteArray("v1trap::1.3.6.1.2.1.11.LINKUP") << true << 0 << "linkUp"
            << "snmp";
        // linkUp's enterprise is snmp, not system, so no trap 3 exists under system.
        QTest::newRow("v1 trap of another enterprise")
            << QByteArray("V1TRAP::system.3") << true << 1003 << ""
            << "";
        // Without a dot after the enterprise there is no trap part to look up.
        QTest::newRow("v1 trap without dot") << QByteArray("V1TRAP::snmp") << true << 1003 << ""
                                             << "";
    }
    // Each row starts from internet selected, so a failed selection can be seen to leave it
    // unchanged.
    void selection()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, strict);
        QFETCH(int, code);
        QFETCH(QString, label);
        QFETCH(QString, oid);
        Browser b;
        QCOMPARE(b.load(kSystemMib), 0);
        // Sets the strictness directly through the component's C entry point; it returns 0 when
        // the property is accepted.
        QCOMPARE(MibBrowser_Set(b.component(), mib::kStrictSelection, 0, strict ? 1 : 0, 0), 0);
        QCOMPARE(b.select("internet"), 0);
        QCOMPARE(b.select(text), code);
        QCOMPARE(b.lastErrorCode(), code);
        if (code != 0) {
            // Trap failures name only the text after the eight-character "V1TRAP::" prefix; other
            // failures name the whole text.
            const bool trap = text.toUpper().startsWith("V1TRAP::");
            QCOMPARE(b.lastError(),
                trap ? QStringLiteral("SNMP V1 Trap \"%1\" could not be located.")
                           .arg(QString::fromLatin1(text.mid(8)))
                     : QStringLiteral("Mibnode \"%1\" could not be located.")
                           .arg(QString::fromLatin1(text)));
            QCOMPARE(b.text(mib::kNodeLabel), QStringLiteral("internet")); // unchanged
            return;
        }
        QCOMPARE(b.text(mib::kNodeLabel), label);
        QCOMPARE(b.text(mib::kNodeOid), oid);
    }

    // CacheDescriptions on keeps the descriptions read from the text, so kNodeDescription can be
    // read without a file.
    void nodeProperties()
    {
        Browser b;
        QCOMPARE(b.config("CacheDescriptions=true"), 0);
        QCOMPARE(b.load(kSystemMib), 0);
        QCOMPARE(b.select("sysState"), 0);
        QCOMPARE(b.number(mib::kNodeAccess), 4);
        QCOMPARE(b.number(mib::kNodeSyntax), 2);
        QCOMPARE(b.text(mib::kNodeSyntaxText), QStringLiteral("INTEGER { up(1), down(2) }"));
        QCOMPARE(b.number(mib::kNodeType), 0);
        QCOMPARE(b.text(mib::kNodeTypeName), QStringLiteral("OBJECT-TYPE"));
        QCOMPARE(b.text(mib::kNodeModuleName), QStringLiteral("TEST-SYSTEM-MIB"));
        QCOMPARE(b.number(mib::kNodeSubId), 2);
        // ReturnEnumValues follows the selected node: the enumeration of sysState, then nothing
        // for sysDescr.
        QCOMPARE(b.configValue("ReturnEnumValues"), QStringLiteral("up(1), down(2)"));
        QCOMPARE(b.select("sysDescr"), 0);
        // The run of spaces inside the text becomes one, and the line break becomes CRLF with the
        // next line's indentation dropped.
        QCOMPARE(b.text(mib::kNodeDescription),
            QStringLiteral("The system's description,\r\nover two lines."));
        QCOMPARE(b.configValue("ReturnEnumValues"), QString());
        // An id offset by 20000 still reads sysDescr's sub-identifier, 1, while an unknown id, 77,
        // reads 0 and leaves no error code.
        QCOMPARE(b.number(20000 + mib::kNodeSubId), 1);
        QCOMPARE(b.number(77), 0);
        QCOMPARE(b.lastErrorCode(), 0);
        // The label is read-only: setting it returns -1.
        QCOMPARE(MibBrowser_Set(b.component(), mib::kNodeLabel, 0, 0, 0), -1);
    }

    // Successors of system come in tree order and start with system itself; take() hands over each
    // batch and clears it.
    void listings()
    {
        Browser b;
        QCOMPARE(b.load(kSystemMib), 0);
        QCOMPARE(b.select("system"), 0);
        QCOMPARE(b.call(mib::kListSuccessors), 0);
        QStringList seen;
        for (const Event &e : b.take())
            seen << e.args[0] + QLatin1Char('=') + e.args[1];
        QCOMPARE(seen,
            QStringList({ "system=1.3.6.1.2.1.1", "sysDescr=1.3.6.1.2.1.1.1",
                "sysState=1.3.6.1.2.1.1.2" }));
        // Lists both kinds of trap in the module: the TRAP-TYPE record first, then the
        // NOTIFICATION-TYPE one.
        QCOMPARE(b.call(mib::kListTraps), 0);
        const QList<Event> traps = b.take();
        QCOMPARE(traps.size(), 2);
        // A TRAP-TYPE record holds its name, number, enterprise, variables in braces and the
        // module name among the fields compared here.
        QCOMPARE(traps[0].args,
            QStringList({ "linkUp", "3", "snmp", "{sysDescr}", "", "0", "TEST-SYSTEM-MIB", "" }));
        // The notification's number is its last arc, 1, and its parent is the unnamed arc 0 under
        // snmp, labelled snmp-0; its objects are comma-separated without braces.
        QCOMPARE(traps[1].args.mid(0, 4),
            QStringList({ "coldStart", "1", "snmp-0", "sysDescr,sysState" }));
    }

    // Nodes are freed only by reset and ReleaseTempNodes: both are refused while a listing
    // runs, a load from a handler is not.
    void busyFromHandlers_data()
    {
        // The listing whose handler makes the nested calls.
        QTest::addColumn<int>("method");
        QTest::newRow("listChildren") << int(mib::kListChildren);
        QTest::newRow("listSuccessors") << int(mib::kListSuccessors);
        QTest::newRow("listTraps") << int(mib::kListTraps);
    }
    // The handler makes its calls from inside the first event it sees: reset and ReleaseTempNodes
    // must return 1006, a nested listSuccessors is refused only inside listTraps, and a load goes
    // through.
    void busyFromHandlers()
    {
        QFETCH(int, method);
        Browser b;
        QCOMPARE(b.load(kSystemMib), 0);
        QCOMPARE(b.select("mib-2"), 0);
        QList<int> codes;
        // Only the first qualifying event makes the nested calls; later events return at once.
        bool done = false;
        // For listTraps, inside its walk for notifications (after the trap records).
        b.handler = [&](const Event &e) {
            // For listTraps the calls wait for the coldStart record, which comes after the
            // TRAP-TYPE record.
            if (done || (method == mib::kListTraps && e.args[0] != QLatin1String("coldStart")))
                return;
            done = true;
            codes << b.call(mib::kReset) << b.config("ReleaseTempNodes")
                  << b.call(mib::kListSuccessors)
                  << b.load(module("LATE", "late OBJECT IDENTIFIER ::= { mib-2 99 }"));
        };
        QCOMPARE(b.call(method), 0);
        const int nested = method == mib::kListTraps ? 1006 : 0;
        QCOMPARE(codes, QList<int>({ 1006, 1006, nested, 0 }));
        // Cleared before the later calls, so they raise no nested calls of their own.
        b.handler = nullptr;
        // The module loaded from inside the handler stays after the listing ends.
        QCOMPARE(b.select("late"), 0);
        // Outside a listing reset succeeds and drops every loaded node, including late.
        QCOMPARE(b.call(mib::kReset), 0);
        QCOMPARE(b.select("late"), 1003);
    }

    void settings_data()
    {
        // Assignments applied in order; the entry "reset" calls kReset instead.
        QTest::addColumn<QByteArrayList>("sets");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("answer");
        QTest::newRow("AutoLoadMibs default")
            << QByteArrayList() << QByteArray("AutoLoadMibs") << "true";
        // Setting names are matched without regard to case.
        QTest::newRow("CacheMibs default") << QByteArrayList() << QByteArray("cachemibs") << "true";
        QTest::newRow("CacheDescriptions default")
            << QByteArrayList() << QByteArray("CacheDescriptions") << "false";
        // YES switches a flag on as well as true and 1 do.
        QTest::newRow("flag set with YES") << QByteArrayList { "CacheDescriptions=YES" }
                                           << QByteArray("CacheDescriptions") << "true";
        // Any text other than the accepted true forms switches a flag off, "on" included.
        QTest::newRow("other texts are off") << QByteArrayList { "CheckNoKnownRoots=on" }
                                             << QByteArray("CheckNoKnownRoots") << "false";
        // Switching auto-loading on sets CacheMibs back to true, even after it was set false.
        QTest::newRow("auto-loading switches caching on") << QByteArrayList { "CacheMibs=false",
            "AutoLoadMibs=1" } << QByteArray("CacheMibs") << "true";
        // The quotes and the spaces around the value are stripped.
        QTest::newRow("folder") << QByteArrayList { "MibFolder= \"/tmp/mibs\" " }
                                << QByteArray("MibFolder") << "/tmp/mibs";
        // An unknown name is accepted with 0 and reads back empty.
        QTest::newRow("unknown name")
            << QByteArrayList { "NoSuchSetting=1" } << QByteArray("NoSuchSetting") << "";
        // Reset keeps the folder while restoring the other settings to their defaults.
        QTest::newRow("reset keeps the folder") << QByteArrayList { "MibFolder=/x", "CacheMibs=0",
            "reset" } << QByteArray("MibFolder") << "/x";
        QTest::newRow("reset restores caching")
            << QByteArrayList { "CacheMibs=0", "reset" } << QByteArray("CacheMibs") << "true";
    }
    // A failed selection first sets lastError, so the test can show that settings leave it alone
    // while reset clears it.
    void settings()
    {
        QFETCH(QByteArrayList, sets);
        QFETCH(QByteArray, query);
        QFETCH(QString, answer);
        Browser b;
        QCOMPARE(b.select("nosuch"), 1003);
        const QString error = b.lastError();
        for (const QByteArray &set : sets) {
            if (set == "reset") {
                QCOMPARE(b.call(mib::kReset), 0);
                QCOMPARE(b.lastError(), QString());
                continue;
            }
            QString value;
            // A plain assignment returns nothing in the value argument.
            QCOMPARE(b.config(set, &value), 0);
            QCOMPARE(value, QString());
        }
        QCOMPARE(b.configValue(query), answer);
        if (!sets.contains("reset"))
            QCOMPARE(b.lastError(), error); // settings leave the last failure's text
    }

    // With strict selection off, sysDescr.0 becomes a temporary node; releasing temporary nodes
    // frees it and the selection falls back to iso.
    void releaseTempNodes()
    {
        Browser b;
        QCOMPARE(b.load(kSystemMib), 0);
        QCOMPARE(MibBrowser_Set(b.component(), mib::kStrictSelection, 0, 0, 0), 0);
        QCOMPARE(b.select("sysDescr.0"), 0);
        QCOMPARE(b.text(mib::kNodeLabel), QStringLiteral("sysDescr.0"));
        QCOMPARE(b.config("ReleaseTempNodes"), 0);
        QCOMPARE(b.text(mib::kNodeLabel), QStringLiteral("iso"));
    }

    // One full copy of the test module and one cut short inside a string, both loaded from files
    // in a temporary folder.
    void loadMibTextAndFiles()
    {
        QTemporaryDir dir;
        const QString full = dir.filePath(QStringLiteral("SYS"));
        const QString truncated = dir.filePath(QStringLiteral("CUT"));
        QVERIFY(writeFile(full, kSystemMib));
        QByteArray cut(kSystemMib);
        // Renamed so the cut copy is not refused as a second module named TEST-SYSTEM-MIB.
        cut.replace("TEST-SYSTEM-MIB", "CUT-MIB");
        // Cutting 16 characters past the start of DESCRIPTION "Started keeps only DESCRIPTION
        // "Sta, ending inside an unclosed quote.
        cut.truncate(cut.indexOf("DESCRIPTION \"Started") + 16);
        QVERIFY(writeFile(truncated, cut));
        Browser b;
        QCOMPARE(b.load(full.toLatin1()), 0);
        QCOMPARE(b.load(truncated.toLatin1()), 1002);
        // A file's error text starts with its path and a space.
        QVERIFY(b.lastError().startsWith(truncated + QLatin1Char(' ')));
        // A file that does not exist returns 3.
        QCOMPARE(b.load(dir.filePath(QStringLiteral("MISSING")).toLatin1()), 3);
        QCOMPARE(b.select("sysDescr"), 0);
        QCOMPARE(b.text(mib::kNodeFileName), full);
        // Read back from the file, then kept: a changed file no longer matters.
        QCOMPARE(b.text(mib::kNodeDescription),
            QStringLiteral("The system's description,\r\nover two lines."));
        // The file changes on disk after the description was first read.
        QVERIFY(writeFile(full, QByteArray(kSystemMib).replace("system's", "other")));
        QCOMPARE(b.select("sysState"), 0);
        QCOMPARE(b.select("sysDescr"), 0);
        QCOMPARE(b.text(mib::kNodeDescription),
            QStringLiteral("The system's description,\r\nover two lines."));
        // From a text, a description is kept only when asked to.
        QCOMPARE(
            b.load(module("B", "n OBJECT-IDENTITY STATUS current DESCRIPTION \"d\" ::= { org 9 }")),
            0);
        QCOMPARE(b.select("n"), 0);
        QCOMPARE(b.text(mib::kNodeDescription), QString());
        QCOMPARE(b.config("CacheDescriptions=1"), 0);
        QCOMPARE(
            b.load(module("C", "m OBJECT-IDENTITY STATUS current DESCRIPTION \"d\" ::= { org 8 }")),
            0);
        QCOMPARE(b.select("m"), 0);
        // Once CacheDescriptions is on, a description read from text is kept.
        QCOMPARE(b.text(mib::kNodeDescription), QStringLiteral("d"));
    }

    // The list of loaded sources: caching, cycles, names that are never opened, and a failed
    // load that takes back only what it added.
    void loadedSources()
    {
        QTemporaryDir dir;
        // Each fixture's path inside the temporary folder, as bytes for load.
        auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)).toLatin1(); };
        QVERIFY(writeFile(path("ROOT"), module("ROOT", "org OBJECT IDENTIFIER ::= { iso 3 }")));
        // A second file that defines the same module name, ROOT.
        QVERIFY(
            writeFile(path("ROOT-COPY"), module("ROOT", "org OBJECT IDENTIFIER ::= { iso 3 }")));
        // CYCLE-A and CYCLE-B import from each other, so loading either pulls in the other.
        QVERIFY(writeFile(path("CYCLE-A"),
            module("CYCLE-A",
                "IMPORTS b FROM CYCLE-B org FROM ROOT; a OBJECT IDENTIFIER ::= { org 1 }")));
        QVERIFY(writeFile(path("CYCLE-B"),
            module("CYCLE-B", "IMPORTS a FROM CYCLE-A; b OBJECT IDENTIFIER ::= { a 1 }")));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
        // A file in a subfolder, reachable only through a module name that holds a path.
        QVERIFY(
            writeFile(path("sub/EVIL"), module("EVIL", "evil OBJECT IDENTIFIER ::= { iso 66 }")));
        // Imports whose module names hold path parts; load must report both as not found without
        // opening them.
        QVERIFY(writeFile(path("UNSAFE"),
            module("UNSAFE",
                "IMPORTS evil FROM sub/EVIL x FROM ../UNSAFE; u OBJECT IDENTIFIER ::= { iso 5 }")));

        {
            Browser b;
            QCOMPARE(b.config("MibFolder=" + dir.path().toLatin1()), 0);
            QCOMPARE(b.load(path("ROOT")), 0);
            QVERIFY(writeFile(path("ROOT"), "broken"));
            // Loading the same path again returns 0 from the cache, even though the file now holds
            // garbage.
            QCOMPARE(b.load(path("ROOT")), 0); // cached: not read again
            // Another file defining module ROOT is refused with -3 since ROOT is already loaded.
            QCOMPARE(b.load(path("ROOT-COPY")), -3);
            QCOMPARE(b.load(path("ROOT-COPY")), -3); // the earlier module's name stays
            // Restores ROOT for the blocks below, which import org from it.
            QVERIFY(writeFile(path("ROOT"), module("ROOT", "org OBJECT IDENTIFIER ::= { iso 3 }")));
        }
        // The import cycle must resolve with caching on and off.
        for (const bool cache : { true, false }) {
            Browser b;
            QCOMPARE(b.config("MibFolder=" + dir.path().toLatin1()), 0);
            QCOMPARE(b.config(cache ? "CacheMibs=1" : "CacheMibs=0"), 0);
            QCOMPARE(b.load(path("CYCLE-A")), 0);
            QCOMPARE(b.select("CYCLE-B!b"), 0);
            // b sits under a, which sits at 1.3.1 under org.
            QCOMPARE(b.text(mib::kNodeOid), QStringLiteral("1.3.1.1"));
        }
        {
            Browser b;
            QCOMPARE(b.config("MibFolder=" + dir.path().toLatin1()), 0);
            QCOMPARE(b.load(path("UNSAFE")), 0);
            // Module names holding path parts get code 3, as a missing file does, and the load
            // still returns 0.
            QCOMPARE(errorsOf(b),
                QStringList({ "3 Could not find module \"sub/EVIL\".",
                    "3 Could not find module \"../UNSAFE\"." }));
            QCOMPARE(b.select("evil"), 1003);
        }
        {
            // A failed load leaves the modules it loaded on the way and can be retried.
            Browser b;
            QCOMPARE(b.config("MibFolder=" + dir.path().toLatin1()), 0);
            // LATER imports ROOT and then breaks off inside an OID value.
            QVERIFY(writeFile(path("LATER"),
                "LATER DEFINITIONS ::= BEGIN IMPORTS org FROM ROOT; x OBJECT IDENTIFIER ::= { org "
                "7"));
            // The load fails, but ROOT, pulled in by the import, stays loaded.
            QCOMPARE(b.load(path("LATER")), 1002);
            // -3 shows that module ROOT is still there after the failed load.
            QCOMPARE(b.load(path("ROOT-COPY")), -3);
            QVERIFY(writeFile(path("LATER"),
                module("LATER", "IMPORTS org FROM ROOT; x OBJECT IDENTIFIER ::= { org 7 }")));
            // The rewritten file loads: the failed attempt did not leave LATER marked as loaded.
            QCOMPARE(b.load(path("LATER")), 0);
            QCOMPARE(b.select("x"), 0);
            QCOMPARE(b.text(mib::kNodeOid), QStringLiteral("1.3.7"));
        }
    }

    // Nesting far beyond the SMI's 128 sub-identifiers, on a small stack: whatever the order
    // of the definitions, the tree stops at 128 and everything deeper is refused or pending.
    // A chain defined before its top (linked among themselves while pending) at two lengths.
    void deepNesting_data()
    {
        // One of the DefinitionOrder values.
        QTest::addColumn<int>("order");
        // Number of nodes in the chain n0 to n<depth-1>.
        QTest::addColumn<int>("depth");
        QTest::newRow("parents first") << int(ParentsFirst) << 2000;
        QTest::newRow("children first") << int(ChildrenFirst) << 2000;
        QTest::newRow("top last, 2000") << int(TopLast) << 2000;
        QTest::newRow("top last, 20000") << int(TopLast) << 20000;
        QTest::newRow("children first, 20000") << int(ChildrenFirst) << 20000;
        QTest::newRow("top first then deepest, 2000") << int(TopFirstThenDeepest) << 2000;
        QTest::newRow("top first then deepest, 20000") << int(TopFirstThenDeepest) << 20000;
    }
    // Builds a chain of depth nodes under iso, orders it, adds one OID value that is too long,
    // then loads and checks it on a thread with a 256 KiB stack.
    void deepNesting()
    {
        QFETCH(int, order);
        QFETCH(int, depth);
        QByteArrayList lines;
        // n0 is at 1.3, so n<i> has i + 2 sub-identifiers: n126 has 128, the most allowed, and
        // n127 is the first to be refused.
        lines << "n0 OBJECT IDENTIFIER ::= { iso 3 }";
        for (int i = 1; i < depth; ++i)
            lines << "n" + QByteArray::number(i) + " OBJECT IDENTIFIER ::= { n"
                    + QByteArray::number(i - 1) + " 1 }";
        // TopLast moves n0 from the front to the end; the other two orders reverse all or all but
        // the first statement.
        if (order == ChildrenFirst)
            std::reverse(lines.begin(), lines.end());
        else if (order == TopLast)
            lines.move(0, lines.size() - 1);
        else if (order == TopFirstThenDeepest)
            std::reverse(lines.begin() + 1, lines.end());
        // iso plus 200 arcs, 201 sub-identifiers, refused as too long.
        QByteArray longValue = "long OBJECT IDENTIFIER ::= { iso";
        for (int i = 0; i < 200; ++i)
            longValue += " 2";
        lines << longValue + " }";

        // Results carried out of the thread, since QCOMPARE is used only on the main thread; -1
        // marks a step that never ran.
        struct Run
        {
            QByteArray text;
            int load = -1;
            int listed = 0;
            int refused = 0;
            int reset = -1;
            QString deepestPath;
            int cutSelected = -1;
        } run;
        run.text = module("DEEP", lines.join('\n'));
        // A lambda without captures, so it converts to the plain function pointer pthread_create
        // takes.
        auto body = [](void *arg) -> void * {
            auto *r = static_cast<Run *>(arg);
            // Built and destroyed on the small stack, so the load, listings, reset and the
            // destructor all run within it.
            Browser b;
            r->load = b.load(r->text);
            // Counts only the refusals for length, from the positional text in args[1].
            for (const Event &e : b.of(mib::kError))
                r->refused += e.args[1].contains(QLatin1String("longer than 128")) ? 1 : 0;
            b.take();
            // The empty text selects the root, so the listing covers the whole tree.
            b.select("");
            b.call(mib::kListSuccessors);
            // Nodes beyond n126 must be neither linked nor listed.
            r->listed = int(b.of(mib::kMibNode).size());
            b.select("n126");
            r->deepestPath = b.text(mib::kNodeLabelPath);
            // n127 was refused, so selecting it must fail.
            r->cutSelected = b.select("n127");
            // Walks the whole tree, including its deepest part, on the small stack.
            b.call(mib::kListTraps);
            r->reset = b.call(mib::kReset);
            return nullptr;
        };
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        // A stack of 256 KiB, which each row's whole run must fit in, whatever the chain's length.
        pthread_attr_setstacksize(&attr, 256 * 1024);
        pthread_t thread;
        QCOMPARE(pthread_create(&thread, &attr, body, &run), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        QCOMPARE(run.load, 0);
        // n127 and long are the two refused; the nodes below n127 are neither refused nor linked.
        QCOMPARE(run.refused, 2); // the deepest arc of the chain and the long value
        QCOMPARE(run.listed, 128); // iso, then n0 (depth 2) to n126 (depth 128)
        QStringList path { QStringLiteral("iso") };
        for (int i = 0; i <= 126; ++i)
            path << QStringLiteral("n%1").arg(i);
        QCOMPARE(run.deepestPath, path.join(QLatin1Char('.')));
        QVERIFY(run.cutSelected != 0);
        QCOMPARE(run.reset, 0);
    }

    // Tens of thousands of siblings under one node, defined after their parent or before it
    // (all pending until the load ends), at two sizes: every one is linked once, in order.
    void manySiblings_data()
    {
        // When true, every child is read before top and waits until the end of the load.
        QTest::addColumn<bool>("parentLast");
        QTest::addColumn<int>("count");
        QTest::newRow("parent first, 5000") << false << 5000;
        QTest::newRow("parent first, 50000") << false << 50000;
        QTest::newRow("parent last, 5000") << true << 5000;
        QTest::newRow("parent last, 50000") << true << 50000;
    }
    void manySiblings()
    {
        QFETCH(bool, parentLast);
        QFETCH(int, count);
        QByteArrayList lines;
        // c<i> takes arc i under top, so listing order and label order agree.
        for (int i = 1; i <= count; ++i)
            lines << "c" + QByteArray::number(i) + " OBJECT IDENTIFIER ::= { top "
                    + QByteArray::number(i) + " }";
        // One taken number: refused as a redefinition, the first definition stays.
        lines << "again OBJECT IDENTIFIER ::= { top 7 }";
        const QByteArray top = "top OBJECT IDENTIFIER ::= { iso 3 }";
        // Appending top after "again" makes even the refused statement wait for its parent.
        if (parentLast)
            lines << top;
        else
            lines.prepend(top);

        Browser b;
        QCOMPARE(b.load(module("WIDE", lines.join('\n'))), 0);
        QStringList refused;
        for (const Event &e : b.of(mib::kError))
            refused << e.args[1];
        // Only "again" is refused; the tens of thousands of children raise nothing.
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QLatin1String("[again]")), qPrintable(refused[0]));
        b.take();
        QCOMPARE(b.select("top"), 0);
        QCOMPARE(b.call(mib::kListChildren), 0);
        const QList<Event> children = b.of(mib::kMibNode);
        QCOMPARE(children.size(), count);
        for (int i = 0; i < count; ++i) {
            // Checks each child in turn, failing with one message on the first out of order
            // instead of comparing the whole list.
            if (children[i].args[0] != QStringLiteral("c%1").arg(i + 1))
                QFAIL(qPrintable(QStringLiteral("child %1 is %2").arg(i).arg(children[i].args[0])));
        }
        // The last child, selected numerically, sits directly under top.
        QCOMPARE(b.select(QByteArray("1.3.") + QByteArray::number(count)), 0);
        QCOMPARE(b.text(mib::kNodeLabelPath), QStringLiteral("iso.top.c%1").arg(count));
        // The refused statement names no node; 1.3.7 still belongs to c7.
        QVERIFY(b.select("again") != 0);
    }

    // Shapes that once cost far more than their size, each at two sizes: everything they
    // define is linked where it belongs and found by its label and module.
    void linearShapes_data()
    {
        // One of the Shape values.
        QTest::addColumn<int>("shape");
        // How many statements, modules or imports the shape holds.
        QTest::addColumn<int>("count");
        QTest::newRow("unnamed arcs, 10") << int(UnnamedArcs) << 10;
        QTest::newRow("unnamed arcs, 40") << int(UnnamedArcs) << 40;
        QTest::newRow("imports as parents, 500") << int(ImportsAsParents) << 500;
        QTest::newRow("imports as parents, 5000") << int(ImportsAsParents) << 5000;
        QTest::newRow("one label, many parents, 300") << int(OneLabelManyParents) << 300;
        QTest::newRow("one label, many parents, 3000") << int(OneLabelManyParents) << 3000;
        QTest::newRow("one node, many modules, 300") << int(SameNodeManyModules) << 300;
        QTest::newRow("one node, many modules, 3000") << int(SameNodeManyModules) << 3000;
    }
    // Each shape is loaded with AutoLoadMibs off, must raise no warning, and its first, last or
    // middle parts are selected to show they linked where they belong.
    void linearShapes()
    {
        QFETCH(int, shape);
        QFETCH(int, count);
        const QByteArray n = QByteArray::number(count);
        QByteArray text;
        Browser b;
        QCOMPARE(b.config("AutoLoadMibs=false"), 0);
        switch (shape) {
        // Each statement: iso, then k + 3, then 124 arcs of 2147483647, then 1, for 127
        // sub-identifiers, one under the limit. k + 3, 2147483647 and the first 123 of the 124
        // arcs are unnamed, and the last arc and the 1 are labelled by the statement.
        case UnnamedArcs: {
            QByteArray arcs;
            for (int i = 0; i < 124; ++i)
                arcs += " 2147483647";
            QByteArrayList lines;
            for (int k = 1; k <= count; ++k)
                lines << "a" + QByteArray::number(k) + " OBJECT IDENTIFIER ::= { iso "
                        + QByteArray::number(k + 3) + arcs + " 1 }";
            QCOMPARE(b.load(module("ARCS", lines.join('\n'))), 0);
            QCOMPARE(errorsOf(b), QStringList());
            QCOMPARE(b.select("a" + n), 0);
            // The expected OID and the generated labels, each one the label above it plus
            // "-2147483647": for count 10 the top arc is iso-13.
            QString oid = QStringLiteral("1.%1").arg(count + 3);
            QString label = QStringLiteral("iso-%1").arg(count + 3);
            QStringList path { QStringLiteral("iso"), label };
            for (int i = 0; i < 124; ++i) {
                oid += QLatin1String(".2147483647");
                label += QLatin1String("-2147483647");
                path << label;
            }
            path << QLatin1String("a") + QString::number(count);
            QCOMPARE(b.text(mib::kNodeOid), oid + QLatin1String(".1"));
            QCOMPARE(b.text(mib::kNodeLabelPath), path.join(QLatin1Char('.')));
            QCOMPARE(b.select("iso"), 0);
            b.take();
            QCOMPARE(b.call(mib::kListSuccessors), 0);
            // Every statement adds 126 nodes below iso; plus iso itself that is 5041 for 40
            // statements.
            QCOMPARE(b.of(mib::kMibNode).size(), 1 + 126 * count);
            break;
        }
        // SOURCE defines s1 to sN under base; USER imports them all and hangs c<k> under each,
        // both modules in one text.
        case ImportsAsParents: {
            QByteArrayList source { "base OBJECT IDENTIFIER ::= { iso 3 }" }, symbols, user;
            for (int k = 1; k <= count; ++k) {
                const QByteArray id = QByteArray::number(k);
                source << "s" + id + " OBJECT IDENTIFIER ::= { base " + id + " }";
                symbols << "s" + id;
                user << "c" + id + " OBJECT IDENTIFIER ::= { s" + id + " 1 }";
            }
            user.prepend("IMPORTS " + symbols.join(", ") + " FROM SOURCE;");
            QCOMPARE(
                b.load(module("SOURCE", source.join('\n')) + module("USER", user.join('\n'))), 0);
            QCOMPARE(errorsOf(b), QStringList());
            QCOMPARE(b.configValue("UndefinedSymbols"), QString());
            // Checks the first and the last child, each with its own parent and USER as its
            // module.
            for (const QByteArray &k : { QByteArray("1"), n }) {
                QCOMPARE(b.select("c" + k), 0);
                QCOMPARE(b.text(mib::kNodeOid), QString::fromLatin1("1.3." + k + ".1"));
                QCOMPARE(b.text(mib::kNodeModuleName), QStringLiteral("USER"));
            }
            break;
        }
        // Every module defines its own p<k> under iso k and a node named leaf under it, so the one
        // label has count definitions.
        case OneLabelManyParents:
            for (int k = 1; k <= count; ++k) {
                const QByteArray id = QByteArray::number(k);
                text += module("M" + id,
                    "p" + id + " OBJECT IDENTIFIER ::= { iso " + id
                        + " }\nleaf OBJECT IDENTIFIER ::= { p" + id + " 1 }");
            }
            QCOMPARE(b.load(text), 0);
            QCOMPARE(errorsOf(b), QStringList());
            for (const int k : { 1, count / 2, count }) {
                const QByteArray id = QByteArray::number(k);
                // The module prefix picks which leaf; each is at 1.k.1.
                QCOMPARE(b.select("M" + id + "!leaf"), 0);
                QCOMPARE(b.text(mib::kNodeOid), QString::fromLatin1("1." + id + ".1"));
                QCOMPARE(b.text(mib::kNodeLabelPath), QString::fromLatin1("iso.p" + id + ".leaf"));
            }
            break;
        // Every module defines org at 1.3, so all of them merge into one node.
        case SameNodeManyModules: {
            QStringList modules;
            for (int k = 1; k <= count; ++k) {
                text += module("M" + QByteArray::number(k), "org OBJECT IDENTIFIER ::= { iso 3 }");
                modules << QStringLiteral("M%1").arg(k);
            }
            QCOMPARE(b.load(text), 0);
            QCOMPARE(errorsOf(b), QStringList());
            QCOMPARE(b.select("iso"), 0);
            b.take();
            QCOMPARE(b.call(mib::kListChildren), 0);
            const QList<Event> children = b.of(mib::kMibNode);
            QCOMPARE(children.size(), 1);
            // The single node lists every module that defined it, in load order.
            QCOMPARE(children[0].args[10], modules.join(QLatin1Char(',')));
            // The last module's prefix still finds the merged node.
            QCOMPARE(b.select(QByteArray("M") + n + "!org"), 0);
            QCOMPARE(b.text(mib::kNodeOid), QStringLiteral("1.3"));
            break;
        }
        }
    }
};

// Provides main() for the test without a GUI application object, running every slot of
// TestMibBrowser.
QTEST_GUILESS_MAIN(TestMibBrowser)
#include "TestMibBrowser.moc"
