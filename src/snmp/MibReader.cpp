/*
 * Turns MIB source text into a stream of integer token codes for a parser. BuildMibKeywordTable
 * fills a SymbolTable from the keyword list. A MibReader built over that table and a text returns
 * one token per NextToken call, keeping the token's text in m_token and its code in m_code. Peek
 * and PushBack give one token of lookahead by replaying the last code. The reader also keeps a map
 * from imported symbols to their modules, and NormalizeText is a separate helper that tidies
 * blanks and line breaks in a block of text.
 */
#include "snmp/MibReader.h"

#include <cstdint>
#include <cstring>

namespace snmp {

namespace {

struct Keyword
{
    const char *word;
    int code;
};

// Several spellings share one code, so Integer32 reads as INTEGER, Counter32 as Counter,
// Unsigned32 and Gauge32 as Gauge, and BITS as OCTET STRING. The joined forms OCTETSTRING,
// OBJECTIDENTIFIER and BITSTRING are what NextToken builds from the two-word prefixes.
const Keyword kKeywords[] = {
    { "DEFINITIONS", kTokDefinitions },
    { "::=", kTokAssign },
    { "BEGIN", kTokBegin },
    { "IMPORTS", kTokImports },
    { "EXPORTS", kTokExports },
    { "END", kTokEndModule },
    { "FROM", kTokFrom },
    { "MACRO", kTokMacro },
    { "{", kTokLeftBrace },
    { "}", kTokRightBrace },
    { "(", kTokLeftParen },
    { ")", kTokRightParen },
    { ",", kTokComma },
    { ";", kTokSemicolon },
    { "INTEGER", kTokInteger },
    { "Integer32", kTokInteger },
    { "OCTETSTRING", kTokOctetString },
    { "BITS", kTokOctetString },
    { "BITSTRING", kTokBitString },
    { "OBJECTIDENTIFIER", kTokObjectIdentifier },
    { "NULL", kTokNull },
    { "SEQUENCE", kTokSequence },
    { "OF", kTokOf },
    { "CHOICE", kTokChoice },
    { "NetworkAddress", kTokNetworkAddress },
    { "IpAddress", kTokIpAddress },
    { "Counter", kTokCounter },
    { "Counter32", kTokCounter },
    { "Gauge", kTokGauge },
    { "Gauge32", kTokGauge },
    { "Unsigned32", kTokGauge },
    { "TimeTicks", kTokTimeTicks },
    { "Opaque", kTokOpaque },
    { "NsapAddress", kTokNsapAddress },
    { "Counter64", kTokCounter64 },
    { "OCTET", kTokPrefix },
    { "OBJECT", kTokPrefix },
    { "BIT", kTokPrefix },
    { "SYNTAX", kTokSyntax },
    { "ACCESS", kTokAccess },
    { "MAX-ACCESS", kTokAccess },
    { "read-only", kTokReadOnly },
    { "read-write", kTokReadWrite },
    { "read-create", kTokReadCreate },
    { "write-only", kTokWriteOnly },
    { "accessible-for-notify", kTokAccessibleForNotify },
    { "not-accessible", kTokNotAccessible },
    { "STATUS", kTokStatus },
    { "mandatory", kTokMandatory },
    { "optional", kTokOptional },
    { "obsolete", kTokObsolete },
    { "current", kTokCurrent },
    { "deprecated", kTokDeprecated },
    { "recommended", kTokRecommended },
    { "OBJECTS", kTokObjects },
    { "REFERENCE", kTokReference },
    { "DESCRIPTION", kTokDescription },
    { "INDEX", kTokIndex },
    { "DEFVAL", kTokDefVal },
    { "IMPLIED", kTokImplied },
    { "SIZE", kTokSize },
    { "AUGMENTS", kTokAugments },
    { "UNITS", kTokUnits },
    { "NUM-ENTRIES", kTokNumEntries },
    { "LAST-UPDATED", kTokLastUpdated },
    { "ORGANIZATION", kTokOrganization },
    { "CONTACT-INFO", kTokContactInfo },
    { "DISPLAY-HINT", kTokDisplayHint },
    { "ENTERPRISE", kTokEnterprise },
    { "NOTIFICATIONS", kTokNotifications },
    { "VARIABLES", kTokVariables },
    { "ALTNAME", kTokAltName },
    { "OBJECT-GROUP", kTokObjectGroup },
    { "OBJECT-IDENTITY", kTokObjectIdentity },
    { "MODULE-COMPLIANCE", kTokModuleCompliance },
    { "MODULE-IDENTITY", kTokModuleIdentity },
    { "NOTIFICATION-TYPE", kTokNotificationType },
    { "NOTIFICATION-GROUP", kTokNotificationGroup },
    { "TRAP-TYPE", kTokTrapType },
    { "TEXTUAL-CONVENTION", kTokTextualConvention },
    { "AGENT-CAPABILITIES", kTokAgentCapabilities },
    { "OBJECT-TYPE", kTokObjectType },
};

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isPunctuation(int c)
{
    return c == '(' || c == ')' || c == ',' || c == ';' || c == '{' || c == '}';
}

bool allDigits(const std::string &word)
{
    // Accepts an optional leading minus followed by at least one digit, so "-12" and "7" pass
    // while "-", "" and "1a" fail. For an empty word, word[0] reads the string's terminator, so i
    // stays 0 and the size check rejects it.
    std::size_t i = word[0] == '-' ? 1 : 0;
    if (i >= word.size())
        return false;
    for (; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    return true;
}

} // namespace

void BuildMibKeywordTable(SymbolTable &table)
{
    // The codes are small positive numbers kept as the table's values.
    for (const Keyword &k : kKeywords)
        table.Insert(k.word, reinterpret_cast<void *>(static_cast<std::intptr_t>(k.code)));
}

// Blanks at the start of a line are dropped, and each inner run of spaces and tabs becomes one
// space, written only when a later character follows on the same line. For example, "  a \t b
// \n\rc" gives "a b\r\nc". A blank run at the very end of the text still leaves one space.
std::string NormalizeText(const char *text, std::size_t length)
{
    std::string out;
    out.reserve(length);
    bool lineStart = true;
    bool blankPending = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            const char other = c == '\r' ? '\n' : '\r';
            // A \r\n or \n\r pair counts as a single break, while \n\n stays two breaks.
            if (i + 1 < length && text[i + 1] == other)
                ++i;
            out += "\r\n";
            lineStart = true;
            blankPending = false;
        } else if (c == ' ' || c == '\t') {
            if (!lineStart)
                blankPending = true;
        } else {
            if (blankPending)
                out += ' ';
            blankPending = false;
            lineStart = false;
            out += c;
        }
    }
    if (blankPending)
        out += ' ';
    return out;
}

MibReader::MibReader(const SymbolTable &keywords, std::string path, std::string text)
    : m_keywords(keywords)
    , m_path(std::move(path))
    , m_text(std::move(text))
{ }

const char *MibReader::ImportedFrom(const char *symbol) const
{
    const auto found = m_imports.find(symbol);
    // A symbol that was never added gives an empty string; otherwise the pointer refers to the
    // string stored in the map.
    return found == m_imports.end() ? "" : found->second.c_str();
}

void MibReader::AddImport(const std::string &symbol, const std::string &module)
{
    // try_emplace keeps the first module recorded for a symbol, so later imports of the same name
    // are ignored.
    m_imports.try_emplace(symbol, module);
}

int MibReader::PeekChar() const
{
    // A 0xFF byte is treated as the end of the text, and once m_ended is set every peek reports
    // the end. Bytes are returned unsigned, so only the end gives -1.
    if (m_ended || m_pos >= m_text.size() || std::uint8_t(m_text[m_pos]) == 0xFF)
        return -1;
    return std::uint8_t(m_text[m_pos]);
}

int MibReader::ReadChar()
{
    const int c = PeekChar();
    // Reading past the end sets m_ended instead of moving m_pos.
    if (c < 0)
        m_ended = true;
    else
        ++m_pos;
    return c;
}

int MibReader::Classify(const std::string &word) const
{
    // The stored pointer is turned back into the code put in by BuildMibKeywordTable; a null
    // result means the word is not a keyword.
    if (void *code = m_keywords.Find(word.c_str()))
        return int(reinterpret_cast<std::intptr_t>(code));
    return allDigits(word) ? kTokNumber : kTokLabel;
}

std::string MibReader::ReadWord()
{
    std::string word;
    if (PeekChar() == ':') {
        // "::=" is one word: a word that starts with ":" runs until it has taken a "=".
        while (PeekChar() >= 0 && !isSpace(PeekChar()) && !isPunctuation(PeekChar())) {
            const int c = ReadChar();
            word += char(c);
            if (c == '=')
                break;
        }
        return word;
    }
    // Other words also stop at ':', so "name::=" splits into "name" and "::=".
    while (
        PeekChar() >= 0 && !isSpace(PeekChar()) && !isPunctuation(PeekChar()) && PeekChar() != ':')
        word += char(ReadChar());
    return word;
}

int MibReader::NextToken()
{
    // After PushBack the last code is returned again without reading, and m_token still holds that
    // token's text.
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_code;
    }
    m_token.clear();
    for (;;) {
        while (isSpace(PeekChar()))
            ReadChar();
        m_tokenStart = m_pos;
        const int c = PeekChar();
        if (c < 0) {
            m_ended = true;
            return m_code = kTokEnd;
        }
        // Two dashes start a comment that runs to the end of the line, after which the loop skips
        // blanks again.
        if (c == '-' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '-') {
            while (PeekChar() >= 0 && PeekChar() != '\n' && PeekChar() != '\r')
                ReadChar();
            continue;
        }
        // The token text is what lies between the quotes, line breaks included; an unterminated
        // string yields kTokEnd.
        if (c == '"') {
            ReadChar();
            const std::size_t start = m_pos;
            for (;;) {
                const int q = ReadChar();
                if (q < 0)
                    return m_code = kTokEnd;
                if (q == '"')
                    break;
            }
            m_token.assign(m_text, start, m_pos - 1 - start);
            return m_code = kTokQuoted;
        }
        if (isPunctuation(c)) {
            m_token.assign(1, char(ReadChar()));
            return m_code = Classify(m_token);
        }
        break;
    }

    m_token = ReadWord();
    int code = Classify(m_token);
    if (code == kTokPrefix) {
        // OBJECT IDENTIFIER, OCTET STRING and BIT STRING are one keyword whatever the blanks
        // and line breaks between the two words.
        const std::size_t resume = m_pos;
        while (isSpace(PeekChar()))
            ReadChar();
        const int next = PeekChar();
        // Only a plain word can complete the pair. The joined text is looked up, so a pair missing
        // from the table becomes a label.
        if (next >= 0 && !isPunctuation(next) && next != '"') {
            m_token += ReadWord();
            code = Classify(m_token);
        } else {
            // When no word follows, the position returns to just after the prefix so the
            // punctuation or string is read next, and the code stays kTokPrefix.
            m_pos = resume;
            m_ended = false;
        }
    }
    // For example, a final "foo" with no trailing break gives kTokEnd, while a final keyword such
    // as "END" keeps its code.
    if (PeekChar() < 0 && (code == kTokLabel || code == kTokNumber))
        code = kTokEnd; // a word cut off by the end of the text
    return m_code = code;
}

int MibReader::Peek()
{
    // The peeked token is already in m_token and m_code, and the following NextToken returns the
    // same code.
    const int code = NextToken();
    PushBack();
    return code;
}

void MibReader::PushBack()
{
    // A single flag means only one token can be pushed back; a second PushBack before NextToken
    // has no further effect.
    m_pushedBack = true;
}

} // namespace snmp
