/*
 * Checks InlineBuffer and ShortInlineBuffer, which keep text in an inline area until it outgrows
 * it and then move it to a heap block. Text() is read as zero-terminated text of Length() bytes.
 * The slots cover capacity as the text grows and shrinks, null and negative input, sources inside
 * the buffer itself, insert and erase, and the line folding of AssignFolded.
 */
#include "snmp/InlineBuffer.h"
#include "snmp/ShortInlineBuffer.h"

#include <QtTest>

using snmp::InlineBuffer;
using snmp::ShortInlineBuffer;

class TestInlineBuffer : public QObject
{
    Q_OBJECT

private slots:
    void growsToHeapAndBack();
    void shortFormMovesAfterTwentyBytes();
    void emptyReadsAsEmptyText();
    void lengthOnlyAssign();
    void negativeLengthCountsAsZero();
    void assignFromItself();
    void insertAndErase();
    void folding_data();
    void folding();
};

// 100 bytes move the text to a heap block of capacity 150, the length plus half. 10 bytes bring it
// back inline, where capacity reads 99. A later 120-byte assignment still fits the 150-byte block,
// so the block is kept.
void TestInlineBuffer::growsToHeapAndBack()
{
    InlineBuffer buffer;
    QByteArray hundred(100, 'x');
    QCOMPARE(buffer.Assign(hundred.constData(), 100), 0);
    QVERIFY(!buffer.IsInline());
    QCOMPARE(buffer.Capacity(), std::size_t(150));
    QCOMPARE(QByteArray(buffer.Text()), hundred);

    QCOMPARE(buffer.Assign("0123456789", 10), 0);
    QVERIFY(buffer.IsInline());
    QCOMPARE(buffer.Capacity(), std::size_t(99));
    QCOMPARE(QByteArray(buffer.Text()), QByteArray("0123456789"));

    // A block that is already large enough is kept.
    const QByteArray hundredTwenty(120, 'y');
    buffer.Assign(hundred.constData(), 100);
    buffer.Assign(hundredTwenty.constData(), 120);
    QCOMPARE(buffer.Capacity(), std::size_t(150));
}

// The short form holds 20 bytes inline. 21 bytes move it to the heap with capacity 31 (21 plus
// half, rounded down), and the terminator sits at index 21.
void TestInlineBuffer::shortFormMovesAfterTwentyBytes()
{
    ShortInlineBuffer key;
    key.Assign("01234567890123456789", 20);
    QVERIFY(key.IsInline());
    key.Assign("012345678901234567890", 21);
    QVERIFY(!key.IsInline());
    QCOMPARE(key.Capacity(), std::size_t(31));
    QCOMPARE(key.Text()[21], '\0');
}

// A new buffer, and one assigned a null pointer with length 0, both read as empty text.
void TestInlineBuffer::emptyReadsAsEmptyText()
{
    InlineBuffer buffer;
    QCOMPARE(buffer.Length(), std::size_t(0));
    QCOMPARE(buffer.Text(), "");
    buffer.Assign("abc");
    buffer.Assign(nullptr, 0);
    QCOMPARE(buffer.Text(), "");
}

// A null pointer with a length sets the length without copying. The first 3 bytes of the old text
// stay, growing to 200 keeps them, and the byte at index 150 reads zero.
void TestInlineBuffer::lengthOnlyAssign()
{
    InlineBuffer buffer;
    buffer.Assign("abcdef");
    buffer.Assign(nullptr, 3);
    QCOMPARE(buffer.Text(), "abc");
    buffer.Assign(nullptr, 200);
    QCOMPARE(buffer.Length(), std::size_t(200));
    QCOMPARE(QByteArray(buffer.Text(), 3), QByteArray("abc"));
    QCOMPARE(buffer.Data()[150], std::uint8_t(0));
}

// A negative length is accepted with result 0 and empties the buffer.
void TestInlineBuffer::negativeLengthCountsAsZero()
{
    InlineBuffer buffer;
    buffer.Assign("abc");
    QCOMPARE(buffer.Assign("xyz", -5), 0);
    QCOMPARE(buffer.Length(), std::size_t(0));
}

// Both calls take their source from the buffer's own storage. The 300-byte heap text shrinks to
// its last 10 bytes, and Append then doubles the text from its own start.
void TestInlineBuffer::assignFromItself()
{
    InlineBuffer buffer;
    QByteArray text(300, 'a');
    text[299] = 'z';
    buffer.Assign(text.constData(), 300);
    buffer.Assign(buffer.Data() + 290, 10);
    QCOMPARE(buffer.Text(), "aaaaaaaaaz");
    buffer.Append(buffer.Data(), static_cast<long>(buffer.Length()));
    QCOMPARE(buffer.Text(), "aaaaaaaaazaaaaaaaaaz");
}

// A count past the end erases only up to the end: from index 5, a count of 100 leaves "hello".
void TestInlineBuffer::insertAndErase()
{
    InlineBuffer buffer;
    buffer.Assign("world");
    buffer.Insert(0, "hello ", 6);
    QCOMPARE(buffer.Text(), "hello world");
    buffer.Erase(5, 100);
    QCOMPARE(buffer.Text(), "hello");
}

// Width 0 leaves the input unchanged. Otherwise CR and LF each become one blank, and once the
// width is passed, lines break with CR LF and a blank, at a blank or after a comma.
void TestInlineBuffer::folding_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unchanged") << QByteArray("a\r\nb") << 0 << QByteArray("a\r\nb");
    QTest::newRow("line ends become blanks") << QByteArray("a\r\nb") << 40 << QByteArray("a  b");
    QTest::newRow("break at blank")
        << QByteArray("alpha beta gamma") << 4 << QByteArray("alpha\r\n beta\r\n gamma");
    QTest::newRow("comma kept") << QByteArray("one,two,three") << 3
                                << QByteArray("one,\r\n two,\r\n three");
}

void TestInlineBuffer::folding()
{
    QFETCH(QByteArray, input);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    InlineBuffer buffer;
    QCOMPARE(buffer.AssignFolded(input.constData(), input.size(), std::size_t(width)), 0);
    QCOMPARE(QByteArray(buffer.Text(), int(buffer.Length())), expected);
}

QTEST_APPLESS_MAIN(TestInlineBuffer)
#include "TestInlineBuffer.moc"
