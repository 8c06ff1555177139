#pragma once

#include "snmp/MibNode.h"
#include "snmp/StringList.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace snmp {

// Token codes of the MIB reader: keywords have the codes of the keyword table, the rest these.
enum MibToken : int
{
    kTokEnd = -1,
    kTokInteger = 2,
    kTokBitString = 3,
    kTokOctetString = 4,
    kTokNull = 5,
    kTokObjectIdentifier = 6,
    kTokSequenceOf = 15,
    kTokOf = 15,
    kTokSequence = 16,
    kTokChoice = 18,
    kTokNetworkAddress = 21,
    kTokDefinitions = 51,
    kTokAssign = 52,
    kTokBegin = 53,
    kTokImports = 54,
    kTokExports = 55,
    kTokEndModule = 57,
    kTokLabel = 59,
    kTokPrefix = 60,
    kTokIpAddress = 64,
    kTokCounter = 65,
    kTokGauge = 66,
    kTokTimeTicks = 67,
    kTokOpaque = 68,
    kTokNsapAddress = 69,
    kTokCounter64 = 70,
    kTokSyntax = 71,
    kTokLeftBrace = 80,
    kTokRightBrace = 81,
    kTokLeftParen = 82,
    kTokRightParen = 83,
    kTokComma = 84,
    kTokSemicolon = 85,
    kTokAccess = 90,
    kTokReadOnly = 91,
    kTokReadWrite = 92,
    kTokReadCreate = 93,
    kTokWriteOnly = 94,
    kTokAccessibleForNotify = 95,
    kTokNotAccessible = 96,
    kTokStatus = 100,
    kTokMandatory = 101,
    kTokOptional = 102,
    kTokObsolete = 103,
    kTokCurrent = 104,
    kTokDeprecated = 105,
    kTokRecommended = 106,
    kTokObjectGroup = 110,
    kTokObjects = 111,
    kTokObjectIdentity = 112,
    kTokModuleCompliance = 120,
    kTokReference = 121,
    kTokNumber = 129,
    kTokModuleIdentity = 130,
    kTokDescription = 135,
    kTokQuoted = 136,
    kTokIndex = 137,
    kTokDefVal = 138,
    kTokImplied = 139,
    kTokSize = 140,
    kTokAugments = 146,
    kTokUnits = 149,
    kTokNumEntries = 151,
    kTokLastUpdated = 153,
    kTokOrganization = 154,
    kTokContactInfo = 155,
    kTokNotificationType = 156,
    kTokNotificationGroup = 157,
    kTokTrapType = 158,
    kTokFrom = 159,
    kTokTextualConvention = 160,
    kTokDisplayHint = 161,
    kTokEnterprise = 162,
    kTokAgentCapabilities = 169,
    kTokObjectType = 186,
    kTokNotifications = 188,
    kTokMacro = 200,
    kTokVariables = 201,
    kTokAltName = 202,
};

// Fills a table with the keywords of the MIB language and their token codes.
void BuildMibKeywordTable(SymbolTable &table);

// Folds a description or syntax text: runs of blanks and tabs become one blank (dropped at the
// start of a line) and every line break becomes CR LF.
std::string NormalizeText(const char *text, std::size_t length);

// Reads one source (a file's contents or a text) as tokens.
class MibReader
{
public:
    MibReader(const SymbolTable &keywords, std::string path, std::string text);

    int NextToken();
    int Peek();
    // The token just read is returned again by the next NextToken().
    void PushBack();

    const std::string &Token() const { return m_token; }
    int TokenCode() const { return m_code; }
    // Bytes read so far: the position of error texts and description offsets.
    long CharsRead() const { return long(m_pos); }
    // Where the last token began.
    std::size_t TokenStart() const { return m_tokenStart; }
    const std::string &Text() const { return m_text; }

    const std::string &Path() const { return m_path; }
    std::string module = "RFC1155-SMI";

    // What this load added to the browser's loaded sources (its path, its module names): a
    // failed load takes exactly these back out.
    std::vector<std::string> appendedSources;
    // The type of the last type assignment (a following brace list is its enumeration) and the
    // node of the last OBJECT-TYPE statement.
    MibTypeDef *lastType = nullptr;
    MibNode *lastObjectType = nullptr;
    // The macros this source defines, by name, and how many types it assigns: what a module
    // holds when it holds no node.
    std::vector<std::string> macros;
    int typeAssignments = 0;
    // The last statement refused, with its code (0 when none) and positional text.
    int refusedCode = 0;
    std::string refused;

    // The module from which `symbol` is imported, empty when it is not. A symbol imported twice
    // keeps its first module.
    const char *ImportedFrom(const char *symbol) const;
    void AddImport(const std::string &symbol, const std::string &module);

private:
    int ReadChar(); // -1 at the end (or at a 0xFF byte)
    int PeekChar() const;
    std::string ReadWord();
    int Classify(const std::string &word) const;

    const SymbolTable &m_keywords;
    std::string m_path;
    std::string m_text;
    std::size_t m_pos = 0;
    bool m_ended = false;

    std::string m_token;
    int m_code = kTokEnd;
    std::size_t m_tokenStart = 0;
    bool m_pushedBack = false;

    // Hashed: a module importing thousands of symbols asks for each of them.
    std::unordered_map<std::string, std::string> m_imports;
};

} // namespace snmp
