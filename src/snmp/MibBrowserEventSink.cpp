/*
 * Exposes the browser to a host as a table of properties and methods keyed by the mib ids, and
 * turns the browser's Fire hooks into host events. GetProperty, SetProperty and DoMethod each pass
 * their id, with this instance, to the table that Interface() builds once. The table also refers
 * to Finish, which records a result code while keeping any earlier error text. Allocation failures
 * while reading properties or running methods are caught and turned into ErrOutOfMemory. Each
 * event packs its arguments in parameter order into EventArguments and raises them through
 * m_events, which holds the callback and user data given at construction.
 */
#include "snmp/MibBrowserEventSink.h"

#include "snmp/ConfigSetting.h"
#include "snmp/MibBrowserInterface.h"

#include <new>

namespace snmp {

namespace {

// Answered unchanged by the version property.
constexpr const char *kVersionString = "ZQSNMP_VERSION_1_0_0";

} // namespace

MibBrowserEventSink::MibBrowserEventSink(ComponentEventCallback callback, void *userData)
    : m_events(callback, userData)
{ }

// The tables are function-local statics, built on the first call and shared by every instance;
// each entry acts on the instance passed to it.
const InterfaceTable<MibBrowserEventSink> &MibBrowserEventSink::Interface()
{
    using S = MibBrowserEventSink;
    using P = PropertyEntry<S>;
    using M = MethodEntry<S>;
    using K = PropertyKind;
    // Every property but the version and the code page reads the selected node: with none
    // selected a text reads empty and a number 0.
    static const P properties[] = {
        { mib::kVersionText, K::Text, false,
            [](S &, int, PropertyRead &r) { return r.Text(kVersionString); }, nullptr },
        { mib::kStrictSelection, K::Flag, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.StrictSelection() ? 1 : 0; },
            [](S &c, int, std::int64_t v, long) {
                // Any nonzero value turns strict selection on; only 0 turns it off.
                c.SetStrictSelection(v != 0);
                return 0;
            } },
        { mib::kNodeAccess, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t {
                return c.Selected() ? c.Selected()->access : 0;
            },
            nullptr },
        { mib::kNodeDescription, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.SelectedDescription()); }, nullptr },
        { mib::kNodeFileName, K::Text, false,
            [](S &c, int, PropertyRead &r) {
                // Only the first file is answered here, and below only the first module, even for
                // a node defined in several.
                return r.Text(c.Selected() ? c.Selected()->files.Item(0) : "");
            },
            nullptr },
        { mib::kNodeLabelPath, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.SelectedLabelPath()); }, nullptr },
        { mib::kNodeIndex, K::Text, false,
            [](S &c, int, PropertyRead &r) {
                return r.Text(c.Selected() ? c.Selected()->index.Text() : "");
            },
            nullptr },
        { mib::kNodeLabel, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.SelectedLabel()); }, nullptr },
        { mib::kNodeModuleName, K::Text, false,
            [](S &c, int, PropertyRead &r) {
                return r.Text(c.Selected() ? c.Selected()->modules.Item(0) : "");
            },
            nullptr },
        { mib::kNodeOid, K::Text, false,
            [](S &c, int, PropertyRead &r) { return r.Text(c.SelectedOid()); }, nullptr },
        { mib::kNodeSubId, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t {
                return c.Selected() ? c.Selected()->subId : 0;
            },
            nullptr },
        { mib::kNodeSyntax, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t {
                return c.Selected() ? c.Selected()->syntax : 0;
            },
            nullptr },
        { mib::kNodeSyntaxText, K::Text, false,
            [](S &c, int, PropertyRead &r) {
                return r.Text(c.Selected() ? c.Selected()->syntaxText.Text() : "");
            },
            nullptr },
        { mib::kNodeType, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t {
                return c.Selected() ? c.Selected()->type : 0;
            },
            nullptr },
        { mib::kNodeTypeName, K::Text, false,
            [](S &c, int, PropertyRead &r) {
                // The type name comes from MibNodeTypeName, the same text that FireMibNode reports
                // during listings.
                return r.Text(c.Selected() ? MibNodeTypeName(c.Selected()->type) : "");
            },
            nullptr },
        { mib::kCodePage, K::Integer, false,
            [](S &c, int, PropertyRead &) -> std::int64_t { return c.CodePage(); }, nullptr },
    };

    static const M methods[] = {
        { mib::kConfig,
            [](S &c, MethodCall &call) {
                // Config takes its input text, answers through the member buffer m_methodResult
                // and returns DispatchConfig's code.
                const int rc = DispatchConfig(c, call.InputText(), c.m_methodResult);
                call.SetResult(c.m_methodResult);
                return rc;
            },
            true, 1 },
        { mib::kListChildren, [](S &c, MethodCall &) { return c.ListChildren(); } },
        { mib::kListSuccessors, [](S &c, MethodCall &) { return c.ListSuccessors(); } },
        { mib::kListTraps, [](S &c, MethodCall &) { return c.ListTraps(); } },
        { mib::kLoadMib, [](S &c, MethodCall &call) { return c.LoadMib(call.InputText()); }, true },
        { mib::kReset, [](S &c, MethodCall &) { return c.ResetBrowser(); } },
        { mib::kSelectNode, [](S &c, MethodCall &call) { return c.SelectNode(call.InputText()); },
            true },
        { kHostEventWait, [](S &, MethodCall &) { return 0; }, false, -1, true },
        { kHostEventStartNotify, [](S &, MethodCall &) { return 0; }, false, -1, true },
        { kHostEventStopNotify, [](S &, MethodCall &) { return 0; }, false, -1, true },
    };

    // Built with both tables and Finish; every instance shares this one table.
    static const InterfaceTable<S> table {
        properties,
        methods,
        nullptr,
        [](S &c, int code) { return c.Finish(code); },
        false,
    };
    return table;
}

// A failure's text stays until another failure or a reset replaces it.
int MibBrowserEventSink::Finish(int code)
{
    // Only the code is recorded, so an earlier failure's text stays. An out-of-memory code that
    // has no text yet gets one through SetError with a null text.
    SetErrorCodeOnly(code);
    if (code == ErrOutOfMemory && !HasErrorText())
        SetError(code, nullptr);
    return code;
}

std::int64_t MibBrowserEventSink::GetProperty(int id, int index, int *length)
{
    try {
        // A bad_alloc while building a text result sets ErrOutOfMemory and the property reads 0.
        return InterfaceGet(Interface(), *this, m_textResult, id, index, length);
    } catch (const std::bad_alloc &) {
        SetError(ErrOutOfMemory, nullptr);
        return 0;
    }
}

int MibBrowserEventSink::SetProperty(int id, int index, std::int64_t value, int length)
{
    // Unlike the read and method paths, this one catches nothing.
    return InterfaceSet(Interface(), *this, id, index, value, length);
}

int MibBrowserEventSink::DoMethod(int id, int argCount, std::int64_t *args, int *lengths)
{
    try {
        // A bad_alloc in any method becomes ErrOutOfMemory through Finish, which supplies a text
        // when none is set.
        return InterfaceDo(Interface(), *this, id, argCount, args, lengths);
    } catch (const std::bad_alloc &) {
        return Finish(ErrOutOfMemory);
    }
}

// ---- events ------------------------------------------------------------------------------

void MibBrowserEventSink::FireError(int code, const char *text)
{
    // The code goes first, then the text.
    EventArguments a;
    a.AddInt(code);
    a.AddText(text);
    m_events.Raise(mib::kError, a);
}

void MibBrowserEventSink::FireImportSymbols(const char *symbols, const char *module)
{
    EventArguments a;
    a.AddText(symbols);
    a.AddText(module);
    m_events.Raise(mib::kImportSymbols, a);
}

void MibBrowserEventSink::FireMibNode(const char *label, const char *oid, int type,
    const char *typeName, int syntax, const char *syntaxText, int access, const char *index,
    const char *parentName, const char *description, const char *modules, const char *files)
{
    // All twelve arguments are added in parameter order: texts and numbers interleaved as the hook
    // receives them.
    EventArguments a;
    a.AddText(label);
    a.AddText(oid);
    a.AddInt(type);
    a.AddText(typeName);
    a.AddInt(syntax);
    a.AddText(syntaxText);
    a.AddInt(access);
    a.AddText(index);
    a.AddText(parentName);
    a.AddText(description);
    a.AddText(modules);
    a.AddText(files);
    m_events.Raise(mib::kMibNode, a);
}

void MibBrowserEventSink::FireTrap(const char *label, int trapNumber, const char *enterprise,
    const char *objects, const char *description, int zero, const char *modules, const char *files)
{
    EventArguments a;
    a.AddText(label);
    a.AddInt(trapNumber);
    a.AddText(enterprise);
    a.AddText(objects);
    a.AddText(description);
    // The zero argument from RaiseTrap is passed through unchanged.
    a.AddInt(zero);
    a.AddText(modules);
    a.AddText(files);
    m_events.Raise(mib::kTrap, a);
}

// Explicitly instantiates the host entry points for this component.
template struct ComponentEntryPoints<MibBrowserEventSink>;

} // namespace snmp
