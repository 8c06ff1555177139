/*
 * Checks the MIB browser against the snmptranslate tool, with both reading the same temporary
 * folder of linked modules. initTestCase links the modules into m_dir once and keeps the load
 * order for the tests. Each test then builds a fresh Browser, points its MibFolder at the folder,
 * loads every module and reads back the events the browser queues. The first test compares the
 * whole node tree with the -Tz listing: labels and OIDs first, then the module, syntax, access and
 * description of each node from one -Td run. The second test checks that each imported lower-case
 * symbol, selected as Module!label, resolves to the OID that -On prints.
 */
#include "MibTestSupport.h"
#include "SnmpdFixture.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace mibtest;
using namespace snmp;

namespace {

// Facts about one label, gathered from its block of the snmptranslate -Td output. Each field stays
// empty when the block has no matching line.
struct Translated
{
    QStringList modules;
    QString syntax; // first word of SYNTAX, empty when none
    QString access;
    QString description;
};

// Descriptions are compared after simplified(), which trims both ends and turns every run of
// whitespace into one space. So "a\n    b" and "a b" compare equal, and line wrapping in either
// source does not matter.
QString collapsed(const QString &text)
{
    return text.simplified();
}

// Base type words of snmptranslate's SYNTAX lines and the syntax codes they stand for.
int syntaxCodeOf(const QString &word)
{
    // Several words share a code: Gauge32 and Unsigned32 both give 66, and OCTET and BITS both
    // give 4. The check below therefore compares codes only. value() returns -1 for any word that
    // is not listed.
    static const QHash<QString, int> codes {
        { QStringLiteral("INTEGER"), 2 },
        { QStringLiteral("Integer32"), 2 },
        { QStringLiteral("OCTET"), 4 },
        { QStringLiteral("BITS"), 4 },
        { QStringLiteral("OBJECT"), 6 },
        { QStringLiteral("IpAddress"), 64 },
        { QStringLiteral("Counter32"), 65 },
        { QStringLiteral("Gauge32"), 66 },
        { QStringLiteral("Unsigned32"), 66 },
        { QStringLiteral("TimeTicks"), 67 },
        { QStringLiteral("Opaque"), 68 },
        { QStringLiteral("Counter64"), 70 },
    };
    return codes.value(word, -1);
}

const char *accessName(int code)
{
    // Index 0 is the empty string, so a browser access code of 0 matches only a node whose -Td
    // block has no MAX-ACCESS line. A code outside 0..6 gives "?", which never equals a parsed
    // access word.
    static const char *const names[] = { "", "not-accessible", "read-only", "read-create",
        "read-write", "write-only", "accessible-for-notify" };
    return code >= 0 && code <= 6 ? names[code] : "?";
}

QStringList translateArgs(const QString &folder)
{
    // -M points snmptranslate at the same folder the browser reads, and -m ALL loads every module
    // in it, so both sides see one set of modules. Callers append the output option and any names.
    return { QStringLiteral("-M"), folder, QStringLiteral("-m"), QStringLiteral("ALL") };
}

} // namespace

// The whole set of modules against snmptranslate reading the same folder.
class TestMibModules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(linkModules(m_dir));
        // The module list is built once here, and both tests load it in this order.
        m_modules = debianModules() + fixtureModules();
        QCOMPARE(debianModules().size(), 13);
    }

    void sameTreeAsSnmptranslate()
    {
        Browser b;
        QCOMPARE(b.config("MibFolder=" + m_dir.path().toLatin1()), 0);
        for (const QString &module : m_modules)
            QCOMPARE(b.load(m_dir.filePath(module).toLatin1()), 0);
        // take() drains the events that config and the loads have queued. Any kError event fails
        // the test, with its arguments as the message.
        const QList<Event> loadEvents = b.take();
        for (const Event &e : loadEvents)
            QVERIFY2(e.id != mib::kError, qPrintable(e.args.join(QLatin1Char(' '))));

        // Labels that kListTraps reports. The ones that also exist as tree nodes of kind
        // kMibNotificationType are removed below, and exactly 3 must remain. Those 3 are then
        // skipped in snmptranslate's listing.
        QCOMPARE(b.call(mib::kListTraps), 0);
        QSet<QString> trapLabels;
        for (const Event &e : b.take())
            trapLabels << e.args[0];

        // Selecting the empty path and listing its successors gives every node, keyed by label in
        // args[0]. The QMap keeps the keys sorted, so the two key lists can be compared directly.
        QCOMPARE(b.select(""), 0);
        QCOMPARE(b.call(mib::kListSuccessors), 0);
        QMap<QString, Event> ours;
        for (const Event &e : b.take())
            ours.insert(e.args[0], e);
        // The root label must be present. It is then dropped because the -Tz listing compared
        // below has no entry for it.
        QVERIFY(ours.contains(QStringLiteral("iso")));
        ours.remove(QStringLiteral("iso"));
        for (const Event &e : ours)
            if (e.args[2].toInt() == kMibNotificationType)
                trapLabels.remove(e.args[0]);
        QCOMPARE(trapLabels.size(), 3);

        int exitCode = -1;
        const QString tz
            = QString::fromLatin1(SnmpdFixture::runTool(QStringLiteral("snmptranslate"),
                translateArgs(m_dir.path()) << QStringLiteral("-Tz"), &exitCode, 30000));
        QCOMPARE(exitCode, 0);
        QMap<QString, QString> theirs;
        // Every non-empty -Tz line must have the form "label" "dotted.oid", or the test fails.
        // Labels that contain '#' are skipped together with the trap labels.
        static const QRegularExpression line(QStringLiteral("^\"([^\"]+)\"\\s+\"([0-9.]+)\"$"));
        for (const QString &l : tz.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            // Trap definitions are records of their own here, never nodes of the tree.
            if (m.captured(1).contains(QLatin1Char('#')) || trapLabels.contains(m.captured(1)))
                continue;
            theirs.insert(m.captured(1), m.captured(2));
        }
        // The floor of 400 stops the comparison from passing when the tool's output and the
        // browser's tree are both nearly empty.
        QVERIFY(theirs.size() > 400);
        // The labels must match one to one, and then each OID in args[1] must equal
        // snmptranslate's dotted string.
        QCOMPARE(QStringList(ours.keys()), QStringList(theirs.keys()));
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
            QCOMPARE(ours[it.key()].args[1], it.value());

        // Module, syntax, access and description of every node, from one run of -Td.
        QStringList names;
        // Each query name is MODULE::label, with the module taken as the first comma-separated
        // entry of args[10], so one -Td run covers every node.
        for (const Event &e : ours)
            names << e.args[10].section(QLatin1Char(','), 0, 0) + QStringLiteral("::") + e.args[0];
        const QString td
            = QString::fromLatin1(SnmpdFixture::runTool(QStringLiteral("snmptranslate"),
                translateArgs(m_dir.path()) << QStringLiteral("-Td") << names, &exitCode, 60000));
        QCOMPARE(exitCode, 0);
        QHash<QString, Translated> details;
        QString current;
        QString *open = nullptr;
        // A header line is an unindented line that contains "::" and is not a "::=" assignment. It
        // starts a new block, and the label is the text after the first "::". While `open` points
        // at a description, each following line is appended to it until one ends with a quote.
        for (const QString &l : td.split(QLatin1Char('\n'))) {
            if (l.contains(QLatin1String("::")) && !l.startsWith(QLatin1Char(' '))
                && !l.startsWith(QLatin1Char('\t')) && !l.startsWith(QLatin1String("::="))) {
                current = l.section(QLatin1String("::"), 1);
                open = nullptr;
                continue;
            }
            // operator[] inserts an empty entry on first use, so lines that come before the first
            // header land under the empty key.
            Translated &t = details[current];
            const QString trimmed = l.trimmed();
            if (open) {
                *open += QLatin1Char(' ') + l;
                if (trimmed.endsWith(QLatin1Char('"')))
                    open = nullptr;
                continue;
            }
            if (trimmed.startsWith(QLatin1String("-- FROM"))) {
                // mid(7) drops "-- FROM", and the rest is split at ", ". For example, "-- FROM
                // SNMPv2-MIB, IF-MIB" gives two module names.
                t.modules = trimmed.mid(7).trimmed().split(QStringLiteral(", "));
            } else if (trimmed.startsWith(QLatin1String("SYNTAX"))) {
                // Only the first word is kept. For example, "SYNTAX OCTET STRING (SIZE (0..255))"
                // gives OCTET, the key that syntaxCodeOf expects.
                t.syntax = trimmed.mid(6).trimmed().section(QLatin1Char(' '), 0, 0);
            } else if (trimmed.startsWith(QLatin1String("MAX-ACCESS"))) {
                t.access = trimmed.mid(10).trimmed();
            } else if (trimmed.startsWith(QLatin1String("DESCRIPTION"))) {
                t.description = trimmed.mid(11).trimmed();
                // A description is closed on its own line only when it is longer than one
                // character and ends with a quote. A lone opening quote has size 1, so it keeps
                // the field open.
                if (!(t.description.size() > 1 && t.description.endsWith(QLatin1Char('"'))))
                    open = &t.description;
            }
        }
        // For each browser node, its module must be among the -Td FROM modules. Its syntax code in
        // args[4] must match whenever -Td gave a SYNTAX line. The name of its access code in
        // args[6] must equal MAX-ACCESS. Its description in args[9] must equal the quoted text
        // once whitespace is collapsed.
        for (const Event &e : ours) {
            const QString label = e.args[0];
            QVERIFY2(details.contains(label), qPrintable(label));
            const Translated &t = details[label];
            QVERIFY2(
                t.modules.contains(e.args[10].section(QLatin1Char(','), 0, 0)), qPrintable(label));
            if (!t.syntax.isEmpty())
                QVERIFY2(syntaxCodeOf(t.syntax) == e.args[4].toInt(),
                    qPrintable(label + QLatin1Char(' ') + t.syntax + QLatin1Char(' ') + e.args[4]));
            QCOMPARE(QString::fromLatin1(accessName(e.args[6].toInt())), t.access);
            QString description = t.description;
            // mid(1) drops the opening quote and chopped(1) drops the last character, which is the
            // closing quote of a closed description.
            if (description.startsWith(QLatin1Char('"')))
                description = description.mid(1).chopped(1);
            QVERIFY2(collapsed(e.args[9]) == collapsed(description),
                qPrintable(label + QStringLiteral(": ") + e.args[9] + QStringLiteral(" / ")
                    + description));
        }
    }

    // Each imported node symbol, selected as Module!label of its source module, is the node
    // snmptranslate finds for MODULE::label.
    void importedSymbolsSelectTheirModulesNodes()
    {
        Browser b;
        QCOMPARE(b.config("MibFolder=" + m_dir.path().toLatin1()), 0);
        for (const QString &module : m_modules)
            QCOMPARE(b.load(m_dir.filePath(module).toLatin1()), 0);
        QStringList names;
        QStringList ours;
        // Each kImportSymbols event carries a ", "-separated symbol list in args[0] and the source
        // module in args[1]. Each lower-case symbol is selected as Module!symbol. Its OID is
        // recorded with a leading dot, the form that -On prints.
        for (const Event &e : b.of(mib::kImportSymbols)) {
            for (const QString &symbol : e.args[0].split(QStringLiteral(", "))) {
                if (!symbol[0].isLower())
                    continue; // types and macros
                QCOMPARE(b.select((e.args[1] + QLatin1Char('!') + symbol).toLatin1()), 0);
                names << e.args[1] + QStringLiteral("::") + symbol;
                ours << QLatin1Char('.') + b.text(mib::kNodeOid);
            }
        }
        // More than 20 names keeps the test from passing on an almost empty import list.
        QVERIFY(names.size() > 20);
        int exitCode = -1;
        const QString on
            = QString::fromLatin1(SnmpdFixture::runTool(QStringLiteral("snmptranslate"),
                translateArgs(m_dir.path()) << QStringLiteral("-On") << names, &exitCode, 30000));
        QCOMPARE(exitCode, 0);
        // snmptranslate prints one OID per name, in the order given, so the two lists are compared
        // element by element.
        QCOMPARE(on.split(QLatin1Char('\n'), Qt::SkipEmptyParts), ours);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_modules;
};

QTEST_GUILESS_MAIN(TestMibModules)
#include "TestMibModules.moc"
