// Japanese header text routines against Python 3's codecs and email.header and the C library's
// iconv, each run as a separate process.
#include "snmp/JapaneseText.h"

#include <vector>

#include <QProcess>
#include <QtTest>

using snmp::InlineBuffer;

namespace {

// Shared by every Python run: the input arrives on stdin as `d`.
const char kPrelude[] = R"(
import sys, re, base64, unicodedata, email
from email.header import decode_header
d = sys.stdin.buffer.read()
out = sys.stdout.buffer.write
def widen(b):
    s = unicodedata.normalize('NFKC', b.decode('shift_jis'))
    # lone marks as spacing marks; composed wa and wo with a mark are not in JIS X 0208
    for a, w in (('\u3099', '\u309b'), ('\u309a', '\u309c'), ('\u30f7', '\u30ef\u309b'),
                 ('\u30fa', '\u30f2\u309b')):
        s = s.replace(a, w)
    return s.encode('shift_jis')
def text(h):
    # a fold (line break and one blank) stands for one blank
    h = re.sub(r'\r\n[ \t]', ' ', h)
    return ''.join(p.decode(c or 'ascii') if isinstance(p, bytes) else p
                   for p, c in decode_header(h))
def raw(h):
    return b''.join(p if isinstance(p, bytes) else p.encode('latin-1')
                    for p, c in decode_header(h))
def unwrap(t):
    # line breaks and folding blanks inside each encoded word go
    return re.sub(r'=\?[^?]*\?[bB]\?[^?]*\?=', lambda w: re.sub(r'\s', '', w.group(0)), t)
)";

// Writes the input to stdin and closes it so the program sees end of input, then waits with no
// limit. A failure returns a message in angle brackets instead of output, so a failing comparison
// shows the reason in its diff.
QByteArray runTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return "<" + program.toUtf8() + " did not start>";
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "<" + program.toUtf8() + " refused: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

// Every script is run after kPrelude, so it can use d, out, widen, text, raw and unwrap.
QByteArray python(const char *script, const QByteArray &input)
{
    // Debian's own interpreter (scripts/setup-deps.sh), not whichever comes first on PATH: the
    // reference texts follow its codecs and Unicode tables.
    return runTool("/usr/bin/python3", { "-c", QByteArray(kPrelude) + script }, input);
}

// The scan skips the trail byte after each lead byte. A trail 5C, as in 95 5C, therefore does not
// count; only a single-byte 5C or 7E selects CP932.
QByteArray iconvToIso2022Jp(const QByteArray &sjis)
{
    // The C library's SHIFT_JIS reads single 0x5C and 0x7E as JIS-Roman (and writes ESC ( J);
    // its CP932 reads them as ASCII.
    bool roman = false;
    for (qsizetype i = 0; i < sjis.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(sjis[i]);
        if (snmp::IsShiftJisLead(c))
            ++i;
        else if (c == 0x5C || c == 0x7E)
            roman = true;
    }
    return runTool("iconv", { "-f", roman ? "CP932" : "SHIFT_JIS", "-t", "ISO-2022-JP" }, sjis);
}

// Copies Length() bytes so that zero bytes in the output survive.
QByteArray bytesOf(const InlineBuffer &buffer)
{
    return QByteArray(buffer.Text(), static_cast<qsizetype>(buffer.Length()));
}

// The input in a heap block of exactly its size, so a read past it is a read past the block.
struct Exact
{
    // With terminated, a zero byte is appended after the copy for routines that read up to a
    // terminator, and size() then counts it.
    explicit Exact(const QByteArray &bytes, bool terminated = false)
        : data(bytes.begin(), bytes.end())
    {
        if (terminated)
            data.push_back(0);
    }
    // An empty input gives a null pointer, so routines are also run with null and size 0.
    const char *get() const { return data.empty() ? nullptr : data.data(); }
    std::size_t size() const { return data.size(); }
    std::vector<char> data;
};

// A non-zero result becomes the text <failed>, which no reference output equals.
QByteArray toIso(const QByteArray &sjis)
{
    Exact in(sjis);
    InlineBuffer out;
    if (snmp::ShiftJisToIso2022Jp(in.get(), in.size(), out) != 0)
        return "<failed>";
    return bytesOf(out);
}

QByteArray toSjis(const QByteArray &iso)
{
    Exact in(iso);
    InlineBuffer out;
    if (snmp::Iso2022JpToShiftJis(in.get(), in.size(), out) != 0)
        return "<failed>";
    return bytesOf(out);
}

// For each byte from A1 to DF, the text holds: the byte alone, the byte followed by DE, the byte
// followed by DF, then " x ". It ends with the fourteen bytes B1 through BE in one run.
QByteArray katakanaWithMarks()
{
    QByteArray all;
    // Groups apart by plain text (white space alone between encoded words is dropped when they
    // are decoded), and a run longer than a folding chunk.
    for (int b = 0xA1; b <= 0xDF; ++b)
        all += QByteArray(1, char(b)) + char(b) + '\xDE' + char(b) + '\xDF' + " x ";
    return all + "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE";
}

} // namespace

class TestJapaneseText : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void everyJisCharacter();
    void widening_data();
    void widening();
    void base64_data();
    void base64();
    void base64Decoding_data();
    void base64Decoding();
    void headerDecoding_data();
    void headerDecoding();
    void malformedInput_data();
    void malformedInput();
    void encoderRoundTrips_data();
    void encoderRoundTrips();
    void parameters_data();
    void parameters();
    void foldedLineWidths();
    void foldCommaAtTheLimit();

private:
    void checkConversion(const QByteArray &sjis, bool katakana);
};

// Three checks against one Python reference: iconv must agree with it, the routine's ISO-2022-JP
// output must equal it, and converting that output back must give the widened input. Half-width
// katakana only return as their full-width form.
void TestJapaneseText::checkConversion(const QByteArray &sjis, bool katakana)
{
    // Half-width katakana have no ISO-2022-JP form: the references see their NFKC form.
    const QByteArray wide = katakana ? python("out(widen(d))", sjis) : sjis;
    const QByteArray expected = python("out(d.decode('shift_jis').encode('iso2022_jp'))", wide);
    QCOMPARE(iconvToIso2022Jp(wide), expected);
    QCOMPARE(toIso(sjis), expected);
    QCOMPARE(toSjis(expected), wide);
}

void TestJapaneseText::conversions_data()
{
    QTest::addColumn<QByteArray>("sjis");
    QTest::addColumn<bool>("katakana");
    QTest::newRow("ascii") << QByteArray("Subject: hello, world") << false;
    QTest::newRow("hiragana") << QByteArray("\x82\xA0\x82\xA2\x82\xA4") << false;
    QTest::newRow("kanji") << QByteArray("\x93\xFA\x96\x7B\x8C\xEA") << false;
    QTest::newRow("mixed runs") << QByteArray(
        "Re: \x93\xFA\x96\x7B abc\x82\xA9\x82\xC8 (x) \x8C\xEA!")
                                << false;
    QTest::newRow("line breaks") << QByteArray("\x93\xFA\r\n\x96\x7B\nx\r\x8C\xEA") << false;
    QTest::newRow("ends in JIS mode") << QByteArray("abc \x8A\xBF\x8E\x9A") << false;
    QTest::newRow("trail bytes 5C and 7E") << QByteArray("\x95\x5C\x83\x5C\x81\x7E") << false;
    QTest::newRow("backslash and tilde") << QByteArray("a\\b~c \x8A\xBF\x8E\x9A") << false;
    QTest::newRow("half-width katakana") << QByteArray("\xB1\xB2\xB3 \xDC\xDE\xA6\xDE") << true;
    QTest::newRow("voiced and semi-voiced marks") << katakanaWithMarks() << true;
    QTest::newRow("marks alone") << QByteArray("\xDE\xDFx\xDE \xB1\xDF\xDE") << true;
}

void TestJapaneseText::conversions()
{
    QFETCH(QByteArray, sjis);
    QFETCH(bool, katakana);
    checkConversion(sjis, katakana);
}

void TestJapaneseText::everyJisCharacter()
{
    // Python lists each two-byte code with lead 81-9F or E0-EF and trail 40-FC that decodes as
    // Shift_JIS and also encodes as ISO-2022-JP. The size check catches a failed run, whose
    // message then shows in the failure text.
    const QByteArray all = python(R"(
chars = []
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)):
    for trail in range(0x40, 0xFD):
        try:
            c = bytes([lead, trail]).decode('shift_jis')
            c.encode('iso2022_jp')
        except UnicodeError:
            continue
        chars.append(bytes([lead, trail]))
out(b''.join(chars))
)",
        {});
    QVERIFY2(all.size() > 13000, all.left(200).constData());
    checkConversion(all, false);
}

// wide packs the result as lead << 8 | trail. absorbed says whether the following mark byte was
// merged into the character. A mark with no combined form, as with na plus DE or ka plus DF, stays
// separate, and a byte outside the katakana range gives 0.
void TestJapaneseText::widening_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("wide");
    QTest::addColumn<bool>("absorbed");
    QTest::newRow("full stop") << 0xA1 << 0 << 0x8142 << false;
    QTest::newRow("a") << 0xB1 << 0xDE << 0x8341 << false;
    QTest::newRow("semi-voiced mark") << 0xDF << 0 << 0x814B << false;
    QTest::newRow("ka + voiced") << 0xB6 << 0xDE << 0x834B << true;
    QTest::newRow("ka + semi-voiced") << 0xB6 << 0xDF << 0x834A << false;
    QTest::newRow("u + voiced") << 0xB3 << 0xDE << 0x8394 << true;
    QTest::newRow("to + voiced") << 0xC4 << 0xDE << 0x8368 << true;
    QTest::newRow("ha + semi-voiced") << 0xCA << 0xDF << 0x8370 << true;
    QTest::newRow("ho + voiced") << 0xCE << 0xDE << 0x837B << true;
    QTest::newRow("na + voiced") << 0xC5 << 0xDE << 0x8369 << false;
    QTest::newRow("not katakana") << 0x41 << 0xDE << 0 << false;
}

void TestJapaneseText::widening()
{
    QFETCH(int, byte);
    QFETCH(int, next);
    QFETCH(int, wide);
    QFETCH(bool, absorbed);
    snmp::BytePair pair;
    QCOMPARE(snmp::WidenKatakana(std::uint8_t(byte), std::uint8_t(next), pair), absorbed);
    QCOMPARE(pair.first << 8 | pair.second, wide);
}

// Lengths around 48, the input that fills one 64-character line, test line counts just under, at
// and over one, two and three lines; lengths 0 to 3 cover each padding case.
void TestJapaneseText::base64_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("lineBreaks");
    for (const int length : { 0, 1, 2, 3, 47, 48, 49, 50, 96, 97, 145 }) {
        QTest::addRow("%d bytes", length) << length << false;
        QTest::addRow("%d bytes in lines", length) << length << true;
    }
}

void TestJapaneseText::base64()
{
    QFETCH(int, length);
    QFETCH(bool, lineBreaks);
    QByteArray input;
    for (int i = 0; i < length; ++i)
        input += char((i * 37 + 11) & 0xFF);
    Exact in(input);
    InlineBuffer out;
    // The "x:" prefix shows that EncodeBase64 appends; mid(2) removes it before the checks.
    out.Assign("x:");
    QCOMPARE(snmp::EncodeBase64(in.get(), in.size(), lineBreaks, out), 0);
    QByteArray encoded = bytesOf(out).mid(2);

    const QByteArray reference = python("out(base64.encodebytes(d))", input);
    // Apart from line breaks, the text must match Python's encodebytes, which ends its lines with
    // LF where the routine uses CR LF.
    QCOMPARE(QByteArray(encoded).replace("\r\n", ""), QByteArray(reference).replace("\n", ""));
    const QList<QByteArray> lines = encoded.split('\n');
    // With breaks, each line carries 48 input bytes, so 49 bytes give (49 + 47) / 48 = 2 lines.
    // Full lines have 64 characters plus CR, and the last holds (lastBytes + 2) / 3 * 4
    // characters; 1 leftover byte gives 4. Without breaks there is one line.
    QCOMPARE(lines.size(), lineBreaks && length > 0 ? (length + 47) / 48 : 1);
    const int lastBytes = length - 48 * int(lines.size() - 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i == lines.size() - 1;
        QCOMPARE(lines[i].endsWith('\r'), !last);
        QCOMPARE(lines[i].size() - (last ? 0 : 1), last ? (lastBytes + 2) / 3 * 4 : 64);
    }
    // One leftover byte pads with "==", two leftover bytes with a single "=".
    QCOMPARE(encoded.endsWith("=="), length % 3 == 1);
    QCOMPARE(encoded.endsWith("=") && !encoded.endsWith("=="), length % 3 == 2);

    InlineBuffer decoded;
    decoded.Assign(encoded.constData(), encoded.size());
    // DecodeBase64 replaces the buffer's text with the decoded bytes in place.
    snmp::DecodeBase64(decoded);
    QCOMPARE(bytesOf(decoded), input);
}

// Characters outside the alphabet (blank, CR LF, dash, a zero byte) are skipped. Decoding ends at
// the first "=". Three characters yield two bytes, and a lone character yields none.
void TestJapaneseText::base64Decoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("whole groups") << QByteArray("QUJD") << QByteArray("ABC");
    QTest::newRow("outside the alphabet skipped")
        << QByteArray("Q U\r\n-J\0D", 9) << QByteArray("ABC");
    QTest::newRow("stops at the first =") << QByteArray("QU=JD") << QByteArray("A");
    QTest::newRow("partial group of three") << QByteArray("QUI") << QByteArray("AB");
    QTest::newRow("lone character") << QByteArray("Q") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestJapaneseText::base64Decoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    InlineBuffer buffer;
    buffer.Assign(text.constData(), text.size());
    snmp::DecodeBase64(buffer);
    QCOMPARE(bytesOf(buffer), bytes);
}

// Each row gives the header, DecodeJisHeader's Shift_JIS result and DecodeEncodedWords' raw bytes.
// Words in other charsets pass through DecodeJisHeader as written. A JIS word with an unknown
// letter is dropped, leaving its two blanks.
void TestJapaneseText::headerDecoding_data()
{
    // An empty expectation means: what Python's email.header gives.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("jisHeader");
    QTest::addColumn<QByteArray>("encodedWords");
    const QByteArray hiragana = "=?ISO-2022-JP?B?GyRCJEEbKEI=?=";
    QTest::newRow("one hiragana") << hiragana << QByteArray("\x82\xBF") << QByteArray();
    QTest::newRow("two words, one space")
        << hiragana + " " + hiragana << QByteArray() << QByteArray();
    QTest::newRow("word, space, text") << hiragana + " and more" << QByteArray() << QByteArray();
    QTest::newRow("text, lower-case word")
        << QByteArray("Re: =?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=") << QByteArray() << QByteArray();
    QTest::newRow("words across a folded line")
        << hiragana + "\r\n\t" + hiragana + " \t " + hiragana << QByteArray() << QByteArray();
    QTest::newRow("Q word") << QByteArray("=?ISO-2022-JP?Q?=1B$B$A=1b(B_x?=") << QByteArray()
                            << QByteArray();
    QTest::newRow("Q word with =5F")
        << QByteArray("=?utf-8?Q?a=5Fb?=") << QByteArray("=?utf-8?Q?a=5Fb?=") << QByteArray();
    QTest::newRow("utf-8 Q word") << QByteArray("=?utf-8?Q?a_b=3Dc?=")
                                  << QByteArray("=?utf-8?Q?a_b=3Dc?=") << QByteArray("a b=c");
    QTest::newRow("words of other charsets")
        << QByteArray("=?utf-8?B?5pel5pys?= =?iso-8859-1?q?caf=E9?=")
        << QByteArray("=?utf-8?B?5pel5pys?= =?iso-8859-1?q?caf=E9?=") << QByteArray();
    QTest::newRow("unknown encoding letter")
        << QByteArray("a =?ISO-2022-JP?X?abc?= b") << QByteArray("a  b") << QByteArray();
    QTest::newRow("=? that is no word") << QByteArray("a =? b ?") << QByteArray() << QByteArray();
    // A word, then text full of "=?" that never close, at two sizes: the word is decoded and
    // the rest kept as it is.
    const QByteArray hiraganaJis = "\x1b$B$A\x1b(B";
    // The two sizes are ten times apart; the larger row is 600,000 bytes of "=?a". The expected
    // values are built from the same repeated pieces.
    for (const int count : { 20000, 200000 }) {
        const QByteArray unclosed = QByteArray("=?a").repeated(count);
        QTest::addRow("word, then %d unclosed =?", count)
            << hiragana + unclosed << "\x82\xBF" + unclosed << hiraganaJis + unclosed;
        const QByteArray unclosedJis = QByteArray("=?ISO-2022-JP?B?GyRC").repeated(count / 4);
        QTest::addRow("word, then %d unclosed JIS words", count / 4)
            << hiragana + unclosedJis << "\x82\xBF" + unclosedJis << hiraganaJis + unclosedJis;
    }
}

void TestJapaneseText::headerDecoding()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, jisHeader);
    QFETCH(QByteArray, encodedWords);
    // Missing expectations come from Python: text() joins the decoded parts and re-encodes them as
    // Shift_JIS, and raw() joins the payload bytes undecoded.
    if (jisHeader.isEmpty())
        jisHeader = python("out(text(d.decode('ascii')).encode('shift_jis'))", header);
    if (encodedWords.isEmpty())
        encodedWords = python("out(raw(d.decode('ascii')))", header);

    // Both header decoders take a zero-terminated text with no length.
    Exact in(header, true);
    InlineBuffer out;
    // Starting from "old" shows that the default mode replaces the buffer; the Append call then
    // adds a second copy.
    out.Assign("old");
    QCOMPARE(snmp::DecodeJisHeader(in.get(), out), 0);
    QCOMPARE(bytesOf(out), jisHeader);
    QCOMPARE(snmp::DecodeEncodedWords(in.get(), out), 0);
    QCOMPARE(bytesOf(out), encodedWords);
    QCOMPARE(snmp::DecodeEncodedWords(in.get(), out, snmp::DecodedOutput::Append), 0);
    QCOMPARE(bytesOf(out), encodedWords + encodedWords);
}

// Trail 7F and lead EB still convert to a JIS pair, while an invalid trail keeps both bytes
// unchanged. A lone lead at the end is dropped. A lead followed by a zero byte ends the output
// there, "abc" included, after JIS mode is closed.
void TestJapaneseText::malformedInput_data()
{
    // What the references refuse: the output follows our own rules, from exact-size buffers.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray toJis = "\x1b$B", toAscii = "\x1b(B";
    QTest::newRow("trail 7F") << "ShiftJisToIso2022Jp" << QByteArray("\x88\x7F")
                              << toJis + "\x2F\x60" + toAscii;
    QTest::newRow("lead EB") << "ShiftJisToIso2022Jp" << QByteArray("\xEB\x40")
                             << toJis + "\x75\x21" + toAscii;
    QTest::newRow("invalid trail")
        << "ShiftJisToIso2022Jp" << QByteArray("a\x88!") << QByteArray("a\x88!");
    QTest::newRow("lone lead at the end") << "ShiftJisToIso2022Jp" << QByteArray("a\x88\x9F\x88")
                                          << "a" + toJis + "\x30\x21" + toAscii;
    QTest::newRow("trail 0 in JIS mode")
        << "ShiftJisToIso2022Jp" << QByteArray("\x88\x9F\x88\0abc", 6)
        << toJis + "\x30\x21" + toAscii;
    QTest::newRow("katakana at the end")
        << "ShiftJisToIso2022Jp" << QByteArray("\xB6") << toJis + "\x25\x2B" + toAscii;
    // A cut escape stays as bytes, and an odd last byte in JIS mode is kept. A line break ends JIS
    // mode, so what follows is read as ASCII.
    QTest::newRow("half an escape")
        << "Iso2022JpToShiftJis" << QByteArray("ab\x1b$") << QByteArray("ab\x1b$");
    QTest::newRow("lone escape") << "Iso2022JpToShiftJis" << QByteArray("ab\x1b")
                                 << QByteArray("ab\x1b");
    QTest::newRow("odd JIS bytes")
        << "Iso2022JpToShiftJis" << QByteArray("\x1b$B$A$") << QByteArray("\x82\xBF$");
    QTest::newRow("JIS mode ends at a line break")
        << "Iso2022JpToShiftJis" << QByteArray("\x1b$B$A\n$A") << QByteArray("\x82\xBF\n$A");
    // In Q, a final lone "=" is dropped, while "=" with one hex digit or with non-hex characters
    // is kept literally.
    QTest::newRow("Q final =") << "DecodeQ" << QByteArray("a=") << QByteArray("a");
    QTest::newRow("Q =X at the end") << "DecodeQ" << QByteArray("a=4") << QByteArray("a=4");
    QTest::newRow("Q = and no hex") << "DecodeQ" << QByteArray("=zz=4x") << QByteArray("=zz=4x");
    QTest::newRow("JIS Q word, cut =")
        << "DecodeJisWordQ" << QByteArray("=?ISO-2022-JP?Q?a=?=") << QByteArray("a=");
    QTest::newRow("JIS Q word, =X")
        << "DecodeJisWordQ" << QByteArray("=?ISO-2022-JP?Q?a=4?=") << QByteArray("a=4");
    // Word decoders give no output for an empty or cut payload. DecodeJisHeader keeps a cut word
    // as text but removes an empty one.
    QTest::newRow("JIS Q word, too short") << "DecodeJisWordQ"
                                           << QByteArray("=?ISO-2022-JP?Q?"
                                                         "?=")
                                           << QByteArray();
    QTest::newRow("JIS B word, empty") << "DecodeJisWordB"
                                       << QByteArray("=?ISO-2022-JP?B?"
                                                     "?=")
                                       << QByteArray();
    QTest::newRow("JIS B word, short")
        << "DecodeJisWordB" << QByteArray("=?ISO-2022-JP?B?=") << QByteArray();
    QTest::newRow("header, short word") << "DecodeJisHeader" << QByteArray("a=?ISO-2022-JP?B?=")
                                        << QByteArray("a=?ISO-2022-JP?B?=");
    QTest::newRow("header, empty word") << "DecodeJisHeader"
                                        << QByteArray("a=?ISO-2022-JP?B?"
                                                      "?=b")
                                        << QByteArray("ab");
    QTest::newRow("header, cut prefix")
        << "DecodeJisHeader" << QByteArray("a=?ISO-2022-J") << QByteArray("a=?ISO-2022-J");
    QTest::newRow("header, no closing")
        << "DecodeJisHeader" << QByteArray("=?ISO-2022-JP?B") << QByteArray("=?ISO-2022-JP?B");
    QTest::newRow("header, = at the end")
        << "DecodeJisHeader" << QByteArray("x=") << QByteArray("x=");
    // DecodeEncodedWord keeps input it cannot read as a word, and empty input gives empty output.
    // DecodeEncodedWords keeps an unclosed word and drops an empty B word.
    QTest::newRow("word =?=") << "DecodeEncodedWord" << QByteArray("=?=") << QByteArray("=?=");
    QTest::newRow("word without payload")
        << "DecodeEncodedWord" << QByteArray("=?x?Q?=") << QByteArray("=?x?Q?=");
    QTest::newRow("word, unknown letter")
        << "DecodeEncodedWord" << QByteArray("=?x?Z?abc?=") << QByteArray("=?x?Z?abc?=");
    QTest::newRow("empty word") << "DecodeEncodedWord" << QByteArray() << QByteArray();
    QTest::newRow("words, cut") << "DecodeEncodedWords" << QByteArray("x=?a?Q?b?")
                                << QByteArray("x=?a?Q?b?");
    QTest::newRow("words, empty B") << "DecodeEncodedWords"
                                    << QByteArray("=?a?B?"
                                                  "?=x")
                                    << QByteArray("x");
}

void TestJapaneseText::malformedInput()
{
    QFETCH(QString, routine);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // Both copies are made for every row: routines that take a length get the exact one, and the
    // header routines get the terminated one.
    const Exact exact(input);
    const Exact text(input, true);
    InlineBuffer out;
    // rc starts at -1 so that a routine name with no branch fails the check below.
    int rc = -1;
    if (routine == "ShiftJisToIso2022Jp")
        rc = snmp::ShiftJisToIso2022Jp(exact.get(), exact.size(), out);
    else if (routine == "Iso2022JpToShiftJis")
        rc = snmp::Iso2022JpToShiftJis(exact.get(), exact.size(), out);
    else if (routine == "DecodeQ")
        rc = snmp::DecodeQ(exact.get(), exact.size(), out);
    else if (routine == "DecodeJisWordQ")
        rc = snmp::DecodeJisWordQ(exact.get(), exact.size(), out);
    else if (routine == "DecodeJisWordB")
        rc = snmp::DecodeJisWordB(exact.get(), exact.size(), out);
    else if (routine == "DecodeJisHeader")
        rc = snmp::DecodeJisHeader(text.get(), out);
    else if (routine == "DecodeEncodedWord")
        rc = snmp::DecodeEncodedWord(exact.get(), exact.size(), out);
    else if (routine == "DecodeEncodedWords")
        rc = snmp::DecodeEncodedWords(text.get(), out);
    QCOMPARE(rc, 0);
    QCOMPARE(bytesOf(out), output);
}

void TestJapaneseText::encoderRoundTrips_data()
{
    // Decoded by email.header, the output is the input again (katakana widened); `decodedAs`
    // stands in where the encoder keeps or drops quotes.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QByteArray>("sjis");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("katakana");
    QTest::addColumn<QByteArray>("decodedAs");
    // kanji is 16 bytes, and longRun, five of them, is 80 bytes, more than the 48 bytes a word's
    // ISO-2022-JP form may take on one line.
    const QByteArray kanji = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67";
    const QByteArray longRun = kanji + kanji + kanji + kanji + kanji;
    QTest::newRow("word") << "EncodeJisWord" << kanji << 0 << false << QByteArray();
    QTest::newRow("word over 48 bytes") << "EncodeJisWord" << longRun << 0 << false << QByteArray();
    QTest::newRow("word of katakana")
        << "EncodeJisWord" << katakanaWithMarks() << 0 << true << QByteArray();
    QTest::newRow("text") << "EncodeHeaderText"
                          << "Re: " + kanji + " (" + kanji + ") end" << 76 << false << QByteArray();
    QTest::newRow("text, long run")
        << "EncodeHeaderText"
        << "Re: " + longRun + " and so on" << 40 << false << QByteArray();
    // Quotes around encoded text are dropped, and a plain quoted section keeps its quotes. The
    // unclosed quote's half-width katakana come back as two full-width codes.
    QTest::newRow("text, quoted sections")
        << "EncodeHeaderText"
        << "\"" + kanji + " x\" <a@b> \"plain\" \"\xB6\xDE\xB1" << 76 << false
        << kanji + " x <a@b> \"plain\" \x83\x4B\x83\x41";
    QTest::newRow("fold") << "FoldHeader"
                          << "Re: " + longRun + " tail a b" << 76 << false << QByteArray();
    QTest::newRow("fold, narrow") << "FoldHeader" << longRun + "," + kanji + " x" << 30 << false
                                  << QByteArray();
    QTest::newRow("fold, katakana")
        << "FoldHeader" << katakanaWithMarks() << 60 << true << QByteArray();
    QTest::newRow("parameter") << "EncodeHeaderParameter" << kanji << 0 << false << QByteArray();
    QTest::newRow("parameter, many words")
        << "EncodeHeaderParameter" << longRun + "a" + longRun << 0 << false << QByteArray();
}

void TestJapaneseText::encoderRoundTrips()
{
    QFETCH(QString, routine);
    QFETCH(QByteArray, sjis);
    QFETCH(int, width);
    QFETCH(bool, katakana);
    QFETCH(QByteArray, decodedAs);
    // text.size() - 1 passes the length without the appended terminator.
    const Exact text(sjis, true);
    InlineBuffer out;
    int rc = -1;
    if (routine == "EncodeJisWord")
        rc = snmp::EncodeJisWord(text.get(), true, out);
    else if (routine == "EncodeHeaderText")
        rc = snmp::EncodeHeaderText(text.get(), std::size_t(width), true, out);
    else if (routine == "FoldHeader")
        rc = snmp::FoldHeader(text.get(), std::size_t(width), true, out);
    else if (routine == "EncodeHeaderParameter")
        rc = snmp::EncodeHeaderParameter("name", text.get(), text.size() - 1, true, out);
    QCOMPARE(rc, 0);
    const QByteArray encoded = bytesOf(out);
    // Each output byte must be 7-bit.
    for (const char c : encoded)
        QVERIFY2(static_cast<std::uint8_t>(c) < 0x80, encoded.constData());
    const QByteArray expected = !decodedAs.isEmpty() ? decodedAs
        : katakana                                   ? python("out(widen(d))", sjis)
                                                     : sjis;
    QByteArray decoded;
    // A parameter is checked by parsing a whole Content-Type header, which must hold exactly
    // text/plain and this one parameter. Other output is decoded as header text after unwrap
    // removes breaks inside encoded words.
    if (routine == "EncodeHeaderParameter") {
        decoded = python(R"(
m = email.message_from_bytes(b'Content-Type: text/plain;' + d + b'\r\n\r\nbody')
assert list(m.keys()) == ['Content-Type'], m.keys()
params = m.get_params()
assert len(params) == 2, params
out(text(unwrap(params[1][1])).encode('shift_jis'))
)",
            encoded);
    } else {
        decoded = python("out(text(unwrap(d.decode('ascii'))).encode('shift_jis'))", encoded);
    }
    QCOMPARE(decoded, expected);
}

void TestJapaneseText::foldCommaAtTheLimit()
{
    // Width 60 leaves chunks of 10 bytes. A comma that arrives at a full chunk ends that chunk's
    // line; one that fills the chunk is part of it. Either way it is written once.
    const QByteArray head = "\x8A\xBF"
                            "abcdefgh";
    InlineBuffer word;
    QCOMPARE(snmp::EncodeJisWord(head.constData(), true, word), 0);
    InlineBuffer out;
    // head is 2 + 8 = 10 bytes, a full chunk at width 60, so the comma follows the word and the
    // line breaks before "x".
    QCOMPARE(snmp::FoldHeader(head + ",x", 60, true, out), 0);
    QCOMPARE(bytesOf(out), bytesOf(word) + ",\r\n\tx");

    const QByteArray filled = "\x8A\xBF"
                              "abcdefg,";
    // word is emptied so the second expectation holds only the new encoded word.
    word.Clear();
    QCOMPARE(snmp::EncodeJisWord(filled.constData(), true, word), 0);
    QCOMPARE(snmp::FoldHeader(filled + "x", 60, true, out), 0);
    QCOMPARE(bytesOf(out), bytesOf(word) + "x");
}

// encode chooses encoded words for the value. seen is what a parser reads back: a CR LF either
// becomes blanks or stays inside an encoded word, and never starts a new header line.
void TestJapaneseText::parameters_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QByteArray>("seen");
    QTest::newRow("plain") << QByteArray("report.txt") << false << QByteArray("report.txt");
    QTest::newRow("quote and backslash")
        << QByteArray("a\"b\\c\"") << true << QByteArray("a\"b\\c\"");
    QTest::newRow("quote ends, header follows")
        << QByteArray("x\"\r\nBcc: victim@example.org\r\n") << false
        << QByteArray("x\"  Bcc: victim@example.org  ");
    QTest::newRow("line breaks, encoded") << QByteArray("x\r\nBcc: victim@example.org") << true
                                          << QByteArray("x\r\nBcc: victim@example.org");
}

void TestJapaneseText::parameters()
{
    // The value stays one quoted parameter of one header, whatever it holds.
    QFETCH(QByteArray, value);
    QFETCH(bool, encode);
    QFETCH(QByteArray, seen);
    const Exact exact(value);
    InlineBuffer out;
    QCOMPARE(snmp::EncodeHeaderParameter("name", exact.get(), exact.size(), encode, out), 0);
    // The assertions require one header and two parameters, the second named "name". A value that
    // broke out of its quotes makes Python exit with an error, and runTool then returns that
    // message instead of output.
    const QByteArray parsed = python(R"(
m = email.message_from_bytes(b'Content-Type: text/plain;' + d + b'\r\n\r\nbody')
assert list(m.keys()) == ['Content-Type'], m.keys()
params = m.get_params()
assert len(params) == 2 and params[1][0] == 'name', params
out(raw(unwrap(params[1][1])))
)",
        bytesOf(out));
    QCOMPARE(parsed, seen);
}

void TestJapaneseText::foldedLineWidths()
{
    // A long run is cut into chunks of width - 50 bytes, one encoded word per line; each word's
    // Base64 stays on one line when its ISO-2022-JP form fits 48 bytes.
    QByteArray run;
    for (int i = 0; i < 40; ++i)
        run += "\x8A\xBF";
    InlineBuffer out;
    QCOMPARE(snmp::FoldHeader(run.constData(), 76, true, out), 0);
    const QList<QByteArray> lines = bytesOf(out).split('\n');
    QCOMPARE(lines.size(), 3); // 28 + 28 + 24 bytes
    // Every line must fit in 76 bytes and start with an encoded word after its leading blank.
    for (const QByteArray &line : lines) {
        QVERIFY2(line.size() <= 76, line.constData());
        QVERIFY2(line.trimmed().startsWith("=?ISO-2022-JP?B?"), line.constData());
    }
    // Each continuation line starts with a tab and the line before it ends in CR, so the lines are
    // joined by CR LF tab.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY(lines[i].startsWith('\t') && lines[i - 1].endsWith('\r'));
}

QTEST_GUILESS_MAIN(TestJapaneseText)
#include "TestJapaneseText.moc"
