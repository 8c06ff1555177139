/*
 * Unit tests for snmp::StringList. They cover appending text and raw bytes with explicit lengths,
 * reading items back, joining them with commas, and what each accessor does with an index outside
 * the list. They also check that a longer replacement item leaves its neighbours intact, and that
 * Find, RemoveAt and Resize keep counts and order consistent.
 */
#include "snmp/StringList.h"

#include <climits>

#include <QtTest>

using snmp::StringList;

class TestStringList : public QObject
{
    Q_OBJECT

private slots:
    void appendAndRead();
    void outOfRange();
    void setItemKeepsNeighbours();
    void resizeFindRemove();
};

void TestStringList::appendAndRead()
{
    StringList list;
    list.Append("alpha");
    // A zero length appends an empty item. The 2-byte item starts with a NUL, so its length has to
    // come back through Item's second argument.
    list.Append("", 0);
    list.Append("\x00\x01", 2);
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.Item(0), "alpha");
    QCOMPARE(list.Item(1), "");
    std::size_t length = 0;
    const char *bytes = list.Item(2, &length);
    QCOMPARE(QByteArray(bytes, int(length)), QByteArray("\x00\x01", 2));
    // Items are joined with commas. The C-string comparison stops at the NUL that begins the third
    // item, which leaves two trailing commas.
    QCOMPARE(list.Join().Text(), "alpha,,");
}

void TestStringList::outOfRange()
{
    StringList list;
    list.Append("x");
    QCOMPARE(list.Item(1), "");
    QCOMPARE(list.Item(-1), "");
    // Writes and removals past the end return 432, while reads give an empty string. Find returns
    // -1 for any start at or past the end, including INT_MAX.
    QCOMPARE(list.SetItem(1, "y", 1), 432);
    QCOMPARE(list.RemoveAt(1), 432);
    QCOMPARE(list.Find("x", 1), -1);
    QCOMPARE(list.Find("x", 2), -1);
    QCOMPARE(list.Find("x", INT_MAX), -1);
}

void TestStringList::setItemKeepsNeighbours()
{
    StringList list;
    list.Append("1");
    list.Append("2");
    list.Append("3");
    QByteArray longer(200, 'L');
    // The 200-byte item is far longer than the one it replaces. Items 1 and 3 must read back
    // unchanged, and ItemAsNumber must still parse the third.
    QCOMPARE(list.SetItem(1, longer.constData(), longer.size()), 0);
    QCOMPARE(list.Item(0), "1");
    QCOMPARE(QByteArray(list.Item(1)), longer);
    QCOMPARE(list.Item(2), "3");
    QCOMPARE(list.ItemAsNumber(2), 3LL);
}

void TestStringList::resizeFindRemove()
{
    StringList list;
    list.Append("a");
    list.Append("b");
    list.Append("a");
    QCOMPARE(list.Find("a"), 0);
    QCOMPARE(list.Find("a", 1), 2);
    QCOMPARE(list.Find("c"), -1);
    // Removing index 0 moves the later items down. Growing to 4 fills the new slots with empty
    // items, and shrinking to 1 drops the tail.
    QCOMPARE(list.RemoveAt(0), 0);
    QCOMPARE(list.Item(0), "b");
    list.Resize(4);
    QCOMPARE(list.Count(), 4);
    QCOMPARE(list.Item(3), "");
    list.Resize(1);
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Join().Text(), "b");
}

QTEST_APPLESS_MAIN(TestStringList)
#include "TestStringList.moc"
