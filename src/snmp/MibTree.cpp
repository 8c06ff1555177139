// The browser's tree: reset, lookups by label and type name, linking, merging and the pending
// list of nodes whose parent is not known yet. Every walk here is iterative: MIB text decides
// how deep the tree goes.
#include "snmp/MibBrowser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace snmp {

namespace {

// Reads "<n>" at `text` (an unsigned 32-bit sub-identifier as a label writes it, no leading
// zeros) up to the next "-" or the end; false when it is no such number.
bool readArc(const std::string &text, std::size_t &at, std::int32_t &number)
{
    std::size_t end = at;
    std::uint64_t value = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        value = value * 10 + std::uint64_t(text[end] - '0');
        if (value > 0xFFFFFFFFu)
            return false;
        ++end;
    }
    const std::size_t digits = end - at;
    if (digits == 0 || (digits > 1 && text[at] == '0') || (end < text.size() && text[end] != '-'))
        return false;
    number = std::int32_t(std::uint32_t(value));
    at = end;
    return true;
}

} // namespace

void MibBrowser::Reset()
{
    m_selected = nullptr;
    m_pending.clear();
    m_refused.clear();
    m_loaded.clear();
    m_labels.Clear();
    m_labelsByModule.clear();
    m_typesByModule.clear();
    m_children.clear();
    m_tempNodes.clear();
    m_traps.clear();
    m_typeDefs.clear();
    m_nodes.clear();
    m_descriptionPath.clear();
    m_descriptionText.clear();

    auto root = std::make_unique<MibNode>();
    auto iso = std::make_unique<MibNode>();
    iso->label.Assign("iso");
    iso->subId = 1;
    m_root = root.get();
    MibNode *isoNode = iso.get();
    m_iso = isoNode;
    m_nodes.push_back(std::move(root));
    m_nodes.push_back(std::move(iso));
    Link(isoNode, m_root, nullptr);
    EnterLabel(m_root);
    EnterLabel(isoNode);
    m_selected = isoNode;
}

MibNode *MibBrowser::NewNode(MibReader *reader, const std::string &label, int type)
{
    auto node = std::make_unique<MibNode>();
    node->label.Assign(label.c_str());
    node->type = type;
    if (reader)
        AddDefiner(node.get(), reader->module.c_str(), reader->Path().c_str());
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

// ---- label table --------------------------------------------------------------------------

std::string MibBrowser::LabelKey(const char *label, const char *module)
{
    std::string key = label;
    key += '\0';
    key += module;
    return key;
}

void MibBrowser::AddDefiner(MibNode *node, const char *module, const char *file)
{
    node->modules.Append(module);
    node->files.Append(file);
    if (node->labelled && !node->labelBase)
        m_labelsByModule[LabelKey(node->label.Text(), module)].push_back(node);
}

void MibBrowser::EnterLabel(MibNode *node)
{
    if (node->labelled)
        return;
    node->labelled = true;
    node->labelSerial = ++m_labelSerial;
    // A made label is found through the node it is made from (LookUpMade).
    if (node->labelBase)
        return;
    auto *first = static_cast<MibNode *>(m_labels.Find(node->label.Text()));
    node->previousSameLabel = first;
    if (first) {
        node->nextSameLabel = first->nextSameLabel;
        if (first->nextSameLabel)
            first->nextSameLabel->previousSameLabel = node;
        first->nextSameLabel = node;
    } else {
        node->nextSameLabel = nullptr;
        m_labels.Insert(node->label.Text(), node);
    }
    for (int i = 0; i < node->modules.Count(); ++i)
        m_labelsByModule[LabelKey(node->label.Text(), node->modules.Item(i))].push_back(node);
}

void MibBrowser::LeaveLabel(MibNode *node)
{
    if (!node->labelled)
        return;
    node->labelled = false;
    if (node->labelBase)
        return;
    if (node->previousSameLabel)
        node->previousSameLabel->nextSameLabel = node->nextSameLabel;
    else
        m_labels.Insert(node->label.Text(), node->nextSameLabel);
    if (node->nextSameLabel)
        node->nextSameLabel->previousSameLabel = node->previousSameLabel;
    node->nextSameLabel = node->previousSameLabel = nullptr;
    for (int i = 0; i < node->modules.Count(); ++i) {
        const auto found
            = m_labelsByModule.find(LabelKey(node->label.Text(), node->modules.Item(i)));
        if (found == m_labelsByModule.end())
            continue;
        std::vector<MibNode *> &nodes = found->second;
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
        if (nodes.empty())
            m_labelsByModule.erase(found);
    }
}

MibNode *MibBrowser::LatestDefinedIn(
    const char *label, const char *module, const MibNode *except, MibNode *best) const
{
    const auto found = m_labelsByModule.find(LabelKey(label, module));
    if (found == m_labelsByModule.end())
        return best;
    for (MibNode *n : found->second)
        if (n != except && (!best || n->labelSerial > best->labelSerial))
            best = n;
    return best;
}

MibNode *MibBrowser::LookUp(const char *label, const char *module, const MibReader *reader) const
{
    if (MibNode *kept = LookUpKept(label, module, reader))
        return kept;
    return LookUpMade(label, module, reader);
}

MibNode *MibBrowser::MadeChild(const MibNode *parent, std::int32_t subId) const
{
    MibNode *child = ChildWithSubId(parent, subId);
    return child && child->labelBase == parent && child->labelled ? child : nullptr;
}

MibNode *MibBrowser::LookUpMade(
    const char *label, const char *module, const MibReader *reader) const
{
    // "<kept label>-<n>-<m>...", or "<n>-<m>..." under the root. Where the kept label itself
    // holds a "-", the longest kept label found answers first.
    const std::string text = label;
    if (text.empty()
        || (text.find('-') == std::string::npos && !std::isdigit((unsigned char)text[0])))
        return nullptr;
    for (std::size_t cut = text.size(); cut != std::string::npos && cut > 0;
         cut = text.rfind('-', cut - 1)) {
        MibNode *node = nullptr;
        std::size_t at = cut;
        if (cut == text.size())
            continue;
        node = LookUpKept(text.substr(0, cut).c_str(), module, reader);
        if (!node)
            continue;
        std::int32_t arc = 0;
        while (node && at < text.size() && text[at] == '-' && readArc(text, ++at, arc))
            node = MadeChild(node, arc);
        if (node && at == text.size())
            return node;
    }
    // Under the root (an OID value without a first label).
    MibNode *node = m_root;
    std::size_t at = 0;
    std::int32_t arc = 0;
    if (!readArc(text, at, arc) || !(node = MadeChild(node, arc)))
        return nullptr;
    while (node && at < text.size() && readArc(text, ++at, arc))
        node = MadeChild(node, arc);
    return node && at == text.size() ? node : nullptr;
}

void MibBrowser::KeepLabel(MibNode *node)
{
    if (!node->labelBase)
        return;
    const std::string text = node->Label();
    const bool labelled = node->labelled;
    node->labelled = false;
    node->labelBase = nullptr;
    node->label.Assign(text.c_str());
    if (labelled)
        EnterLabel(node);
}

std::string MibBrowser::ParentName(const MibNode &node)
{
    if (node.parent)
        return node.parent->Label();
    return std::string(node.parentName.Text(), node.parentName.Length());
}

MibNode *MibBrowser::LookUpKept(
    const char *label, const char *module, const MibReader *reader) const
{
    auto *entry = static_cast<MibNode *>(m_labels.Find(label));
    if (!entry)
        return nullptr;
    if (!*label || std::strcmp(label, "iso") == 0 || !module || !*module
        || entry->modules.Count() == 0)
        return entry;
    const auto own = m_labelsByModule.find(LabelKey(label, module));
    if (own != m_labelsByModule.end()
        && std::find(own->second.begin(), own->second.end(), entry) != own->second.end())
        return entry;
    // After the first node of the label, the others answer newest first: the one entered last
    // of those the module defines, or the module the label is imported from. Without a reader
    // only a node the module itself defines answers (so "Module!label" finds that module's node
    // even when another module's node with the label came first).
    MibNode *found = LatestDefinedIn(label, module, entry, nullptr);
    const char *importedFrom = reader ? reader->ImportedFrom(label) : "";
    if (*importedFrom)
        found = LatestDefinedIn(label, importedFrom, entry, found);
    return found;
}

const MibNode *MibBrowser::FindNode(
    const char *label, const char *module, const MibReader *reader) const
{
    return LookUp(label, module, reader);
}

const MibTypeDef *MibBrowser::FindType(const char *name, const MibReader &reader) const
{
    // The first definition of the name in the module itself or in the one it is imported from.
    const MibTypeDef *first = nullptr;
    const char *importedFrom = reader.ImportedFrom(name);
    for (const char *module : { reader.module.c_str(), importedFrom }) {
        if (module == importedFrom && !*importedFrom)
            continue;
        const auto found = m_typesByModule.find(LabelKey(name, module));
        if (found != m_typesByModule.end() && (!first || found->second->order < first->order))
            first = found->second;
    }
    return first;
}

MibTypeDef *MibBrowser::DefineType(MibReader &reader, const std::string &name, int base)
{
    auto type = std::make_unique<MibTypeDef>();
    type->name.Assign(name.c_str());
    type->file.Assign(reader.Path().c_str());
    type->module.Assign(reader.module.c_str());
    type->baseType = base;
    MibTypeDef *raw = type.get();
    raw->order = m_typeDefs.size();
    m_typeDefs.push_back(std::move(type));
    m_typesByModule.try_emplace(LabelKey(name.c_str(), reader.module.c_str()), raw);
    return raw;
}

// ---- structure ----------------------------------------------------------------------------

int MibBrowser::DepthInTree(const MibNode *node) const
{
    int depth = 0;
    for (const MibNode *n = node; n; n = n->parent, ++depth) {
        if (n == m_root)
            return depth;
        if (depth > kMaxSubIds)
            break;
    }
    return -1;
}

std::string MibBrowser::LabelPath(const MibNode &node) const
{
    // Built when asked rather than kept on every node: kept, each node would hold the labels of
    // all its ancestors, and a statement of long generated labels would keep megabytes.
    std::vector<const MibNode *> chain;
    const MibNode *n = &node;
    for (; n && n != m_iso && chain.size() <= std::size_t(kMaxSubIds); n = n->parent)
        chain.push_back(n);
    if (n != m_iso || !n->parent)
        return std::string();
    std::string path = "iso";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.append(".").append((*it)->Label());
    return path;
}

bool MibBrowser::IsAncestorOrSelf(const MibNode *candidate, const MibNode *node)
{
    // A node without children is nobody's ancestor: a chain of nodes defined before their top
    // is not walked once per node.
    if (!candidate->firstChild)
        return candidate == node;
    for (const MibNode *n = node; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

MibNode *MibBrowser::ChildWithSubId(const MibNode *parent, std::int32_t subId) const
{
    const auto found = m_children.find({ parent, subId });
    return found == m_children.end() ? nullptr : found->second;
}

void MibBrowser::DetachChildren(MibNode *parent, std::vector<MibNode *> &children)
{
    MibNode *c = parent->firstChild;
    parent->firstChild = parent->lastChild = nullptr;
    while (c) {
        MibNode *next = c->nextSibling;
        // Away from the parent its label and its parent's name are made from.
        KeepLabel(c);
        c->parentName.Assign(parent->Label().c_str());
        m_children.erase({ parent, c->subId });
        c->nextSibling = nullptr;
        c->parent = nullptr;
        children.push_back(c);
        c = next;
    }
}

bool MibBrowser::Link(MibNode *child, MibNode *parent, MibReader *reader)
{
    if (ChildWithSubId(parent, child->subId))
        return false;
    // Past the SMI's limit an OID is refused like a redefinition; below a parent that does not
    // reach the root yet the depth is checked once the subtree reaches it.
    const int parentDepth = DepthInTree(parent);
    const bool reachable = parentDepth >= 0;
    if (reachable && parentDepth + 1 > kMaxSubIds) {
        if (reader) {
            std::string message = "OID of MibNode is longer than 128 sub-identifiers [";
            message.append(child->Label()).append("]");
            Report(*reader, ErrBadMib, message.c_str());
        }
        RefuseSubtree(child);
        return false;
    }
    child->parent = parent;
    child->parentName.Clear(); // the parent's label names it from now on
    child->nextSibling = nullptr;
    if (parent->lastChild)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    m_children[{ parent, child->subId }] = child;
    if (reachable && child->firstChild)
        CutTooDeep(child, parentDepth + 1, reader);
    return true;
}

void MibBrowser::CutTooDeep(MibNode *top, int topDepth, MibReader *reader)
{
    // The nodes at the limit: all their children go.
    std::vector<MibNode *> atLimit;
    int depth = topDepth;
    MibNode *n = top;
    while (n) {
        if (depth >= kMaxSubIds && n->firstChild) {
            atLimit.push_back(n);
        } else if (n->firstChild) {
            n = n->firstChild;
            ++depth;
            continue;
        }
        while (n && n != top && !n->nextSibling) {
            n = n->parent;
            --depth;
        }
        n = (n && n != top) ? n->nextSibling : nullptr;
    }
    std::vector<MibNode *> tooDeep;
    for (MibNode *p : atLimit)
        DetachChildren(p, tooDeep);
    for (MibNode *deep : tooDeep) {
        RefuseSubtree(deep);
        if (reader) {
            std::string message = "OID of MibNode is longer than 128 sub-identifiers [";
            message.append(deep->Label()).append("]");
            Report(*reader, ErrBadMib, message.c_str());
        }
    }
}

void MibBrowser::Rename(MibNode *node, const char *label)
{
    // The children's made labels keep the old name; their parent's name is the new one.
    for (MibNode *c = node->firstChild; c; c = c->nextSibling)
        if (c->labelBase == node)
            KeepLabel(c);
    node->labelBase = nullptr;
    node->label.Assign(label);
}

void MibBrowser::AddPending(MibNode *node, const char *module)
{
    m_pending.push_back({ node, module ? module : "", m_currentLoad });
}

void MibBrowser::MergeOrLink(MibNode *node, MibNode *parent, MibReader *reader)
{
    struct Work
    {
        MibNode *node;
        MibNode *parent;
    };
    std::vector<Work> work { { node, parent } };
    // A merged node hands its children to the node it merged into.
    std::vector<MibNode *> moved;
    auto moveChildren = [&](MibNode *from, MibNode *to) {
        moved.clear();
        DetachChildren(from, moved);
        for (MibNode *c : moved)
            work.push_back({ c, to });
    };
    auto merge = [&](MibNode *from, MibNode *into) {
        for (int i = 0; i < from->modules.Count(); ++i)
            AddDefiner(into, from->modules.Item(i), from->files.Item(i));
        LeaveLabel(from);
        moveChildren(from, into);
    };

    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        MibNode *existing = ChildWithSubId(w.parent, w.node->subId);
        if (!existing) {
            Link(w.node, w.parent, reader);
            continue;
        }
        if (existing->LabelEquals(*w.node)) {
            merge(w.node, existing);
        } else if (existing->placeholder) {
            LeaveLabel(existing);
            Rename(existing, w.node->Label().c_str());
            EnterLabel(existing);
            existing->placeholder = false;
            merge(w.node, existing);
        } else if (!w.node->placeholder) {
            RefuseSubtree(w.node);
            if (reader) {
                std::string message = "Attempt to redefine the existing MibNode [";
                message.append(w.node->Label()).append("]");
                Report(*reader, ErrBadMib, message.c_str());
            }
        } else if (w.node->firstChild) {
            moveChildren(w.node, existing);
        } else {
            // Waits without a parent: its label and its parent's name as text of their own.
            KeepLabel(w.node);
            if (w.node->parentName.IsEmpty())
                w.node->parentName.Assign(w.parent->Label().c_str());
            AddPending(w.node, w.parent->modules.Count() ? w.parent->modules.Item(0) : "");
        }
    }
}

void MibBrowser::RefuseSubtree(MibNode *top)
{
    for (MibNode *d = top; d; d = d->NextInSubtree(top)) {
        LeaveLabel(d);
        for (int i = 0; i < d->modules.Count(); ++i)
            m_refused.insert(LabelKey(d->Label().c_str(), d->modules.Item(i)));
    }
}

bool MibBrowser::IsRefusedName(const char *label, const char *module, const MibReader *reader) const
{
    if (m_refused.empty())
        return false;
    if (module && m_refused.count(LabelKey(label, module)))
        return true;
    const char *importedFrom = reader ? reader->ImportedFrom(label) : "";
    return *importedFrom && m_refused.count(LabelKey(label, importedFrom));
}

void MibBrowser::AttachByParentName(MibNode *node, MibReader &reader)
{
    MibNode *parent = LookUp(node->parentName.Text(), reader.module.c_str(), &reader);
    if (!parent && IsRefusedName(node->parentName.Text(), reader.module.c_str(), &reader)) {
        RefuseSubtree(node);
        return;
    }
    EnterLabel(node);
    if (parent && !IsAncestorOrSelf(node, parent)) {
        MergeOrLink(node, parent, &reader);
        return;
    }
    AddPending(node, reader.ImportedFrom(node->parentName.Text()));
}

void MibBrowser::AttachUnder(MibNode *node, MibNode *parent, MibReader &reader)
{
    EnterLabel(node);
    if (!IsAncestorOrSelf(node, parent)) {
        MergeOrLink(node, parent, &reader);
        return;
    }
    KeepLabel(node);
    node->parentName.Assign(parent->Label().c_str());
    AddPending(node, reader.ImportedFrom(node->parentName.Text()));
}

int MibBrowser::ResolvePending(MibReader &reader)
{
    // Nodes that go back onto the list during this pass wait for the next load. The list is
    // taken whole and the nodes still waiting put back in their order, before any added
    // meanwhile: erasing each resolved node in place would move the rest every time.
    std::vector<PendingNode> pending;
    pending.swap(m_pending);
    std::vector<PendingNode> waiting;
    for (PendingNode &p : pending) {
        MibNode *node = p.node;
        const char *name = node->parentName.Text();
        MibNode *parent = LookUp(name, p.module.c_str(), nullptr);
        if (!parent || IsAncestorOrSelf(node, parent))
            parent = LookUp(name, reader.module.c_str(), &reader);
        if (!parent
            && (IsRefusedName(name, p.module.c_str(), nullptr)
                || IsRefusedName(name, reader.module.c_str(), &reader))) {
            // Its parent was refused after it began to wait: it goes the same way, whichever
            // came first in the text.
            RefuseSubtree(node);
            continue;
        }
        if (!parent || IsAncestorOrSelf(node, parent)) {
            // A parent that would close a loop counts as not found.
            LeaveLabel(node);
            waiting.push_back(std::move(p));
            continue;
        }
        EnterLabel(node);
        MergeOrLink(node, parent, &reader);
    }
    for (PendingNode &p : m_pending)
        waiting.push_back(std::move(p));
    m_pending.swap(waiting);
    return 0;
}

std::string MibBrowser::OidText(const MibNode &node)
{
    if (!node.parent && !node.parentName.IsEmpty())
        return node.parentName.Text();
    std::vector<const MibNode *> chain;
    for (const MibNode *n = &node; n && n->parent; n = n->parent)
        chain.push_back(n);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!text.empty())
            text += '.';
        text += std::to_string(std::uint32_t((*it)->subId)); // stored in 32 bits, unsigned
    }
    return text;
}

std::string MibBrowser::EnumerationText(const MibTypeDef &type)
{
    std::string text;
    if (!type.enumeration)
        return text;
    for (const MibEnumItem &item : *type.enumeration) {
        if (!text.empty())
            text += ", ";
        text.append(item.name.Text()).append("(").append(std::to_string(item.value)).append(")");
    }
    return text;
}

} // namespace snmp
