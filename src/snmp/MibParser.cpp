// Reading MIB modules: files and texts, the module frame, imports (loaded on demand), the SMI
// macros, type assignments and OID values.
#include "snmp/MibBrowser.h"
#include "snmp/TextHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snmp {

namespace {

// TEXTUAL-CONVENTION and AGENT-CAPABILITIES count here, though neither is among the importable
// keywords below; ParseModule sends these tokens either to a MACRO definition or to ParseMacro.
bool isMacro(int token)
{
    switch (token) {
    case kTokObjectGroup:
    case kTokObjectIdentity:
    case kTokModuleCompliance:
    case kTokModuleIdentity:
    case kTokNotificationType:
    case kTokNotificationGroup:
    case kTokTrapType:
    case kTokTextualConvention:
    case kTokAgentCapabilities:
    case kTokObjectType:
        return true;
    default:
        return false;
    }
}

// Keywords that may appear in an IMPORTS list beside plain labels; any other token there is passed
// over silently.
bool isImportableKeyword(int token)
{
    switch (token) {
    case kTokInteger:
    case kTokNetworkAddress:
    case kTokIpAddress:
    case kTokCounter:
    case kTokGauge:
    case kTokTimeTicks:
    case kTokOpaque:
    case kTokCounter64:
    case kTokObjectGroup:
    case kTokObjectIdentity:
    case kTokModuleCompliance:
    case kTokModuleIdentity:
    case kTokNotificationType:
    case kTokNotificationGroup:
    case kTokTrapType:
    case kTokTextualConvention:
    case kTokObjectType:
        return true;
    default:
        return false;
    }
}

// Base types a type assignment can name directly.
bool isSimpleType(int token)
{
    // Relies on the token codes from IpAddress to Counter64 being consecutive.
    return (token >= kTokIpAddress && token <= kTokCounter64) || token == kTokInteger
        || token == kTokBitString || token == kTokOctetString || token == kTokObjectIdentifier;
}

bool isStatusValue(int token)
{
    return token == kTokObsolete || token == kTokCurrent || token == kTokDeprecated;
}

// Module names that may be opened from disk: a letter, then letters, digits and "-".
bool isSafeModuleName(const char *name)
{
    // An empty name fails here, since its first byte is zero. Neither "/" nor "." passes, so the
    // name can add no folder or extension to a candidate path.
    if (!((*name >= 'A' && *name <= 'Z') || (*name >= 'a' && *name <= 'z')))
        return false;
    for (const char *p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                || c == '-'))
            return false;
    }
    return true;
}

// The digits of a number token as a sub-identifier, refused past the 32 bits one may have (a
// longer number would otherwise wrap to a small one and name another node).
bool readSubId(const std::string &digits, std::int32_t &out)
{
    std::uint64_t value = 0;
    for (const char c : digits) {
        // Checked after each digit, so the 64-bit value stays below 10 × 4294967295 + 10 and can't
        // wrap. "4294967295" is kept (as -1 in the signed field), "4294967296" is refused, and an
        // empty digit string gives 0.
        value = value * 10 + std::uint64_t(c - '0');
        if (value > 0xFFFFFFFFu)
            return false;
    }
    out = std::int32_t(std::uint32_t(value));
    return true;
}

int accessCode(int token)
{
    // 0 for any other token, which ParseObjectType refuses as an unexpected token.
    switch (token) {
    case kTokReadOnly:
        return 2;
    case kTokReadWrite:
        return 4;
    case kTokReadCreate:
        return 3;
    case kTokWriteOnly:
        return 5;
    case kTokAccessibleForNotify:
        return 6;
    case kTokNotAccessible:
        return 1;
    default:
        return 0;
    }
}

// The whole file, with the codes of the step that failed.
int readFile(const char *path, std::string &text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return MibBrowser::ErrOpen;
    struct stat st;
    int rc = 0;
    // fstat gives the size the text is resized to, and a failure of it or of the rewind is
    // ErrSeek; the descriptor is closed on every path once it was opened.
    if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
        rc = MibBrowser::ErrSeek;
    } else {
        text.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        // Reads until the buffer is full. An interrupted read is retried, and end of file before
        // that is ErrShortRead; an empty file gives an empty text and 0.
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                rc = MibBrowser::ErrRead;
                break;
            }
            if (n == 0) {
                rc = MibBrowser::ErrShortRead;
                break;
            }
            done += std::size_t(n);
        }
    }
    ::close(fd);
    return rc;
}

} // namespace

// ---- errors -------------------------------------------------------------------------------

std::string MibBrowser::Positional(MibReader &reader, const char *message, bool withToken) const
{
    // The path, a space, the reader's character count, ": ", the message and, when asked, a space
    // and the current token, e.g. "a.mib 1200: Missing Token \"::=\"". A text from ParseText has
    // an empty path, so its message starts with a space.
    std::string text = reader.Path();
    text.append(" ").append(std::to_string(reader.CharsRead())).append(": ").append(message);
    if (withToken)
        text.append(" ").append(reader.Token());
    return text;
}

int MibBrowser::Fail(MibReader &reader, int code, const char *message, bool withToken)
{
    // The reader keeps the last refusal, so FinalChecks can repeat it when the load ends with
    // nothing added.
    reader.refused = Positional(reader, message, withToken);
    reader.refusedCode = code;
    return SetError(code, reader.refused.c_str());
}

int MibBrowser::Report(MibReader &reader, int code, const char *message, bool withToken)
{
    // Same as Fail, then the error is also sent as an event; callers use this for faults the load
    // goes on past.
    Fail(reader, code, message, withToken);
    FireError(code, LastError());
    return code;
}

// ---- sources ------------------------------------------------------------------------------

void MibBrowser::DropAppendedSources(const std::vector<std::string> &appended)
{
    // Each entry lowers the count that LoadMibFile or ParseHeader raised for a path or module
    // name, and a count reaching zero is removed, so a failed load no longer counts as loaded.
    for (const std::string &item : appended) {
        const auto found = m_loaded.find(item);
        if (found != m_loaded.end() && --found->second <= 0)
            m_loaded.erase(found);
    }
}

int MibBrowser::LoadSource(MibReader &reader)
{
    // The reader stack lets AutoLoadModule see which modules are mid-parse, and m_currentLoad tags
    // what this load leaves pending for FinalChecks. Both are restored afterwards, so when an
    // import loaded from inside ParseHeader returns (say load 5 within load 4), the outer parse is
    // load 4 again.
    m_activeReaders.push_back(&reader);
    const unsigned outerLoad = m_currentLoad;
    m_currentLoad = ++m_loadSerial;
    const int rc = ParseModule(reader);
    m_currentLoad = outerLoad;
    m_activeReaders.pop_back();
    return rc;
}

int MibBrowser::LoadMibFile(const char *path)
{
    // With caching, a path already counted is skipped without reading it and counts as success.
    if (m_cacheMibs && m_loaded.count(path))
        return 0;
    std::string text;
    if (const int rc = readFile(path, text))
        return rc;
    MibReader reader(m_keywords, path, std::move(text));
    // Counted before parsing, so a request for the same path during its own imports returns early;
    // listing it in appendedSources lets a failure take the count back.
    if (m_cacheMibs) {
        ++m_loaded[path];
        reader.appendedSources.push_back(path);
    }
    const int rc = LoadSource(reader);
    // appendedSources also holds the module names ParseHeader counted for each module in the text.
    if (rc != 0)
        DropAppendedSources(reader.appendedSources);
    return rc;
}

int MibBrowser::ParseText(const char *text)
{
    // No path: nothing is counted for the source, and imports are not searched for beside it.
    MibReader reader(m_keywords, std::string(), text);
    const int rc = LoadSource(reader);
    if (rc != 0)
        DropAppendedSources(reader.appendedSources);
    return rc;
}

void MibBrowser::AutoLoadModule(const char *importingPath, const char *module)
{
    // A module already counted under its own name is taken as present.
    if (m_cacheMibs && m_loaded.count(module))
        return;
    // A module whose load is under way is not loaded again inside it (import cycles).
    for (const std::string &name : m_autoLoading)
        if (name == module)
            return;
    // Includes the reader doing the importing, so a module that imports from itself stops here.
    for (const MibReader *r : m_activeReaders)
        if (r->module == module)
            return;
    const std::string errorBefore = LastError();
    int rc = ErrOpen;
    if (isSafeModuleName(module)) {
        std::vector<std::string> candidates;
        // Candidates in order, for folder "mibs", importing path "/x/a.mib" and module "FOO":
        // mibs/FOO, mibs/FOO.mib, /x/FOO, /x/FOO.mib, FOO, FOO.mib. With no folder, the first two
        // and the last two are the same names, so those are tried twice.
        const std::string base = m_mibFolder.empty() ? module : m_mibFolder + "/" + module;
        candidates.push_back(base);
        candidates.push_back(base + ".mib");
        const char *slash = std::strrchr(importingPath, '/');
        // An importing path without "/" (ParseText's empty one included) adds no folder of its
        // own.
        if (slash) {
            const std::string dir(importingPath, std::size_t(slash - importingPath) + 1);
            candidates.push_back(dir + module);
            candidates.push_back(dir + module + ".mib");
        }
        candidates.push_back(module);
        candidates.push_back(std::string(module) + ".mib");
        // Pushed for the whole search, so that a nested import of this module from any candidate
        // is refused by the check above.
        m_autoLoading.push_back(module);
        for (const std::string &candidate : candidates) {
            rc = LoadMibFile(candidate.c_str());
            if (rc == 0)
                break;
        }
        m_autoLoading.pop_back();
        if (rc == 0)
            return;
    }
    // If the attempts left a new non-empty last error, that one is sent instead of "not found".
    // Nothing is returned either way, so the importing module's parse continues.
    if (LastError() != errorBefore && *LastError()) {
        FireError(rc, LastError());
        return;
    }
    std::string text = "Could not find module \"";
    text.append(module).append("\".");
    // rc is ErrOpen when the name was refused, else the code of the last candidate tried.
    FireError(rc, text.c_str());
}

// ---- the module frame -----------------------------------------------------------------------

int MibBrowser::SkipGroup(MibReader &reader, int open, int close)
{
    // Called after the opening token was read, hence depth 1; nested pairs of the same kind are
    // counted. It sets no error text, so callers Fail with their own message.
    int depth = 1;
    while (depth > 0) {
        const int t = reader.NextToken();
        if (t == kTokEnd)
            return ErrUnexpectedEof;
        if (t == open)
            ++depth;
        else if (t == close)
            --depth;
    }
    return 0;
}

int MibBrowser::ParseModule(MibReader &reader)
{
    std::string name;
    bool inBody = false;
    for (;;) {
        const int t = reader.NextToken();
        if (t == kTokEnd)
            break;
        // Before DEFINITIONS, the last label is taken as the module name, a brace group (such as
        // an OID after the name) is skipped, and any other token refuses the text.
        if (!inBody) {
            if (t == kTokLabel) {
                name = reader.Token();
            } else if (t == kTokLeftBrace) {
                if (SkipGroup(reader, kTokLeftBrace, kTokRightBrace))
                    return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
            } else if (t == kTokDefinitions) {
                if (const int rc = ParseHeader(reader, name))
                    return rc;
                inBody = true;
                // A module body may not be empty.
                if (reader.Peek() == kTokEnd)
                    return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
            } else if (t == kTokEndModule) {
                return Fail(reader, ErrUnexpectedToken, "Unexpected token", true);
            } else {
                return Fail(reader, ErrBadMib, "Use of reserved word", true);
            }
            continue;
        }

        int rc = 0;
        switch (t) {
        case kTokLabel:
            // A label names the next statement, and the type before it is no longer open to a
            // following brace enumeration.
            name = reader.Token();
            reader.lastType = nullptr;
            break;
        case kTokObjectIdentifier: {
            if (reader.NextToken() != kTokAssign) {
                rc = Fail(reader, ErrMissingToken, "Missing Token \"::=\"");
                break;
            }
            MibNode *node = NewNode(&reader, name, kMibPlainOid);
            rc = ParseOidValue(reader, node);
            break;
        }
        case kTokAssign:
            ++reader.typeAssignments;
            rc = ParseTypeAssignment(reader, name);
            break;
        // An enumeration after a type assignment, e.g. "Foo ::= INTEGER { up(1), down(2) }":
        // ParseTypeAssignment stops after INTEGER with lastType set, and the brace arrives here.
        // The items go to that type only when the list was closed with "}".
        case kTokLeftBrace: {
            MibEnumeration items;
            bool closed = false;
            rc = ParseEnumeration(reader, items, &closed);
            if (rc == 0 && !closed)
                rc = Fail(reader, ErrBadMib, "Bad mib");
            if (rc == 0 && reader.lastType)
                reader.lastType->OwnEnumeration(std::move(items));
            reader.lastType = nullptr;
            break;
        }
        case kTokLeftParen:
            // A constraint left after a statement, such as "(SIZE (0..255))", is skipped whole.
            if (SkipGroup(reader, kTokLeftParen, kTokRightParen))
                rc = Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
            break;
        case kTokQuoted:
            // Both following tokens are consumed whatever they are; an ALTNAME pair is only
            // reported, and the load goes on.
            if (reader.NextToken() == kTokAltName && reader.NextToken() == kTokQuoted)
                Report(reader, ErrUnexpectedToken, "Unexpected token ALTNAME was found");
            else
                rc = Fail(reader, ErrBadMib, "Bad mib");
            break;
        case kTokDefinitions:
            rc = Fail(reader, ErrNestedMib, "Nested mib");
            break;
        case kTokEndModule:
            // END returns to the header state, so one text can hold several modules one after
            // another.
            inBody = false;
            reader.lastType = nullptr;
            break;
        case kTokNumber:
            rc = Fail(reader, ErrBadMib, "Bad mib", true);
            break;
        default:
            if (isMacro(t)) {
                std::string macro = reader.Token(); // Peek reads past it
                // "X MACRO ::= BEGIN … END" defines a macro: its name is recorded for FinalChecks
                // and its body is skipped up to END. Tokens that are neither listed cases nor
                // macros are passed over.
                if (reader.Peek() == kTokMacro) {
                    reader.macros.push_back(std::move(macro));
                    reader.NextToken();
                    if (reader.NextToken() != kTokAssign) {
                        rc = Fail(reader, ErrMissingToken, "Missing ::= keyword");
                        break;
                    }
                    if (reader.NextToken() != kTokBegin) {
                        rc = Fail(reader, ErrMissingToken, "Missing BEGIN keyword");
                        break;
                    }
                    int u;
                    while ((u = reader.NextToken()) != kTokEndModule && u != kTokEnd) { }
                    if (u == kTokEnd)
                        rc = Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
                } else if (t != kTokTextualConvention) {
                    rc = ParseMacro(reader, t, name);
                }
            }
            break;
        }
        if (rc != 0)
            return rc;
    }
    // Runs once the whole text, with every module in it, has been read.
    if (const int rc = ResolvePending(reader))
        return rc;
    return FinalChecks(reader);
}

int MibBrowser::FinalChecks(MibReader &reader)
{
    // Looks at the whole tree, not only this load, so once the tree has depth, a later load that
    // adds nothing still passes unless nodes are left pending.
    int rootChildren = 0;
    bool treeBelowTop = false;
    for (MibNode *c = m_root->firstChild; c; c = c->nextSibling) {
        ++rootChildren;
        treeBelowTop = treeBelowTop || c->firstChild;
    }
    // Nodes of this load still waiting for their parent are named whatever else it linked: a
    // parent loop or a missing import beside good definitions is no less a fault.
    bool leftWaiting = false;
    for (const PendingNode &p : m_pending)
        leftWaiting = leftWaiting || p.load == m_currentLoad;
    // Pending nodes left by earlier loads count only while the tree has no depth; those of this
    // load always count. m_checkNoKnownRoots decides whether that fails the load or is only
    // reported.
    if (!m_pending.empty() && (leftWaiting || !treeBelowTop)) {
        const char *text = "MIB was parsed but nodes have no known root. Have you checked there "
                           "are no missing imports?";
        if (m_checkNoKnownRoots)
            return Fail(reader, ErrNoRoot, text);
        Report(reader, ErrNoRoot, text);
        return 0;
    }
    // Success needs either a node below a child of the root or at least two children of the root.
    if (treeBelowTop || rootChildren >= 2)
        return 0;
    // Nothing came of the load: when a statement was refused, that is what the user needs to
    // read, not that the file looked empty.
    if (reader.refusedCode != 0)
        return SetError(reader.refusedCode, reader.refused.c_str());
    // A module of macros (RFC-1215, SNMPv2-CONF) or types alone is no broken file: it has no
    // node to add.
    if (!reader.macros.empty() || reader.typeAssignments > 0) {
        // A module M with macro definitions A and B and no type assignments gives "Module M
        // defines only macros (A, B), no MIB nodes". The code is still ErrUnexpectedEof, so the
        // load counts as failed and its counts are dropped.
        std::string text = "Module " + reader.module + " defines only ";
        text += reader.typeAssignments == 0 ? "macros"
            : reader.macros.empty()         ? "types"
                                            : "types and macros";
        if (reader.typeAssignments == 0) {
            text += " (";
            for (std::size_t i = 0; i < reader.macros.size(); ++i)
                text.append(i ? ", " : "").append(reader.macros[i]);
            text += ")";
        }
        text += ", no MIB nodes";
        return Fail(reader, ErrUnexpectedEof, text.c_str());
    }
    return Fail(reader, ErrUnexpectedEof, "File is empty or is not encoded as ASCII");
}

int MibBrowser::ParseHeader(MibReader &reader, const std::string &name)
{
    // reader.module is what AutoLoadModule compares against and what trap records take as their
    // module.
    reader.module = name;
    // Only with caching is a second module of the same name refused; the count is raised either
    // way and listed, so a failed load takes it back.
    if (m_cacheMibs && m_loaded.count(name))
        return Fail(reader, ErrModuleLoaded, "Module is already loaded", false);
    ++m_loaded[name];
    reader.appendedSources.push_back(name);
    if (reader.NextToken() != kTokAssign)
        return Fail(reader, ErrMissingToken, "Missing \"::=\"");
    if (reader.NextToken() != kTokBegin)
        return Fail(reader, ErrMissingToken, "Missing \"BEGIN\"");
    for (;;) {
        const int t = reader.NextToken();
        // EXPORTS lists are skipped to their semicolon.
        if (t == kTokExports) {
            int u;
            while ((u = reader.NextToken()) != kTokSemicolon)
                if (u == kTokEnd)
                    return Fail(reader, ErrImportsUnterminated, "Unexpected EOF");
            continue;
        }
        if (t != kTokImports) {
            // The first token that is neither EXPORTS nor IMPORTS starts the body, so it is put
            // back for ParseModule.
            reader.PushBack();
            return 0;
        }
        std::vector<std::string> symbols;
        for (;;) {
            const int u = reader.NextToken();
            if (u == kTokEnd)
                return Fail(reader, ErrImportsUnterminated, "Unexpected EOF");
            if (u == kTokSemicolon)
                break;
            // Symbols gather until FROM, and commas and other tokens are passed over. Each "FROM
            // module" closes one group, so "a, b FROM M1 c FROM M2" records a and b from M1 and c
            // from M2, each group with its own event.
            if (u == kTokLabel || isImportableKeyword(u)) {
                symbols.push_back(reader.Token());
                continue;
            }
            if (u != kTokFrom)
                continue;
            if (reader.NextToken() != kTokLabel)
                return Fail(reader, ErrNoRoot, "Missing Import Module Name");
            const std::string module = reader.Token();
            std::string joined;
            for (const std::string &symbol : symbols) {
                reader.AddImport(symbol, module);
                if (!joined.empty())
                    joined += ", ";
                joined += symbol;
            }
            symbols.clear();
            // The event comes before the auto-load, so listeners hear of the import even when
            // loading fails.
            FireImportSymbols(joined.c_str(), module.c_str());
            if (m_autoLoad)
                AutoLoadModule(reader.Path().c_str(), module.c_str());
        }
    }
}

// ---- statements ---------------------------------------------------------------------------

int MibBrowser::ParseEnumeration(MibReader &reader, MibEnumeration &items, bool *closed)
{
    *closed = false;
    // Always returns 0, and closed tells whether "}" ended the list. Parsing stops at the first
    // item not shaped "label(number)", keeping the items before it and consuming the token that
    // broke it.
    for (;;) {
        int t = reader.NextToken();
        if (t == kTokEnd)
            return 0;
        if (t == kTokRightBrace) {
            *closed = true;
            return 0;
        }
        if (t != kTokLabel)
            return 0;
        MibEnumItem item;
        item.name.Assign(reader.Token().c_str());
        if (reader.NextToken() != kTokLeftParen)
            return 0;
        if (reader.NextToken() != kTokNumber)
            return 0;
        // ParseDecimal's result is narrowed to 32 bits.
        item.value = std::int32_t(ParseDecimal(reader.Token().c_str()));
        if (reader.NextToken() != kTokRightParen)
            return 0;
        items.push_back(std::move(item));
        t = reader.NextToken();
        // A comma before "}" is accepted, since the loop's first check then sees "}".
        if (t == kTokRightBrace) {
            *closed = true;
            return 0;
        }
        if (t != kTokComma)
            return 0;
    }
}

int MibBrowser::ReadDescription(MibReader &reader, MibNode *node)
{
    // Taken before the quoted token is read. Only a node's first description is recorded; later
    // strings are read and dropped.
    const long offset = reader.CharsRead();
    // Returns -1 with the token consumed when no quoted string follows; callers check TokenCode to
    // tell end of text from a wrong token.
    if (reader.NextToken() != kTokQuoted)
        return -1;
    if (node && node->descriptionOffset < 0) {
        node->descriptionOffset = offset;
        // Without caching, only the offset is kept.
        if (m_cacheDescriptions) {
            const std::string folded = NormalizeText(reader.Token().data(), reader.Token().size());
            node->description.Assign(folded.c_str());
            node->hasDescription = true;
        }
    }
    return 0;
}

int MibBrowser::ParseTypeAssignment(MibReader &reader, const std::string &name)
{
    const int t = reader.NextToken();
    if (t == kTokEnd)
        return 0;
    // The new type stays lastType, so a brace that follows in ParseModule gives it an enumeration.
    if (isSimpleType(t)) {
        reader.lastType = DefineType(reader, name, t);
        return 0;
    }
    if (t == kTokSequence || t == kTokChoice) {
        // "SEQUENCE OF X": OF and the element type are consumed, and nothing is defined.
        if (t == kTokSequence && reader.Peek() == kTokOf) {
            reader.NextToken();
            reader.NextToken();
            return 0;
        }
        int u;
        // Skips to the first "}", which suffices for the flat member lists of SEQUENCE and CHOICE.
        while ((u = reader.NextToken()) != kTokRightBrace)
            if (u == kTokEnd)
                return Fail(reader, ErrMissingToken, "Missing \"}\"");
        // An OBJECT-TYPE read just before, whose SYNTAX named a type not yet known (e.g. "SYNTAX
        // FooEntry" before "FooEntry ::= SEQUENCE { … }"), kept the label code; the sequence now
        // tells what it was. Only the most recent OBJECT-TYPE is corrected.
        if (t == kTokSequence && reader.lastObjectType
            && reader.lastObjectType->syntax == kTokLabel)
            reader.lastObjectType->syntax = kTokSequence;
        return 0;
    }
    if (t == kTokLabel) {
        // A type defined from a known one copies its base and hint and borrows its enumeration;
        // when the named type is unknown, nothing is defined.
        if (const MibTypeDef *from = FindType(reader.Token().c_str(), reader)) {
            MibTypeDef *type = DefineType(reader, name, from->baseType);
            type->hint.Assign(from->hint.Text());
            type->enumeration = from->enumeration;
        }
        return 0;
    }
    if (t != kTokTextualConvention)
        return 0;

    bool hasHint = false;
    std::string hint;
    // Clauses up to SYNTAX: DESCRIPTION and STATUS are checked and dropped, DISPLAY-HINT is kept,
    // and anything else is passed over.
    for (;;) {
        const int u = reader.NextToken();
        if (u == kTokEnd)
            return 0;
        if (u == kTokSyntax)
            break;
        if (u == kTokDescription) {
            if (reader.NextToken() != kTokQuoted)
                return Fail(reader, ErrMissingToken, "Missing quotes");
        } else if (u == kTokStatus) {
            if (!isStatusValue(reader.NextToken()))
                return Fail(reader, ErrMissingToken, "Missing appropriate token");
        } else if (u == kTokDisplayHint) {
            if (reader.NextToken() == kTokQuoted) {
                hint = reader.Token();
                hasHint = true;
            }
        }
    }
    const int base = reader.NextToken();
    if (base == kTokEnd)
        return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    if (base == kTokLabel) {
        // Without a hint, a TEXTUAL-CONVENTION whose SYNTAX names a type behaves like a plain
        // derived type.
        if (!hasHint) {
            if (const MibTypeDef *from = FindType(reader.Token().c_str(), reader)) {
                MibTypeDef *type = DefineType(reader, name, from->baseType);
                type->hint.Assign(from->hint.Text());
                type->enumeration = from->enumeration;
            }
            return 0;
        }
        // With a hint and a named base, the base is not looked up; after a report, the type is
        // defined with the label code as its base.
        Report(reader, ErrUnexpectedToken, "Unexpected label", true);
        DefineType(reader, name, kTokLabel)->hint.Assign(hint.c_str());
        return 0;
    }
    MibEnumeration items;
    int u = reader.NextToken();
    // An optional constraint, then an optional enumeration; a token that is neither is put back
    // for ParseModule.
    if (u == kTokLeftParen) {
        if (SkipGroup(reader, kTokLeftParen, kTokRightParen))
            return Fail(reader, ErrUnexpectedToken, "Unbalanced parentheses");
        u = reader.NextToken();
    }
    if (u == kTokLeftBrace) {
        bool closed = false;
        // The items are used even when the list was not closed.
        ParseEnumeration(reader, items, &closed);
    } else {
        reader.PushBack();
    }
    MibTypeDef *type = DefineType(reader, name, base);
    type->hint.Assign(hint.c_str());
    if (!items.empty())
        type->OwnEnumeration(std::move(items));
    return 0;
}

int MibBrowser::ParseMacro(MibReader &reader, int macro, const std::string &name)
{
    if (macro == kTokTrapType) {
        // A failing TRAP-TYPE is recorded and the load goes on, unless the text ended.
        const int rc = ParseTrapType(reader, name);
        return rc == ErrUnexpectedEof ? rc : 0;
    }

    // Macros not listed below keep the plain OID type.
    int type = kMibPlainOid;
    switch (macro) {
    case kTokObjectType:
        type = kMibObjectType;
        break;
    case kTokObjectIdentity:
        type = kMibObjectIdentity;
        break;
    case kTokModuleIdentity:
        type = kMibModuleIdentity;
        break;
    case kTokNotificationType:
        type = kMibNotificationType;
        break;
    case kTokObjectGroup:
        type = kMibObjectGroup;
        break;
    case kTokNotificationGroup:
        type = kMibNotificationGroup;
        break;
    case kTokModuleCompliance:
        type = kMibModuleCompliance;
        break;
    case kTokAgentCapabilities:
        type = kMibCapabilities;
        break;
    default:
        break;
    }

    // Groups must start with their list keyword; otherwise the statement is reported and skipped,
    // and the load goes on. A missing OBJECTS is coded ErrMissingToken, a missing NOTIFICATIONS
    // ErrUnexpectedToken. The list itself is passed over by the loop below.
    if (macro == kTokNotificationGroup || macro == kTokObjectGroup) {
        const bool notifications = macro == kTokNotificationGroup;
        const int expected = notifications ? kTokNotifications : kTokObjects;
        const int t = reader.NextToken();
        if (t == kTokEnd)
            return Fail(reader, ErrUnexpectedToken,
                notifications ? "Expecting NOTIFICATIONS but found instead"
                              : "Expecting OBJECTS but found instead");
        if (t != expected) {
            if (notifications)
                Report(
                    reader, ErrUnexpectedToken, "Expecting NOTIFICATIONS but found instead", true);
            else
                Report(reader, ErrMissingToken, "Expecting OBJECTS but found instead", true);
            SkipStatement(reader, 0);
            return 0;
        }
    }

    // Made before its clauses are read, so ReadDescription and the OBJECTS capture can fill it.
    MibNode *node = NewNode(&reader, name, type);
    if (macro == kTokObjectType) {
        reader.lastObjectType = node;
        const int rc = ParseObjectType(reader, node);
        // Any other outcome of ParseObjectType was already recorded, so the load continues.
        if (rc == ErrUnexpectedEof)
            return rc;
        return 0; // recorded; the load goes on
    }

    bool described = false;
    for (;;) {
        const int t = reader.NextToken();
        if (t == kTokAssign)
            break;
        if (t == kTokEnd)
            return Report(reader, ErrUnexpectedEof, "Unexpected EOF");
        if (t == kTokDescription) {
            // Only the first DESCRIPTION belongs to the node; the strings of later ones, such as
            // those inside REVISION clauses, are consumed and dropped.
            if (described) {
                reader.NextToken(); // a clause's own DESCRIPTION inside the statement
                continue;
            }
            described = true;
            // A DESCRIPTION without a string stops the whole load with ErrMissingToken; end of
            // text is also sent as an event.
            if (ReadDescription(reader, node) != 0)
                return reader.TokenCode() == kTokEnd
                    ? Report(reader, ErrUnexpectedEof, "Unexpected EOF")
                    : Fail(reader, ErrMissingToken, "Missing Quotes");
            continue;
        }
        // Not checked for MODULE-IDENTITY, MODULE-COMPLIANCE or AGENT-CAPABILITIES, whose STATUS
        // and value the loop passes over.
        if (t == kTokStatus && type != kMibModuleIdentity && type != kMibModuleCompliance
            && type != kMibCapabilities) {
            if (!isStatusValue(reader.NextToken()))
                return Fail(reader, ErrUnexpectedToken, "Unexpected token found", true);
            continue;
        }
        // The texts of the tokens inside the braces are joined with nothing between them; without
        // a "{" after OBJECTS, no objects are kept.
        if (t == kTokObjects && type == kMibNotificationType) {
            if (reader.NextToken() != kTokLeftBrace)
                continue;
            std::string objects;
            int u;
            while ((u = reader.NextToken()) != kTokRightBrace) {
                if (u == kTokEnd)
                    return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
                objects += reader.Token();
            }
            node->objects.Assign(objects.c_str());
        }
    }
    // After "::=" comes the OID value that places the node.
    return ParseOidValue(reader, node);
}

int MibBrowser::ParseObjectType(MibReader &reader, MibNode *node)
{
    // Faults here are recorded and the statement is skipped, so the next one can be read;
    // ParseMacro lets only ErrUnexpectedEof through to stop the load.
    if (reader.NextToken() != kTokSyntax) {
        if (reader.TokenCode() == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        return SkipStatement(
            reader, Report(reader, ErrMissingToken, "Could not find expected SYNTAX token"));
    }
    // The SYNTAX text is cut from the source, from just after SYNTAX to the start of ACCESS.
    const std::size_t captureStart = reader.CharsRead();
    int t = reader.NextToken();
    if (t == kTokEnd)
        return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    if (t == kTokAccess)
        return SkipStatement(reader, Fail(reader, ErrMissingToken, "Unexpected ACCESS token"));
    // A type name not yet known leaves the label code, which a following SEQUENCE assignment can
    // correct.
    if (t == kTokLabel) {
        node->syntax = kTokLabel;
        if (const MibTypeDef *type = FindType(reader.Token().c_str(), reader)) {
            node->typeDef = type;
            node->syntax = type->baseType;
        }
    } else if (t == kTokSequence) {
        node->syntax = kTokSequence;
        if (reader.Peek() == kTokOf) {
            reader.NextToken();
            node->syntax = kTokSequenceOf;
        }
    } else {
        node->syntax = t;
        // An inline "INTEGER { a(1), b(2) }" gets a type of its own, named after the node's label,
        // holding the items.
        if (t == kTokInteger && reader.Peek() == kTokLeftBrace) {
            reader.NextToken();
            MibEnumeration items;
            bool closed = false;
            ParseEnumeration(reader, items, &closed);
            MibTypeDef *type = DefineType(reader, node->label.Text(), kTokInteger);
            type->OwnEnumeration(std::move(items));
            node->typeDef = type;
        }
    }
    // Everything up to ACCESS, such as a range or size constraint, is passed over.
    for (t = reader.NextToken(); t != kTokAccess; t = reader.NextToken())
        if (t == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    // Kept from the first read only. Blanks, tabs and line breaks just before ACCESS are cut and
    // the rest goes through NormalizeText, so "SYNTAX INTEGER (0..10)\n    ACCESS" keeps the text
    // between SYNTAX and the line break.
    if (node->syntaxText.IsEmpty()) {
        std::size_t end = reader.TokenStart();
        const std::string &text = reader.Text();
        while (end > captureStart
            && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'
                || text[end - 1] == '\n'))
            --end;
        // Keeps start at or before end.
        const std::size_t start = std::min(captureStart, end);
        node->syntaxText.Assign(NormalizeText(text.data() + start, end - start).c_str());
    }
    t = reader.NextToken();
    if (t == kTokEnd)
        return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    // 0 means the token is no access value, which refuses the statement.
    node->access = accessCode(t);
    if (node->access == 0)
        return SkipStatement(reader, Fail(reader, ErrUnexpectedToken, "Unexpected token", true));
    t = reader.NextToken();
    if (t == kTokEnd)
        return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    if (t != kTokStatus)
        return SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing token STATUS"));
    t = reader.NextToken();
    if (t == kTokEnd)
        return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
    // Besides the SMI status values, SNMPv1's mandatory and optional are accepted.
    if (t != kTokMandatory && t != kTokOptional && !isStatusValue(t))
        return SkipStatement(reader, Fail(reader, ErrUnexpectedToken, "Unexpected Token", true));

    for (;;) {
        t = reader.NextToken();
        if (t == kTokAssign)
            break;
        if (t == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        if (t == kTokDescription) {
            if (ReadDescription(reader, node) != 0)
                return reader.TokenCode() == kTokEnd
                    ? Fail(reader, ErrUnexpectedEof, "Unexpected EOF")
                    : SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing Quotes"));
        } else if (t == kTokDefVal || t == kTokIndex || t == kTokAugments) {
            // Token texts inside the braces are joined with nothing between them, and quoted
            // strings get their quotes back. IMPLIED is dropped except in DEFVAL, so "INDEX {
            // IMPLIED name }" keeps "name". The list ends at the first "}", and INDEX and AUGMENTS
            // share one field.
            if (reader.NextToken() != kTokLeftBrace)
                return SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing token ("));
            std::string text;
            int u;
            while ((u = reader.NextToken()) != kTokRightBrace) {
                if (u == kTokEnd)
                    return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
                if (u == kTokQuoted)
                    text.append("\"").append(reader.Token()).append("\"");
                else if (!(u == kTokImplied && t != kTokDefVal))
                    text += reader.Token();
            }
            (t == kTokDefVal ? node->defVal : node->index).Assign(text.c_str());
        }
    }
    const int rc = ParseOidValue(reader, node);
    // A failed OID value was recorded; only end of text stops the load.
    return rc == ErrUnexpectedEof ? rc : 0;
}

int MibBrowser::ParseTrapType(MibReader &reader, const std::string &name)
{
    // Listed before its clauses are read, so the trap stays in m_traps when a clause fails; only a
    // trap number past 32 bits removes it. Its one file and module are the reader's path and
    // module.
    auto trap = std::make_unique<MibTrapNode>();
    MibNode *node = trap.get();
    node->label.Assign(name.c_str());
    node->type = kMibTrapType;
    node->files.Append(reader.Path().c_str());
    node->modules.Append(reader.module.c_str());
    m_traps.push_back(std::move(trap));

    bool described = false;
    for (;;) {
        int t = reader.NextToken();
        if (t == kTokAssign)
            break;
        if (t == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        // ENTERPRISE takes a label or a single label in braces; anything else refuses the
        // statement.
        if (t == kTokEnterprise) {
            t = reader.NextToken();
            if (t == kTokLabel) {
                node->parentName.Assign(reader.Token().c_str());
            } else if (t == kTokLeftBrace) {
                if (reader.NextToken() != kTokLabel)
                    return SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing Label"));
                node->parentName.Assign(reader.Token().c_str());
                if (reader.NextToken() != kTokRightBrace)
                    return SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing }"));
            } else {
                return SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing Label"));
            }
        } else if (t == kTokVariables) {
            if (reader.NextToken() != kTokLeftBrace)
                continue;
            // Unlike NOTIFICATION-TYPE objects, the braces are kept around the joined token texts.
            std::string objects = "{";
            int u;
            while ((u = reader.NextToken()) != kTokRightBrace) {
                if (u == kTokEnd)
                    return Report(reader, ErrUnexpectedEof, "Unexpected EOF");
                objects += reader.Token();
            }
            objects += "}";
            node->objects.Assign(objects.c_str());
        } else if (t == kTokDescription && !described) {
            described = true;
            if (ReadDescription(reader, node) != 0)
                return reader.TokenCode() == kTokEnd
                    ? Fail(reader, ErrUnexpectedEof, "Unexpected EOF")
                    : SkipStatement(reader, Fail(reader, ErrMissingToken, "Missing Quotes"));
        }
    }
    // The number after "::=" and an enterprise are both required; lacking either, the failure is
    // recorded and the trap stays listed.
    if (reader.NextToken() != kTokNumber || node->parentName.IsEmpty()) {
        if (reader.TokenCode() == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        Fail(reader, ErrUnexpectedToken, "Unexpected token was found", true);
        return 0;
    }
    if (!readSubId(reader.Token(), node->subId)) {
        std::string message = "Trap number ";
        message.append(reader.Token())
            .append(" is larger than 4294967295 [")
            .append(name)
            .append("]");
        m_traps.pop_back();
        Report(reader, ErrBadMib, message.c_str());
    }
    return 0;
}

int MibBrowser::SkipStatement(MibReader &reader, int code)
{
    // Resynchronises after a fault. It runs to "::=" unless that is the current token, then passes
    // over the value, either a brace group or one number; any other token is put back as the next
    // statement's start. code comes back unchanged, and callers pass the result of Fail or Report
    // as code, so the fault is recorded at the failing token before skipping.
    if (reader.TokenCode() == kTokEnd)
        return code;
    if (reader.TokenCode() != kTokAssign) {
        int t;
        while ((t = reader.NextToken()) != kTokAssign)
            if (t == kTokEnd)
                return code;
    }
    const int t = reader.NextToken();
    if (t == kTokLeftBrace)
        SkipGroup(reader, kTokLeftBrace, kTokRightBrace);
    else if (t != kTokNumber)
        reader.PushBack();
    return code;
}

int MibBrowser::ParseOidValue(MibReader &reader, MibNode *node)
{
    if (reader.NextToken() != kTokLeftBrace) {
        if (reader.TokenCode() == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        return Fail(reader, ErrMissingToken, "Missing \"{\"");
    }
    // The first label names the parent; each further label starts a component whose parent is
    // the previous component, and a bare number numbers the current component or starts an
    // unnamed one.
    std::string first;
    bool haveFirst = false;
    std::vector<OidComponent> components;
    int numbered = 0;
    std::string outOfRange; // the first number past 32 bits
    auto startComponent = [&](std::string name) {
        OidComponent c;
        c.name = std::move(name);
        c.parent = components.empty() ? first : components.back().name;
        components.push_back(std::move(c));
    };
    // For "{ iso org(3) dod(6) 1 }", "iso" is first, "org" and "dod" become components with
    // parents iso and org and numbers 3 and 6, and the bare 1 starts an unnamed component under
    // "dod". A "(n)" right after the first label is ignored.
    for (;;) {
        const int t = reader.NextToken();
        if (t == kTokRightBrace)
            break;
        if (t == kTokEnd)
            return Fail(reader, ErrUnexpectedEof, "Unexpected EOF");
        if (t == kTokLabel) {
            if (!haveFirst && components.empty()) {
                first = reader.Token();
                haveFirst = true;
            } else {
                startComponent(reader.Token());
            }
        } else if (t == kTokLeftParen) {
            if (reader.NextToken() != kTokNumber)
                return Fail(reader, ErrMissingToken, "Missing <number>");
            std::int32_t number = 0;
            // Only the first number past 32 bits is kept for the message; reading goes on to the
            // closing brace.
            if (!readSubId(reader.Token(), number) && outOfRange.empty())
                outOfRange = reader.Token();
            if (reader.NextToken() != kTokRightParen)
                return Fail(reader, ErrMissingToken, "Missing \")\"");
            if (components.empty())
                continue; // the parent's own number says nothing here
            // Counts components that have a number; the first label and numberless components
            // don't count.
            if (!components.back().hasNumber)
                ++numbered;
            components.back().number = number;
            components.back().hasNumber = true;
        } else if (t == kTokNumber) {
            if (components.empty() || components.back().hasNumber)
                startComponent(std::string());
            if (!readSubId(reader.Token(), components.back().number) && outOfRange.empty())
                outOfRange = reader.Token();
            components.back().hasNumber = true;
            ++numbered;
        } else {
            return Fail(reader, ErrMissingToken, "Unrecognized token", true);
        }
    }
    // Too long or out-of-range values refuse the node and what hangs below it, but return 0, so
    // the load goes on.
    if (numbered > kMaxSubIds) {
        std::string message = "OID of MibNode is longer than 128 sub-identifiers [";
        message.append(node->label.Text()).append("]");
        Report(reader, ErrBadMib, message.c_str());
        RefuseSubtree(node);
        return 0;
    }
    if (!outOfRange.empty()) {
        std::string message = "Sub-identifier ";
        message.append(outOfRange)
            .append(" is larger than 4294967295 [")
            .append(node->label.Text())
            .append("]");
        Report(reader, ErrBadMib, message.c_str());
        RefuseSubtree(node);
        return 0;
    }

    // Unnamed arcs get generated labels ("foo-1"); such nodes are placeholders that a later
    // definition with a real label renames.
    std::string running = first;
    std::vector<OidComponent *> numberedComponents;
    // Only numbered components form the chain, and one whose parent is empty (an unnamed one after
    // another) takes the running name. "{ enterprises 9 1 5 }" names them "enterprises-9",
    // "enterprises-9-1" and "enterprises-9-1-5", each under the one before; the last component
    // stands for the node being defined.
    for (OidComponent &c : components) {
        if (!c.hasNumber)
            continue;
        if (c.parent.empty())
            c.parent = running;
        if (c.name.empty()) {
            // The sub-identifier as written: unsigned, in 32 bits.
            const std::string arc = std::to_string(std::uint32_t(c.number));
            // With no first label, a generated name is the number alone.
            c.name = running.empty() ? arc : running + "-" + arc;
            c.generated = true;
        }
        numberedComponents.push_back(&c);
        running = c.name;
    }
    if (numberedComponents.empty())
        return 0;

    // `previous`: the node of the component before, while it is in the label table. An unnamed
    // arc is looked up and made below it: its label (made, not kept) is that node's and its
    // number.
    const char *module = reader.module.c_str();
    MibNode *previous = nullptr;
    // All but the last component are arcs above the node; each is found or made, in order.
    for (std::size_t i = 0; i + 1 < numberedComponents.size(); ++i) {
        const OidComponent &c = *numberedComponents[i];
        MibNode *parent = previous && previous->labelled ? previous : nullptr;
        // Only the first arc's parent is looked up by name; later ones use the previous node while
        // it is in the label table.
        if (c.generated && !parent && i == 0)
            parent = LookUp(c.parent.c_str(), module, &reader);
        // Under a known parent, an unnamed arc is sought first among the parent's made children by
        // number, then by generated name among kept labels; a named arc is sought by name.
        MibNode *existing = c.generated && parent ? MadeChild(parent, c.number) : nullptr;
        if (!existing) {
            existing = c.generated && parent ? LookUpKept(c.name.c_str(), module, &reader)
                                             : LookUp(c.name.c_str(), module, &reader);
        }
        if (existing) {
            previous = existing;
            continue;
        }
        // A new unnamed arc under a known parent keeps no label of its own: it borrows the
        // parent's through labelBase and is linked straight under it.
        if (c.generated && parent) {
            MibNode *arc = NewNode(&reader, std::string(), kMibPlainOid);
            arc->labelBase = parent;
            arc->placeholder = true;
            arc->subId = c.number;
            AttachUnder(arc, parent, reader);
            previous = arc;
            continue;
        }
        // Without a known parent, the arc keeps its name, generated or not, and is placed by
        // parent name.
        MibNode *arc = NewNode(&reader, c.name, kMibPlainOid);
        arc->placeholder = c.generated;
        arc->parentName.Assign(c.parent.c_str());
        arc->subId = c.number;
        AttachByParentName(arc, reader);
        previous = arc;
    }
    const OidComponent &last = *numberedComponents.back();
    // The node takes the last component's parent name and number.
    node->parentName.Assign(last.parent.c_str());
    node->subId = last.number;
    // Attachment is skipped when LookUp finds a node under this node's label.
    if (LookUp(node->label.Text(), module, &reader))
        return 0;
    const bool underUnnamed = numberedComponents.size() > 1
        && numberedComponents[numberedComponents.size() - 2]->generated;
    // Below an unnamed arc, the node is linked straight to the node found or made for that arc, if
    // that node is in the label table; otherwise it is placed by parent name.
    if (underUnnamed && previous && previous->labelled)
        AttachUnder(node, previous, reader);
    else
        AttachByParentName(node, reader);
    return 0;
}

} // namespace snmp
