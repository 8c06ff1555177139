/*
 * Checks model::escapedForDisplay and model::cleanedName against one shared set of names, and
 * model::hostNameForDisplay against names in the name service's written form. Characters that draw
 * nothing in their place must show as an escape and be removed from a kept name. The same
 * characters must pass through both functions unchanged where a script, emoji sequence or keycap
 * needs them. Host-name rows check that every distinct written name shows differently, so no label
 * can pass for another.
 */
#include "model/entities/NameText.h"

#include <QtTest>

// Names as every list, report and export shows them, and as a typed name is kept.
class TestNameText : public QObject
{
    Q_OBJECT

private slots:
    void whatDrawsNothingShowsAndGoes_data();
    void whatDrawsNothingShowsAndGoes();
    void hostNamesShowDistinctly_data();
    void hostNamesShowDistinctly();
};

void TestNameText::whatDrawsNothingShowsAndGoes_data()
{
    // Each row gives one input and what each of the two functions must return for it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // escapedForDisplay
    QTest::addColumn<QString>("kept"); // cleanedName

    // Each of these draws nothing: "Pri?nter" would read "Printer".
    QTest::newRow("joiner between Latin letters") << QString("Pri\u200dnter") << "Pri\\u200dnter"
                                                  << "Printer";
    QTest::newRow("non-joiner between Latin letters")
        << QString("Pri\u200cnter") << "Pri\\u200cnter"
        << "Printer";
    QTest::newRow("two joiners") << QString("Pri\u200d\u200dnter") << "Pri\\u200d\\u200dnter"
                                 << "Printer";
    QTest::newRow("combining grapheme joiner") << QString("Pri\u034fnter") << "Pri\\u034fnter"
                                               << "Printer";
    QTest::newRow("Mongolian selector outside Mongolian")
        << QString("Pri\u180bnter") << "Pri\\u180bnter"
        << "Printer";
    QTest::newRow("Hangul filler") << QString("Pri\u3164nter") << "Pri\\u3164nter"
                                   << "Printer";
    QTest::newRow("lone variation selector") << QString("\ufe0fPrinter") << "\\ufe0fPrinter"
                                             << "Printer";
    QTest::newRow("variation selector on a Latin letter")
        << QString("Pri\ufe0fnter") << "Pri\\ufe0fnter"
        << "Printer";
    // Above the Basic Multilingual Plane the escape is \U and eight hex digits, as with U+E0080
    // here.
    QTest::newRow("unassigned default-ignorable")
        << QString("Pri\u2065nter\U000e0080") << "Pri\\u2065nter\\U000e0080"
        << "Printer";
    QTest::newRow("noncharacter") << QString("Pri\ufdd0nter") << "Pri\\ufdd0nter"
                                  << "Printer";
    // Above ASCII a character's escape is never "\x", which a host name keeps for its bytes.
    QTest::newRow("C1 control") << QString("x\u0085y\u009bz") << "x\\u0085y\\u009bz"
                                << "x yz";

    // Where they do their work they stay.
    QTest::newRow("joiners stay") << QString("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645")
                                  << QString("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645")
                                  << QString("\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645");
    QTest::newRow("emoji sequence stays")
        << QString("dev \U0001f469\u200d\U0001f4bb") << QString("dev \U0001f469\u200d\U0001f4bb")
        << QString("dev \U0001f469\u200d\U0001f4bb");
    QTest::newRow("emoji with skin tone and presentation")
        << QString("\U0001f469\U0001f3fd\u200d\U0001f4bb \u2764\ufe0f\u200d\U0001f525")
        << QString("\U0001f469\U0001f3fd\u200d\U0001f4bb \u2764\ufe0f\u200d\U0001f525")
        << QString("\U0001f469\U0001f3fd\u200d\U0001f4bb \u2764\ufe0f\u200d\U0001f525");
    QTest::newRow("Indic conjuncts")
        << QString("\u0915\u094d\u200d\u0937 \u0dc1\u0dca\u200d\u0dbb")
        << QString("\u0915\u094d\u200d\u0937 \u0dc1\u0dca\u200d\u0dbb")
        << QString("\u0915\u094d\u200d\u0937 \u0dc1\u0dca\u200d\u0dbb");
    // The variation selector and the combining keycap mark together make one keycap, so both stay.
    QTest::newRow("keycap") << QString("1\ufe0f\u20e3") << QString("1\ufe0f\u20e3")
                            << QString("1\ufe0f\u20e3");
    // A variation selector stays when it follows a character it can select a variant of.
    QTest::newRow("ideographic and Mongolian variants")
        << QString("\u845b\U000e0100 \u1820\u180b") << QString("\u845b\U000e0100 \u1820\u180b")
        << QString("\u845b\U000e0100 \u1820\u180b");
}

void TestNameText::whatDrawsNothingShowsAndGoes()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    // Both functions take the same input; one escapes for showing and the other removes for
    // keeping.
    QCOMPARE(model::escapedForDisplay(text), shown);
    QCOMPARE(model::cleanedName(text), kept);
}

void TestNameText::hostNamesShowDistinctly_data()
{
    QTest::addColumn<QString>("written"); // as the name service writes it
    QTest::addColumn<QString>("shown");
    // A name that does not parse shows the backslash that escapes nothing as such: it can
    // no longer pass for the name whose label holds a backslash.
    QTest::newRow("broken escape") << "x\\0"
                                   << "x\\x5c0";
    // An escaped backslash shows as a bare backslash, while a broken escape shows as \x5c, so
    // "x\0" and "x\\0" never look alike.
    QTest::newRow("backslash and zero") << "x\\\\0"
                                        << "x\\0";
    QTest::newRow("backslash at the end") << "x\\"
                                          << "x\\x5c";
    QTest::newRow("label ending in a backslash") << "x\\\\"
                                                 << "x\\";
    // Bytes that are no UTF-8 each show as themselves, apart from a character's escape.
    QTest::newRow("byte 255") << "a\\255b.local."
                              << "a\\xffb.local.";
    QTest::newRow("byte 254") << "a\\254b.local."
                              << "a\\xfeb.local.";
    // Bytes 239, 191 and 189 form a valid UTF-8 sequence, so they show as the one character
    // U+FFFD.
    QTest::newRow("replacement character")
        << "a\\239\\191\\189b.local." << QString("a\ufffdb.local.");
    QTest::newRow("byte 133") << "a\\133b.local."
                              << "a\\x85b.local.";
    QTest::newRow("next line, encoded") << "a\\194\\133b.local."
                                        << "a\\u0085b.local.";
    QTest::newRow("control byte") << "Lab\\007Box.local."
                                  << "Lab\\x07Box.local.";
    // A dot inside a label shows as \x2e, so it cannot be read as a label separator.
    QTest::newRow("dot in a label") << "a\\.b.local."
                                    << "a\\x2eb.local.";
    // An empty label and the root name "." show unchanged.
    QTest::newRow("empty label") << "a..local."
                                 << "a..local.";
    QTest::newRow("joiner between Latin letters")
        << QString("Pri\u200dnter.local.") << "Pri\\u200dnter.local.";
    QTest::newRow("root") << "."
                          << ".";
}

void TestNameText::hostNamesShowDistinctly()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QCOMPARE(model::hostNameForDisplay(written), shown);
}

QTEST_GUILESS_MAIN(TestNameText)
#include "TestNameText.moc"
