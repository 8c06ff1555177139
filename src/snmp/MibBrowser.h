#pragma once

#include "snmp/ComponentBase.h"
#include "snmp/MibNode.h"
#include "snmp/MibReader.h"
#include "snmp/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace snmp {

// Loads MIB modules into a tree of nodes, selects one node by label, label path or numeric OID,
// and lists children, subtrees and trap definitions through its events. Everything runs on the
// caller's thread; nothing here recurses on the depth of the tree.
class MibBrowser : public ComponentBase
{
public:
    static constexpr int ErrMissingToken = 1000;
    static constexpr int ErrUnexpectedToken = 1001;
    static constexpr int ErrUnexpectedEof = 1002;
    static constexpr int ErrBadMib = 1003;
    static constexpr int ErrNestedMib = 1004;
    static constexpr int ErrNoRoot = 1005;
    static constexpr int ErrBusy = 1006;
    static constexpr int ErrImportsUnterminated = -1;
    static constexpr int ErrModuleLoaded = -3;
    // File errors of a load.
    static constexpr int ErrOpen = 3;
    static constexpr int ErrRead = 6;
    static constexpr int ErrSeek = 8;
    static constexpr int ErrShortRead = 10;
    // The SMI's limit on the length of an OID.
    static constexpr int kMaxSubIds = 128;

    MibBrowser();
    ~MibBrowser() override;

    int HandleConfig(const char *name, const char *value, InlineBuffer &answer) override;

    // ---- the component's operations ----
    // A file path, or MIB text when it cannot be opened as a file and holds "DEFINITIONS".
    int LoadMib(const char *pathOrText);
    int SelectNode(const char *text);
    int ListChildren();
    int ListSuccessors();
    int ListTraps();
    // The tree back to "iso" alone and the settings to their defaults ("MibFolder" stays).
    int ResetBrowser();

    bool StrictSelection() const { return m_strictSelection; }
    void SetStrictSelection(bool on) { m_strictSelection = on; }
    const MibNode *Selected() const { return m_selected; }
    // Texts of the selected node built into the browser's result texts.
    const char *SelectedDescription();
    const char *SelectedOid();
    const char *SelectedLabelPath();
    const char *SelectedLabel();

    // ---- loading ----
    int LoadMibFile(const char *path);
    int ParseText(const char *text);
    int ParseModule(MibReader &reader);
    void AutoLoadModule(const char *importingPath, const char *module);

    // ---- the tree ----
    void Reset();
    const MibNode *Root() const { return m_root; }
    const MibNode *FindNode(const char *label, const char *module, const MibReader *reader) const;
    const MibTypeDef *FindType(const char *name, const MibReader &reader) const;
    // The numeric OID text of a node (a node without a parent answers its parent name).
    static std::string OidText(const MibNode &node);
    // The labels from "iso" down to the node, joined with "."; empty for a node outside the
    // tree under "iso".
    std::string LabelPath(const MibNode &node) const;
    static std::string EnumerationText(const MibTypeDef &type);
    // The description, read back from its file and cached when it was not kept while loading.
    std::string Description(MibNode &node);

protected:
    virtual void FireError(int code, const char *text);
    virtual void FireImportSymbols(const char *symbols, const char *module);
    virtual void FireMibNode(const char *label, const char *oid, int type, const char *typeName,
        int syntax, const char *syntaxText, int access, const char *index, const char *parentName,
        const char *description, const char *modules, const char *files);
    virtual void FireTrap(const char *label, int trapNumber, const char *enterprise,
        const char *objects, const char *description, int zero, const char *modules,
        const char *files);

private:
    struct OidComponent
    {
        std::string name;
        std::string parent;
        bool hasNumber = false;
        bool generated = false;
        std::int32_t number = 0;
    };

    // Tree operations.
    MibNode *NewNode(MibReader *reader, const std::string &label, int type);
    // By label: a kept label in the label table, or else a made one (LookUpMade).
    MibNode *LookUp(const char *label, const char *module, const MibReader *reader) const;
    // The label table alone.
    MibNode *LookUpKept(const char *label, const char *module, const MibReader *reader) const;
    // A made label: a node found by a kept label (or the root), then its unnamed arcs below it,
    // one "-<sub-identifier>" each.
    MibNode *LookUpMade(const char *label, const char *module, const MibReader *reader) const;
    // The child of `parent` with that sub-identifier whose label is made from the parent's.
    MibNode *MadeChild(const MibNode *parent, std::int32_t subId) const;
    // The node's label made text of its own, for a node that leaves the node its label is made
    // from (renamed, moved, waiting for a parent).
    void KeepLabel(MibNode *node);
    // The name of the node's parent: the parent's label, or the name kept while it has none.
    static std::string ParentName(const MibNode &node);
    void EnterLabel(MibNode *node);
    void LeaveLabel(MibNode *node);
    // Records that `module` (read from `file`) defines the node too.
    void AddDefiner(MibNode *node, const char *module, const char *file);
    // Of the labelled nodes other than `except` that `module` defines with `label`, the one
    // entered last; `best` when that one was entered later.
    MibNode *LatestDefinedIn(
        const char *label, const char *module, const MibNode *except, MibNode *best) const;
    static std::string LabelKey(const char *label, const char *module);
    bool Link(MibNode *child, MibNode *parent, MibReader *reader);
    // The child of `parent` with that sub-identifier, or null; looked up, never searched for.
    MibNode *ChildWithSubId(const MibNode *parent, std::int32_t subId) const;
    // Unlinks every child of `parent`, which keeps none.
    void DetachChildren(MibNode *parent, std::vector<MibNode *> &children);
    // Cuts off every node of the subtree of `top`, which lies at `topDepth`, that is deeper
    // than an OID may go.
    void CutTooDeep(MibNode *top, int topDepth, MibReader *reader);
    void AttachByParentName(MibNode *node, MibReader &reader);
    // The same, for a node whose parent is known already.
    void AttachUnder(MibNode *node, MibNode *parent, MibReader &reader);
    // Takes a refused node and every node below it out of the label table for good: nodes
    // that name any of them as parent, now or in a later statement or load, are refused with
    // them, without an error of their own (the top's refusal was told).
    void RefuseSubtree(MibNode *top);
    // A parent name that names a refused node for this module (or the one it imports the name
    // from) and no node that is still there.
    bool IsRefusedName(const char *label, const char *module, const MibReader *reader) const;
    void MergeOrLink(MibNode *node, MibNode *parent, MibReader *reader);
    void Rename(MibNode *node, const char *label);
    void AddPending(MibNode *node, const char *module);
    int ResolvePending(MibReader &reader);
    // The depth of a node of the tree under the root (the root is 0), or -1 for a node that
    // does not reach the root. Costs at most one step more than an OID may have arcs: the tree
    // is never deeper, while a chain waiting for its top may be as long as the text allows.
    int DepthInTree(const MibNode *node) const;
    static bool IsAncestorOrSelf(const MibNode *candidate, const MibNode *node);
    MibTypeDef *DefineType(MibReader &reader, const std::string &name, int base);

    // Parsing.
    int ParseHeader(MibReader &reader, const std::string &name);
    int ParseMacro(MibReader &reader, int macro, const std::string &name);
    int ParseObjectType(MibReader &reader, MibNode *node);
    int ParseTrapType(MibReader &reader, const std::string &name);
    int ParseTypeAssignment(MibReader &reader, const std::string &name);
    int ParseOidValue(MibReader &reader, MibNode *node);
    int ParseEnumeration(MibReader &reader, MibEnumeration &items, bool *closed);
    int ReadDescription(MibReader &reader, MibNode *node);
    int SkipGroup(MibReader &reader, int open, int close);
    // After a statement that does not stop the load failed: skips the rest of it, its "::="
    // and its value, so that the next statement reads cleanly. Returns `code`.
    int SkipStatement(MibReader &reader, int code);
    int FinalChecks(MibReader &reader);
    // Sets the positional error text of a reader and returns the code.
    int Fail(MibReader &reader, int code, const char *message, bool withToken = false);
    // The same text, raised through onError as well.
    int Report(MibReader &reader, int code, const char *message, bool withToken = false);
    std::string Positional(MibReader &reader, const char *message, bool withToken) const;
    int LoadSource(MibReader &reader);
    void DropAppendedSources(const std::vector<std::string> &appended);

    // Selection and listing.
    int SelectTrap(const char *text);
    void RaiseNode(MibNode &node, const std::string &oid);
    void RaiseTrap(MibNode &node, int number);
    void ReleaseTempNodes();
    void DefaultSettings();

    SymbolTable m_keywords;
    SymbolTable m_labels;
    // <label and module, labelled nodes of that label the module defines>: one label defined
    // in thousands of modules is found without walking its nodes.
    std::unordered_map<std::string, std::vector<MibNode *>> m_labelsByModule;
    std::uint64_t m_labelSerial = 0;
    // <type name and module, its first definition there>; the types of one name in order.
    std::unordered_map<std::string, MibTypeDef *> m_typesByModule;

    MibNode *m_root = nullptr;
    MibNode *m_iso = nullptr;
    MibNode *m_selected = nullptr;
    std::vector<std::unique_ptr<MibNode>> m_nodes; // every node of the tree or ever made
    std::vector<std::unique_ptr<MibNode>> m_tempNodes;
    std::vector<std::unique_ptr<MibNode>> m_traps; // oldest first; listed newest first
    std::vector<std::unique_ptr<MibTypeDef>> m_typeDefs;
    struct ChildKey
    {
        const MibNode *parent;
        std::int32_t subId;
        bool operator==(const ChildKey &other) const
        {
            return parent == other.parent && subId == other.subId;
        }
    };
    struct ChildKeyHash
    {
        std::size_t operator()(const ChildKey &key) const
        {
            return std::hash<const void *>()(key.parent) * 31
                + std::hash<std::int32_t>()(key.subId);
        }
    };
    // <(parent, sub-identifier), child> of every linked node: a node with 50,000 children
    // links each without walking its siblings.
    std::unordered_map<ChildKey, MibNode *, ChildKeyHash> m_children;
    // A node whose parent is not known yet, with the module its parent is expected from.
    struct PendingNode
    {
        MibNode *node;
        std::string module;
        unsigned load; // the load that made it wait
    };
    std::vector<PendingNode> m_pending; // oldest first
    std::unordered_set<std::string> m_refused; // LabelKey of the refused nodes
    // File paths and module names already loaded, each with the number of loads that added it
    // (a failed load takes its own back).
    std::unordered_map<std::string, int> m_loaded;

    std::vector<const MibReader *> m_activeReaders; // loads in progress, outermost first
    unsigned m_loadSerial = 0; // loads so far
    unsigned m_currentLoad = 0; // the innermost load in progress
    std::vector<std::string> m_autoLoading; // modules being auto-loaded right now

    bool m_autoLoad = true;
    bool m_cacheMibs = true;
    bool m_cacheDescriptions = false;
    bool m_checkNoKnownRoots = false;
    bool m_strictSelection = true;
    std::string m_mibFolder;
    int m_busy = -1; // -1 idle, else the node type being listed
    int m_listing = 0; // listings in progress (handlers may run inside them)

    InlineBuffer m_descriptionResult;
    InlineBuffer m_oidResult;
    InlineBuffer m_labelPathResult;
    InlineBuffer m_labelResult;

    // The last file read back for descriptions, kept while a listing reads many.
    std::string m_descriptionPath;
    std::string m_descriptionText;
};

} // namespace snmp
