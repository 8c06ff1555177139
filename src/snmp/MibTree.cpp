// The browser's tree: reset, lookups by label and type name, linking, merging and the pending
// list of nodes whose parent is not known yet. Every walk here is iterative: MIB text decides
// how deep the tree goes.
#include "snmp/MibBrowser.h"

#include <cstring>

namespace snmp {

namespace {

bool sameText(const InlineBuffer &a, const InlineBuffer &b)
{
    return a.Equals(b.Data(), b.Length());
}

} // namespace

void MibBrowser::Reset()
{
    m_selected = nullptr;
    m_pending.clear();
    m_loaded.Clear();
    m_labels.Clear();
    m_types.Clear();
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
    if (reader) {
        node->files.Append(reader->Path().c_str());
        node->modules.Append(reader->module.c_str());
    }
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

// ---- label table --------------------------------------------------------------------------

void MibBrowser::EnterLabel(MibNode *node)
{
    auto *first = static_cast<MibNode *>(m_labels.Find(node->label.Text()));
    for (MibNode *n = first; n; n = n->nextSameLabel)
        if (n == node)
            return;
    if (first) {
        node->nextSameLabel = first->nextSameLabel;
        first->nextSameLabel = node;
    } else {
        node->nextSameLabel = nullptr;
        m_labels.Insert(node->label.Text(), node);
    }
}

void MibBrowser::LeaveLabel(MibNode *node)
{
    auto *first = static_cast<MibNode *>(m_labels.Find(node->label.Text()));
    if (first == node) {
        m_labels.Insert(node->label.Text(), node->nextSameLabel);
    } else {
        for (MibNode *n = first; n; n = n->nextSameLabel) {
            if (n->nextSameLabel == node) {
                n->nextSameLabel = node->nextSameLabel;
                break;
            }
        }
    }
    node->nextSameLabel = nullptr;
}

MibNode *MibBrowser::LookUp(const char *label, const char *module, const MibReader *reader) const
{
    auto *entry = static_cast<MibNode *>(m_labels.Find(label));
    if (!entry)
        return nullptr;
    if (!*label || std::strcmp(label, "iso") == 0 || !module || !*module
        || entry->modules.Count() == 0 || entry->modules.Find(module) >= 0)
        return entry;
    // Without a reader only a node the module itself defines answers (so "Module!label" finds
    // that module's node even when another module's node with the label came first).
    const char *importedFrom = reader ? reader->ImportedFrom(label) : "";
    for (MibNode *n = entry->nextSameLabel; n; n = n->nextSameLabel) {
        if (n->modules.Find(module) >= 0 || (*importedFrom && n->modules.Find(importedFrom) >= 0))
            return n;
    }
    return nullptr;
}

const MibNode *MibBrowser::FindNode(
    const char *label, const char *module, const MibReader *reader) const
{
    return LookUp(label, module, reader);
}

const MibTypeDef *MibBrowser::FindType(const char *name, const MibReader &reader) const
{
    const char *importedFrom = reader.ImportedFrom(name);
    for (auto *t = static_cast<const MibTypeDef *>(m_types.Find(name)); t; t = t->nextSameName) {
        if (t->module.Equals(reader.module.data(), reader.module.size())
            || (*importedFrom && t->module.Equals(importedFrom, std::strlen(importedFrom))))
            return t;
    }
    return nullptr;
}

MibTypeDef *MibBrowser::DefineType(MibReader &reader, const std::string &name, int base)
{
    auto type = std::make_unique<MibTypeDef>();
    type->name.Assign(name.c_str());
    type->file.Assign(reader.Path().c_str());
    type->module.Assign(reader.module.c_str());
    type->baseType = base;
    MibTypeDef *raw = type.get();
    m_typeDefs.push_back(std::move(type));
    auto *first = static_cast<MibTypeDef *>(m_types.Find(name.c_str()));
    if (!first) {
        m_types.Insert(name.c_str(), raw);
    } else {
        while (first->nextSameName)
            first = first->nextSameName;
        first->nextSameName = raw;
    }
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
        path.append(".").append((*it)->label.Text());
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
            message.append(child->label.Text()).append("]");
            Report(*reader, ErrBadMib, message.c_str());
        }
        LeaveLabel(child);
        return false;
    }
    child->parent = parent;
    child->parentName.Assign(parent->label.Data(), long(parent->label.Length()));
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
        for (MibNode *d = deep; d; d = d->NextInSubtree(deep))
            LeaveLabel(d);
        if (reader) {
            std::string message = "OID of MibNode is longer than 128 sub-identifiers [";
            message.append(deep->label.Text()).append("]");
            Report(*reader, ErrBadMib, message.c_str());
        }
    }
}

void MibBrowser::Rename(MibNode *node, const char *label)
{
    node->label.Assign(label);
    for (MibNode *c = node->firstChild; c; c = c->nextSibling)
        c->parentName.Assign(label);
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
        for (int i = 0; i < from->modules.Count(); ++i) {
            into->modules.Append(from->modules.Item(i));
            into->files.Append(from->files.Item(i));
        }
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
        if (sameText(existing->label, w.node->label)) {
            merge(w.node, existing);
        } else if (existing->placeholder) {
            LeaveLabel(existing);
            Rename(existing, w.node->label.Text());
            EnterLabel(existing);
            existing->placeholder = false;
            merge(w.node, existing);
        } else if (!w.node->placeholder) {
            LeaveLabel(w.node);
            if (reader) {
                std::string message = "Attempt to redefine the existing MibNode [";
                message.append(w.node->label.Text()).append("]");
                Report(*reader, ErrBadMib, message.c_str());
            }
        } else if (w.node->firstChild) {
            moveChildren(w.node, existing);
        } else {
            AddPending(w.node, w.parent->modules.Count() ? w.parent->modules.Item(0) : "");
        }
    }
}

void MibBrowser::AttachByParentName(MibNode *node, MibReader &reader)
{
    MibNode *parent = LookUp(node->parentName.Text(), reader.module.c_str(), &reader);
    EnterLabel(node);
    if (parent && !IsAncestorOrSelf(node, parent)) {
        MergeOrLink(node, parent, &reader);
        return;
    }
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
