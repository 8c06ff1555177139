// The wake favourite's subnet mask as typed: what is taken, and what each refusal says.
#include "iptools/TypedSubnetMask.h"

#include <QtTest>

using iptools::TypedSubnetMask;

// Each data row pairs the typed text with the message tail expected for it, and judge() checks
// what TypedSubnetMask::problem says against it.
class TestTypedSubnetMask : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
};

void TestTypedSubnetMask::judge_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("problem"); // what the message says after the text; empty: taken
    // Empty or blank-only text is taken, since it stands for no mask at all.
    QTest::newRow("empty: no mask") << ""
                                    << "";
    QTest::newRow("blanks only") << "  "
                                 << "";
    QTest::newRow("/24") << "255.255.255.0"
                         << "";
    // Surrounding blanks are trimmed before the text is judged.
    QTest::newRow("/20 with blanks") << " 255.255.240.0 "
                                     << "";
    QTest::newRow("/1") << "128.0.0.0"
                        << "";
    QTest::newRow("/30") << "255.255.255.252"
                         << "";
    const QString form = "is not a valid subnet mask: write four numbers from 0 to 255 "
                         "separated by dots, such as 255.255.255.0.";
    QTest::newRow("words") << "banana" << form;
    // A bare prefix length is refused with the form message; it is not read as /24.
    QTest::newRow("prefix length") << "24" << form;
    QTest::newRow("three numbers") << "255.255.0" << form;
    QTest::newRow("above 255") << "255.255.256.0" << form;
    QTest::newRow("leading zero") << "255.255.255.000"
                                  << "has a number with a leading zero, which some programs read "
                                     "as octal: write 0, not 000.";
    // An all-zero mask has no gap in its bits, yet it gets a message of its own.
    QTest::newRow("all zeros") << "0.0.0.0"
                               << "is not a valid subnet mask: it would take in every address; "
                                  "the shortest mask is 128.0.0.0.";
    const QString gap = "is not a valid subnet mask: its bits must be ones from the left and "
                        "zeros after them, such as 255.255.255.0 or 255.255.240.0.";
    QTest::newRow("gap") << "255.255.0.255" << gap;
    QTest::newRow("zeros first") << "0.255.255.255" << gap;
    // A host address has the right form, so it fails on the contiguity rule instead.
    QTest::newRow("an address") << "192.168.1.20" << gap;
    const QString longest = "leaves no broadcast address to wake through: the longest mask is "
                            "255.255.255.252.";
    // /30 is the longest mask taken; /31 and /32 are refused.
    QTest::newRow("/31") << "255.255.255.254" << longest;
    QTest::newRow("/32") << "255.255.255.255" << longest;
}

void TestTypedSubnetMask::judge()
{
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    const QString said = TypedSubnetMask::problem(typed);
    if (problem.isEmpty()) {
        // An accepted text yields an empty message.
        QCOMPARE(said, QString());
        return;
    }
    // A refusal is the trimmed text, a space, then the tail, as in "24 is not a valid subnet mask:
    // ...".
    QCOMPARE(said, typed.trimmed() + u' ' + problem);
}

QTEST_GUILESS_MAIN(TestTypedSubnetMask)
#include "TestTypedSubnetMask.moc"
