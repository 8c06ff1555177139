/*
 * Implements selection, listing, settings and description reading over the tree of MibNode records
 * that the loading code builds. SelectNode turns text into a node of the tree or, when strict
 * selection is off, into a temporary node owned by m_tempNodes; SelectTrap searches the trap
 * records instead. Each listing walks from m_selected and reports nodes through the virtual Fire
 * hooks, which do nothing at this level. While a listing runs, m_listing makes resets and releases
 * of temporary nodes fail, and m_busy makes nested trap and subtree listings fail. A description
 * not kept on its node is read back from the node's first file, and that file's text is cached by
 * path for as long as a listing runs.
 */
#include "snmp/MibBrowser.h"

#include "snmp/TextHelpers.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace snmp {

namespace {

// Shared by every refusal that returns ErrBusy.
const char kBusyText[] = "Busy performing current action.";

// A selection component as a number: decimal, or hexadecimal after ":". No digits, no number.
bool readNumber(const std::string &text, bool hex, std::int32_t &out)
{
    // An empty component is no number, so SelectNode treats it as a label.
    if (text.empty())
        return false;
    // The sum is kept in 64 bits so the bound below catches a 33-bit value before anything
    // overflows; "4294967296" fails after its last digit.
    long long value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0xFFFFFFFFLL)
            return false;
    }
    // Values above INT32_MAX wrap to negative, so "4294967295" yields -1, which ListSuccessors
    // prints back as 4294967295 through its unsigned cast.
    out = std::int32_t(std::uint32_t(value));
    return true;
}

// Walks the sibling list in order; returns null when no child carries that sub-identifier.
MibNode *childByNumber(MibNode *node, std::int32_t number)
{
    for (MibNode *c = node->firstChild; c; c = c->nextSibling)
        if (c->subId == number)
            return c;
    return nullptr;
}

// A child with labelBase set is compared through its built Label(); any other child is compared by
// its own label text.
MibNode *childByLabel(MibNode *node, const std::string &label)
{
    for (MibNode *c = node->firstChild; c; c = c->nextSibling)
        if (c->labelBase ? c->Label() == label : c->label.Equals(label.data(), label.size()))
            return c;
    return nullptr;
}

const char *onOff(bool on)
{
    return on ? "true" : "false";
}

} // namespace

MibBrowser::MibBrowser()
{
    // The keyword table is built once; Reset then sets up the tree and DefaultSettings the flags.
    BuildMibKeywordTable(m_keywords);
    Reset();
    DefaultSettings();
}

MibBrowser::~MibBrowser()
{
    m_labels.Clear();
}

void MibBrowser::DefaultSettings()
{
    m_autoLoad = true;
    m_cacheMibs = true;
    m_cacheDescriptions = false;
    m_checkNoKnownRoots = false;
    m_strictSelection = true;
}

void MibBrowser::FireError(int, const char *) { }
void MibBrowser::FireImportSymbols(const char *, const char *) { }
void MibBrowser::FireMibNode(const char *, const char *, int, const char *, int, const char *, int,
    const char *, const char *, const char *, const char *, const char *)
{ }
void MibBrowser::FireTrap(
    const char *, int, const char *, const char *, const char *, int, const char *, const char *)
{ }

// ---- settings ------------------------------------------------------------------------------

int MibBrowser::HandleConfig(const char *name, const char *value, InlineBuffer &answer)
{
    // Given a value, the setting is parsed and stored; given none, its state is answered as "true"
    // or "false". The result is 0 in both cases.
    auto flag = [&](bool &setting) {
        if (value)
            setting = ParseFlag(value);
        else
            answer.Assign(onOff(setting));
        return 0;
    };
    // Turning auto-load on also forces caching on, and if caching was off it starts with an empty
    // record of loaded files and modules.
    if (EqualsNoCase(name, "AutoLoadMibs")) {
        if (value && ParseFlag(value) && !m_cacheMibs) {
            m_cacheMibs = true;
            m_loaded.clear();
        }
        return flag(m_autoLoad);
    }
    // Turning caching off, or turning it on from off, forgets every loaded file and module;
    // turning it on while it is already on keeps them.
    if (EqualsNoCase(name, "CacheMibs")) {
        if (value) {
            const bool on = ParseFlag(value);
            if (!on || !m_cacheMibs)
                m_loaded.clear();
            m_cacheMibs = on;
            return 0;
        }
        return flag(m_cacheMibs);
    }
    if (EqualsNoCase(name, "CacheDescriptions"))
        return flag(m_cacheDescriptions);
    if (EqualsNoCase(name, "CheckNoKnownRoots"))
        return flag(m_checkNoKnownRoots);
    if (EqualsNoCase(name, "MibFolder")) {
        if (value)
            m_mibFolder = value;
        else
            answer.Assign(m_mibFolder.c_str());
        return 0;
    }
    // Read-only: answers the enumeration text of the selected node's type, or nothing when there
    // is none.
    if (EqualsNoCase(name, "ReturnEnumValues")) {
        if (!value && m_selected && m_selected->typeDef)
            answer.Assign(EnumerationText(*m_selected->typeDef).c_str());
        return 0;
    }
    if (EqualsNoCase(name, "ReleaseTempNodes")) {
        // Temporary nodes may be the very nodes a listing is reporting.
        if (m_listing > 0)
            return SetError(ErrBusy, kBusyText);
        ReleaseTempNodes();
        return 0;
    }
    // Read-only: one line per waiting node, giving its expected parent name and module, for
    // example "fooGroup FOO-MIB\r\n".
    if (EqualsNoCase(name, "UndefinedSymbols")) {
        if (!value) {
            std::string lines;
            for (const PendingNode &p : m_pending)
                lines.append(p.node->parentName.Text()).append(" ").append(p.module).append("\r\n");
            answer.Assign(lines.c_str());
        }
        return 0;
    }
    return 0; // an unknown name answers nothing and is no error
}

void MibBrowser::ReleaseTempNodes()
{
    // The selection moves to the first node under the root before the temporary nodes are
    // destroyed, so it never points at a freed node. This happens even when the selection was a
    // tree node.
    m_selected = m_root->firstChild;
    m_tempNodes.clear();
}

// ---- loading and selection -------------------------------------------------------------------

int MibBrowser::LoadMib(const char *pathOrText)
{
    // The argument is parsed as MIB text only when opening it failed with ErrOpen and it contains
    // "DEFINITIONS"; every other result is returned unchanged.
    const int rc = LoadMibFile(pathOrText);
    if (rc == ErrOpen && std::strstr(pathOrText, "DEFINITIONS"))
        return ParseText(pathOrText);
    return rc;
}

int MibBrowser::SelectNode(const char *text)
{
    if (!*text) {
        m_selected = m_root;
        return 0;
    }
    // The prefix is compared without case over its 8 characters, and the rest goes to SelectTrap.
    if (CompareNoCase(text, "V1TRAP::", 8) == 0)
        return SelectTrap(text + 8);

    struct Part
    {
        std::string text;
        std::size_t separator; // position of the separator before it (npos for the first)
        bool hex;
    };
    // "1.3:1A" splits into "1" (decimal, no separator), "3" (decimal, separator at 1) and "1A"
    // (hexadecimal, separator at 3).
    std::vector<Part> parts;
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    std::size_t separator = std::string::npos;
    bool hex = false;
    // A leading separator is skipped, but a leading ":" still makes the first component
    // hexadecimal.
    if (text[0] == '.' || text[0] == ':') {
        hex = text[0] == ':';
        i = 1;
    }
    // Because the test is <=, a text ending in a separator gives a final empty component: "iso."
    // yields "iso" and "".
    while (i <= length) {
        std::size_t end = i;
        while (end < length && text[end] != '.' && text[end] != ':')
            ++end;
        parts.push_back({ std::string(text + i, end - i), separator, hex });
        if (end >= length)
            break;
        separator = end;
        hex = text[end] == ':';
        i = end + 1;
    }

    auto notFound = [&] {
        std::string message = "Mibnode \"";
        message.append(text).append("\" could not be located.");
        return SetError(ErrBadMib, message.c_str());
    };

    MibNode *node = nullptr;
    std::int32_t number = 0;
    // The first component is looked up from the root: as a number among the root's children,
    // otherwise as a label with an optional "module!" prefix, so "FOO-MIB!fooTable" looks up
    // "fooTable" as defined by FOO-MIB.
    if (readNumber(parts[0].text, parts[0].hex, number)) {
        node = childByNumber(m_root, number);
    } else {
        const std::size_t bang = parts[0].text.find('!');
        const std::string module = bang == std::string::npos ? "" : parts[0].text.substr(0, bang);
        const std::string label
            = bang == std::string::npos ? parts[0].text : parts[0].text.substr(bang + 1);
        node = LookUp(label.c_str(), module.c_str(), nullptr);
    }
    // A node found by label that does not reach the root (DepthInTree gives -1), such as one still
    // waiting for its parent, cannot be selected.
    if (!node || DepthInTree(node) < 0)
        return notFound();

    for (std::size_t k = 1; k < parts.size(); ++k) {
        // Each later component is a child of the node found so far: by sub-identifier when the
        // component reads as a number, otherwise by label.
        MibNode *next = readNumber(parts[k].text, parts[k].hex, number)
            ? childByNumber(node, number)
            : childByLabel(node, parts[k].text);
        if (next) {
            node = next;
            continue;
        }
        if (m_strictSelection)
            return notFound();
        // Past the tree: a temporary node stands for the rest of the text (an instance).
        const char *rest = text + parts[k].separator;
        // For "sysDescr.0" where sysDescr is a leaf, rest is ".0": the temporary node gets the
        // label "sysDescr.0" and the parent name sysDescr's OID followed by ".0". It has no parent
        // link, and m_tempNodes owns it until ReleaseTempNodes.
        auto temp = std::make_unique<MibNode>();
        temp->label.Assign(node->Label().c_str());
        temp->label.Append(rest);
        temp->parentName.Assign((OidText(*node) + rest).c_str());
        temp->type = kMibObjectType;
        m_selected = temp.get();
        m_tempNodes.push_back(std::move(temp));
        return 0;
    }
    m_selected = node;
    return 0;
}

int MibBrowser::SelectTrap(const char *text)
{
    auto notFound = [&] {
        std::string message = "SNMP V1 Trap \"";
        message.append(text).append("\" could not be located.");
        return SetError(ErrBadMib, message.c_str());
    };
    // The trap part follows the last dot, so "myEnterprise.5" gives enterprise "myEnterprise" and
    // trap 5. A text with no dot, or one that starts with its only dot, fails.
    const char *dot = std::strrchr(text, '.');
    if (!dot || dot == text)
        return notFound();
    std::string enterprise(text, std::size_t(dot - text));
    const std::string trap = dot + 1;
    std::int32_t number = 0;
    bool isNumber;
    // "0x1F" is read as hexadecimal; a name such as "linkDown" fails both reads and is matched by
    // label.
    if (trap.size() > 2 && trap[0] == '0' && (trap[1] == 'x' || trap[1] == 'X'))
        isNumber = readNumber(trap.substr(2), true, number);
    else
        isNumber = readNumber(trap, false, number);

    // The enterprise may be written as any selection; it is compared by label.
    MibNode *kept = m_selected;
    // A strict SelectNode is used here only to learn the enterprise's label. Afterwards the
    // selection, the strictness and the last error are restored, so a failed lookup leaves no
    // trace, and the enterprise is then compared exactly as written.
    const bool strict = m_strictSelection;
    const int errorCode = LastErrorCode();
    const std::string errorText = LastError();
    m_strictSelection = true;
    if (SelectNode(enterprise.c_str()) == 0)
        enterprise = m_selected->Label();
    m_strictSelection = strict;
    m_selected = kept;
    SetError(errorCode, errorText.c_str());

    // Records are searched newest first, so a trap defined again by a later load wins. The
    // enterprise is compared with the record's parent name without case.
    for (auto it = m_traps.rbegin(); it != m_traps.rend(); ++it) {
        MibNode &record = **it;
        const bool match
            = isNumber ? record.subId == number : EqualsNoCase(record.label.Text(), trap.c_str());
        if (match && EqualsNoCase(record.parentName.Text(), enterprise.c_str())) {
            m_selected = &record;
            return 0;
        }
    }
    return notFound();
}

// ---- listings -----------------------------------------------------------------------------

void MibBrowser::RaiseNode(MibNode &node, const std::string &oid)
{
    // Description may read the node's file back into the description cache.
    const std::string description = Description(node);
    const InlineBuffer modules = node.modules.Join();
    const InlineBuffer files = node.files.Join();
    FireMibNode(node.Label().c_str(), oid.c_str(), node.type, MibNodeTypeName(node.type),
        node.syntax, node.syntaxText.Text(), node.access, node.index.Text(),
        ParentName(node).c_str(), description.c_str(), modules.Text(), files.Text());
}

void MibBrowser::RaiseTrap(MibNode &node, int number)
{
    const std::string description = Description(node);
    const InlineBuffer modules = node.modules.Join();
    const InlineBuffer files = node.files.Join();
    // RaiseTrap passes its number unchanged and always passes 0 as the sixth argument.
    FireTrap(node.Label().c_str(), number, ParentName(node).c_str(), node.objects.Text(),
        description.c_str(), 0, modules.Text(), files.Text());
}

int MibBrowser::ListChildren()
{
    // With nothing selected, nothing is listed and the result is 0.
    if (!m_selected)
        return 0;
    // While m_listing is above 0, ResetBrowser and ReleaseTempNodes refuse to run, so handlers
    // raised below cannot free the nodes being walked. Unlike the other listings, this one does
    // not check m_busy.
    ++m_listing;
    for (MibNode *c = m_selected->firstChild; c; c = c->nextSibling)
        RaiseNode(*c, OidText(*c));
    --m_listing;
    // The file text kept for descriptions during the listing is dropped once the listing ends.
    m_descriptionText.clear();
    m_descriptionPath.clear();
    return 0;
}

int MibBrowser::ListSuccessors()
{
    // Refused while ListTraps walks the tree with m_busy set.
    if (m_busy != -1)
        return SetError(ErrBusy, kBusyText);
    if (!m_selected)
        return 0;
    ++m_listing;
    MibNode *top = m_selected;
    // OID texts grow and shrink with the walk; `lengths` keeps each level's length.
    std::string oid = OidText(*top);
    std::vector<std::size_t> lengths;
    // An iterative pre-order walk of the selection's subtree, the selection included. Nodes
    // without a label are passed through but not reported.
    MibNode *n = top;
    while (n) {
        if (n->HasLabel())
            RaiseNode(*n, oid);
        if (n->firstChild) {
            lengths.push_back(oid.size());
            n = n->firstChild;
        } else {
            // Climbing back restores each level's OID text from lengths. With top "1", child 2 and
            // grandchild 5, leaving leaf "1.2.5" trims the text to "1.2"; moving on to 2's sibling
            // 3 trims it to "1" and appends ".3".
            while (n != top && !n->nextSibling) {
                n = n->parent;
                oid.resize(lengths.back());
                lengths.pop_back();
            }
            // Reaching the top again means the whole subtree was walked; siblings of the top are
            // never visited.
            if (n == top)
                break;
            n = n->nextSibling;
            oid.resize(lengths.back());
        }
        // Skips the dot when the OID text is empty, so no leading dot is written.
        if (!oid.empty())
            oid += '.';
        oid += std::to_string(std::uint32_t(n->subId));
    }
    --m_listing;
    m_descriptionText.clear();
    m_descriptionPath.clear();
    return 0;
}

int MibBrowser::ListTraps()
{
    if (m_busy != -1)
        return SetError(ErrBusy, kBusyText);
    ++m_listing;
    // Records loaded by a handler meanwhile are not listed in this call.
    const std::size_t count = m_traps.size();
    // Trap records are raised newest first, each with its stored sub-identifier as trap number.
    for (std::size_t i = count; i > 0; --i) {
        MibNode &record = *m_traps[i - 1];
        RaiseTrap(record, record.subId);
    }
    // While notification nodes are walked, nested ListSuccessors and ListTraps calls from handlers
    // are refused.
    m_busy = kMibNotificationType;
    for (MibNode *n = m_root; n; n = n->NextInSubtree(m_root))
        if (n->type == kMibNotificationType)
            RaiseTrap(*n, n->subId);
    m_busy = -1;
    --m_listing;
    m_descriptionText.clear();
    m_descriptionPath.clear();
    return 0;
}

int MibBrowser::ResetBrowser()
{
    // Refused inside a listing, where handlers may still be running. On success m_busy returns to
    // idle and the last error is cleared.
    if (m_listing > 0)
        return SetError(ErrBusy, kBusyText);
    Reset();
    DefaultSettings();
    m_busy = -1;
    ClearError();
    return 0;
}

// ---- texts of the selected node --------------------------------------------------------------

std::string MibBrowser::Description(MibNode &node)
{
    // A description already kept on the node is returned without touching the file.
    if (node.hasDescription)
        return node.description.Text();
    // Without an offset and a non-empty first file path there is nothing to read back.
    if (node.descriptionOffset < 0 || node.files.Count() == 0 || !*node.files.Item(0))
        return std::string();
    const char *path = node.files.Item(0);
    // The whole file is read once per path. Both cache fields are cleared first, so a failed open
    // leaves no stale text, and the next call tries to open the file again.
    if (m_descriptionPath != path) {
        m_descriptionText.clear();
        m_descriptionPath.clear();
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::string();
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            m_descriptionText.append(buffer, std::size_t(n));
        ::close(fd);
        m_descriptionPath = path;
    }
    // An offset past the end of the text answers an empty description.
    if (std::size_t(node.descriptionOffset) > m_descriptionText.size())
        return std::string();
    // Reading starts at the offset, and the first token must be a quoted string. That string is
    // normalized and stored on the node, so later calls skip the file.
    MibReader reader(
        m_keywords, path, m_descriptionText.substr(std::size_t(node.descriptionOffset)));
    if (reader.NextToken() != kTokQuoted)
        return std::string();
    const std::string folded = NormalizeText(reader.Token().data(), reader.Token().size());
    node.description.Assign(folded.c_str());
    node.hasDescription = true;
    return folded;
}

const char *MibBrowser::SelectedDescription()
{
    // The buffer is emptied first, so with nothing selected the result reads empty. The returned
    // pointer stays valid until the next call to this method.
    m_descriptionResult.Clear();
    if (m_selected) {
        m_descriptionResult.Assign(Description(*m_selected).c_str());
        // Outside a listing the file text is dropped at once; inside one, for example from a
        // MibNode handler, it is kept for the nodes that follow.
        if (m_listing == 0) {
            m_descriptionText.clear();
            m_descriptionPath.clear();
        }
    }
    return m_descriptionResult.Text();
}

const char *MibBrowser::SelectedLabelPath()
{
    // Like the other Selected texts, this one returns a pointer into its own member buffer, which
    // the next call to the same method overwrites.
    m_labelPathResult.Clear();
    if (m_selected)
        m_labelPathResult.Assign(LabelPath(*m_selected).c_str());
    return m_labelPathResult.Text();
}

const char *MibBrowser::SelectedLabel()
{
    m_labelResult.Clear();
    if (m_selected)
        m_labelResult.Assign(m_selected->Label().c_str());
    return m_labelResult.Text();
}

const char *MibBrowser::SelectedOid()
{
    m_oidResult.Clear();
    if (m_selected)
        m_oidResult.Assign(OidText(*m_selected).c_str());
    return m_oidResult.Text();
}

} // namespace snmp
