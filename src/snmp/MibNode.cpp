/*
 * Implements the length-prefixed heap text of MIB nodes, the labels made for unnamed arcs,
 * preorder walking of the node tree, and the name-to-record table. A MibText holds either null or
 * one malloc'd block. Every rewrite builds the new block before freeing the old one, so a failed
 * allocation leaves the text as it was.
 */
#include "snmp/MibNode.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace snmp {

const char *MibNodeTypeName(int type)
{
    static const char *const names[]
        = { "OBJECT-TYPE", "OBJECT-IDENTITY", "MODULE-IDENTITY", "NOTIFICATION-TYPE", "TRAP-TYPE",
              "OBJECT-GROUP", "NOTIFICATION-GROUP", "MODULE-COMPLIANCE", "CAPABILITIES" };
    // Codes 0..8 index the table in declaration order; 112 (plain OID) and any other code give the
    // empty string.
    return type >= 0 && type <= 8 ? names[type] : "";
}

namespace {
// The block: the length in the first bytes, then the text and its zero byte.
constexpr std::size_t kLengthSize = sizeof(std::size_t);
} // namespace

int MibText::Assign(const void *bytes, long length)
{
    // A negative length is taken as zero, which clears the text.
    const std::size_t n = length < 0 ? 0 : std::size_t(length);
    if (n == 0) {
        Clear();
        return 0;
    }
    // Where size_t is 8 bytes, a 5-byte text takes 8 + 5 + 1 = 14 bytes.
    auto *block = static_cast<std::uint8_t *>(std::malloc(kLengthSize + n + 1));
    if (!block)
        return ErrOutOfMemory;
    std::memcpy(block, &n, kLengthSize);
    if (bytes)
        std::memcpy(block + kLengthSize, bytes, n);
    else
        std::memset(block + kLengthSize, 0, n);
    block[kLengthSize + n] = 0;
    Clear();
    m_block = block;
    return 0;
}

int MibText::Assign(const char *text)
{
    return Assign(text, text ? long(std::strlen(text)) : 0);
}

int MibText::Append(const char *text)
{
    const std::size_t added = text ? std::strlen(text) : 0;
    if (added == 0)
        return 0;
    const std::size_t old = Length();
    auto *block = static_cast<std::uint8_t *>(std::malloc(kLengthSize + old + added + 1));
    if (!block)
        return ErrOutOfMemory;
    const std::size_t n = old + added;
    std::memcpy(block, &n, kLengthSize);
    std::memcpy(block + kLengthSize, Data(), old);
    // Copies the new text's own zero byte too, so the terminator needs no separate store.
    std::memcpy(block + kLengthSize + old, text, added + 1);
    Clear();
    m_block = block;
    return 0;
}

void MibText::Clear()
{
    std::free(m_block);
    m_block = nullptr;
}

const std::uint8_t *MibText::Data() const
{
    static const std::uint8_t empty[1] = { 0 };
    return m_block ? m_block + kLengthSize : empty;
}

std::size_t MibText::Length() const
{
    std::size_t n = 0;
    if (m_block)
        std::memcpy(&n, m_block, kLengthSize);
    return n;
}

bool MibText::Equals(const void *bytes, std::size_t length) const
{
    return Length() == length && (length == 0 || std::memcmp(Data(), bytes, length) == 0);
}

std::string MibNode::Label() const
{
    // Sub-identifiers are unsigned: 32 bits stored in a signed field.
    std::vector<std::uint32_t> arcs;
    const MibNode *n = this;
    // Collects sub-identifiers from this node up to the first node whose label is kept. For
    // example, a node with subId 3, whose base has subId 1 and whose base's base is labelled
    // "foo", gives arcs [3, 1] and the text "foo-1-3".
    for (; n->labelBase; n = n->labelBase)
        arcs.push_back(std::uint32_t(n->subId));
    std::string text(n->label.Text(), n->label.Length());
    for (auto it = arcs.rbegin(); it != arcs.rend(); ++it) {
        // As the parser writes an unnamed arc: a number alone under an empty label.
        if (!text.empty())
            text += '-';
        text += std::to_string(*it);
    }
    return text;
}

bool MibNode::LabelEquals(const MibNode &other) const
{
    // Two kept labels compare bytes directly; otherwise both labels are built, so a kept "foo-1"
    // and a made "foo-1" still match.
    if (!labelBase && !other.labelBase)
        return label.Equals(other.label.Data(), other.label.Length());
    return Label() == other.Label();
}

MibNode *MibNode::NextInSubtree(const MibNode *top) const
{
    if (firstChild)
        return firstChild;
    const MibNode *node = this;
    // Climbs to the first ancestor with a next sibling and stops at top, so the walk never leaves
    // the subtree; a walk from top with no child ends at once.
    while (node && node != top) {
        if (node->nextSibling)
            return node->nextSibling;
        node = node->parent;
    }
    return nullptr;
}

void *SymbolTable::Insert(const char *key, void *value)
{
    // A null value stored for a new key can't later be told from an absent key, since Find and
    // Insert both use null for "none".
    auto [entry, added] = m_entries.try_emplace(key, value);
    if (added)
        return nullptr;
    return std::exchange(entry->second, value);
}

void *SymbolTable::Find(const char *key) const
{
    const auto entry = m_entries.find(key);
    return entry == m_entries.end() ? nullptr : entry->second;
}

} // namespace snmp
