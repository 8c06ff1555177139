#pragma once

#include "snmp/ComponentEntryPoints.h"
#include "snmp/ComponentEvents.h"
#include "snmp/InlineBuffer.h"

#include <cstdint>
#include <span>
#include <string>

// The numbered interface shared by every component of the engine, written once: each component
// describes its properties and methods as a table and these routines apply the family's rules.
//
// - Ids above 20000 and above 10000 name the same property as the id less 20000 or 10000 on a
//   get; methods accept the id less 10000. Sets take the id as it is.
// - A get clears the error code first; an unknown id reads 0. An indexed property checks the
//   index through the table's checker: a bad index reads an empty text with code 432 and its
//   text, or 0 with no code where the entry says so. A bad index on a set returns 432.
// - A set of an unknown or read-only id returns -1 and leaves the error as it is. Its result
//   becomes the last error code, like a method's.
// - A method the table does not know returns 0 and clears the error code. Text results go back
//   in the argument array at the entry's result slot, pointing at text the component owns.
namespace snmp {

enum class PropertyKind
{
    Integer,
    Flag,
    Text,
    Bytes,
};

// How an indexed get answers an index outside the component's range.
enum class BadIndexGet
{
    EmptyTextWithError, // "" and the checker's code and text
    ZeroWithoutError, // 0 and the code left cleared
};

// What a getter hands back: an integer, or text/bytes that stay valid until the property
// changes. Text built for the call goes into the component's result buffer through Keep().
class PropertyRead
{
public:
    PropertyRead(InlineBuffer &keep, int *length)
        : m_keep(keep)
        , m_length(length)
    { }

    std::int64_t Integer(std::int64_t value) { return value; }
    std::int64_t Text(const char *text) { return TextArgument(text ? text : ""); }
    std::int64_t Bytes(const void *bytes, std::size_t length)
    {
        if (m_length)
            *m_length = int(length);
        return TextArgument(bytes ? static_cast<const char *>(bytes) : "");
    }
    std::int64_t Keep(const std::string &text)
    {
        m_keep.Assign(text.c_str());
        return TextArgument(m_keep.Text());
    }

private:
    InlineBuffer &m_keep;
    int *m_length;
};

// The arguments of one method call. The first argument's text is copied before the method runs
// (a caller's buffer may be one the method changes), but only for methods that take a text.
class MethodCall
{
public:
    MethodCall(int argCount, std::int64_t *args, int *lengths, bool textInput)
        : m_argCount(argCount)
        , m_args(args)
        , m_lengths(lengths)
    {
        if (textInput)
            m_input = ArgumentText(Argument(0));
    }

    std::int64_t Argument(int i) const
    {
        return m_args && i >= 0 && i < m_argCount ? m_args[i] : 0;
    }
    const char *InputText() const { return m_input.c_str(); }
    // The byte count the caller gave for argument i (byte arguments such as engine ids).
    int Length(int i) const
    {
        return m_lengths && i >= 0 && i < m_argCount && m_lengths[i] > 0 ? m_lengths[i] : 0;
    }
    int ArgumentCount() const { return m_argCount; }

    // The method's text result; the text stays owned by the component.
    void SetResult(const char *text, std::size_t length)
    {
        m_result = text;
        m_resultLength = length;
    }
    void SetResult(const InlineBuffer &text) { SetResult(text.Text(), text.Length()); }

    void StoreResult(int slot) const
    {
        if (!m_args || slot < 0 || slot >= m_argCount)
            return;
        m_args[slot] = TextArgument(m_result ? m_result : "");
        if (m_lengths)
            m_lengths[slot] = int(m_resultLength);
    }

private:
    int m_argCount;
    std::int64_t *m_args;
    int *m_lengths;
    std::string m_input;
    const char *m_result = nullptr;
    std::size_t m_resultLength = 0;
};

template<class C> struct PropertyEntry
{
    using Getter = std::int64_t (*)(C &, int index, PropertyRead &);
    // value: an integer, or a text/byte pointer with `length` bytes (never negative).
    using Setter = int (*)(C &, int index, std::int64_t value, long length);

    int id;
    PropertyKind kind;
    bool indexed;
    Getter get; // none: the id reads as unknown
    Setter set; // none: read-only
    BadIndexGet badIndex = BadIndexGet::EmptyTextWithError;
    // A set that is accepted and leaves the error state alone (ids kept for old callers).
    bool passiveSet = false;
};

template<class C> struct MethodEntry
{
    using Handler = int (*)(C &, MethodCall &);

    int id;
    Handler run;
    bool textInput = false; // argument 0 is a text
    int resultSlot = -1; // where the result text goes, -1 for none
    // The result is returned as it is and does not become the last error (socket hooks).
    bool leavesError = false;
};

template<class C> struct InterfaceTable
{
    std::span<const PropertyEntry<C>> properties;
    std::span<const MethodEntry<C>> methods;
    // Validates the index of an indexed property (0 when valid); a bad one is reported as 432.
    int (*checkIndex)(C &, int index);
    // After a set or a method: records the code as the last error, with a text for a code
    // that left none (each component has its own wording).
    int (*finish)(C &, int code);
    // Every call starts by clearing the previous error, code and text together, so that the
    // two always tell the same call; otherwise a get or a method clears only the code and a
    // failure's text stays until another failure replaces it.
    bool callClearsError;
};

// Sets the last error code to 0, with the text as the table's rule asks.
template<class C> void ClearErrorOf(const InterfaceTable<C> &table, C &component)
{
    if (table.callClearsError)
        component.ClearError();
    else
        component.SetErrorCodeOnly(0);
}

constexpr int kErrInvalidObjectIndex = 432;
constexpr const char *kInvalidObjectIndexText = "Invalid object index: must be in [0..ObjCount-1].";

template<class C> const PropertyEntry<C> *FindProperty(const InterfaceTable<C> &table, int id)
{
    for (const PropertyEntry<C> &entry : table.properties)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

template<class C>
std::int64_t InterfaceGet(const InterfaceTable<C> &table, C &component, InlineBuffer &keep, int id,
    int index, int *length)
{
    ClearErrorOf(table, component);
    if (length)
        *length = 0;
    if (id > 20000)
        id -= 20000;
    else if (id > 10000)
        id -= 10000;
    const PropertyEntry<C> *entry = FindProperty(table, id);
    if (!entry || !entry->get)
        return 0;
    if (entry->indexed && table.checkIndex) {
        const int rc = table.checkIndex(component, index);
        if (rc != 0) {
            if (entry->badIndex == BadIndexGet::ZeroWithoutError) {
                ClearErrorOf(table, component);
                return 0;
            }
            component.SetError(kErrInvalidObjectIndex, kInvalidObjectIndexText);
            return entry->kind == PropertyKind::Integer || entry->kind == PropertyKind::Flag
                ? 0
                : TextArgument("");
        }
    }
    PropertyRead read(keep, length);
    return entry->get(component, index, read);
}

template<class C>
int InterfaceSet(
    const InterfaceTable<C> &table, C &component, int id, int index, std::int64_t value, int length)
{
    const PropertyEntry<C> *entry = FindProperty(table, id);
    if (!entry || !entry->set)
        return -1;
    if (entry->passiveSet)
        return entry->set(component, index, value, length < 0 ? 0 : length);
    if (table.callClearsError)
        component.ClearError();
    if (entry->indexed && table.checkIndex) {
        if (table.checkIndex(component, index) != 0)
            return component.SetError(kErrInvalidObjectIndex, kInvalidObjectIndexText);
    }
    return table.finish(component, entry->set(component, index, value, length < 0 ? 0 : length));
}

template<class C>
int InterfaceDo(const InterfaceTable<C> &table, C &component, int id, int argCount,
    std::int64_t *args, int *lengths)
{
    if (id > 10000)
        id -= 10000;
    const MethodEntry<C> *entry = nullptr;
    for (const MethodEntry<C> &candidate : table.methods)
        if (candidate.id == id)
            entry = &candidate;
    if (!entry) {
        ClearErrorOf(table, component);
        return 0;
    }
    MethodCall call(argCount, args, lengths, entry->textInput);
    const int rc = entry->run(component, call);
    if (entry->resultSlot >= 0)
        call.StoreResult(entry->resultSlot);
    if (entry->leavesError)
        return rc;
    return table.finish(component, rc);
}

template<class S>
S *ComponentEntryPoints<S>::Create(ComponentEventCallback callback, void *userData)
{
    try {
        return new S(callback, userData);
    } catch (...) {
        return nullptr;
    }
}

template<class S> int ComponentEntryPoints<S>::Destroy(S *component)
{
    delete component;
    return 0;
}

template<class S>
std::int64_t ComponentEntryPoints<S>::Get(S *component, int id, int index, int *length)
{
    return component ? component->GetProperty(id, index, length) : 0;
}

template<class S>
int ComponentEntryPoints<S>::Set(S *component, int id, int index, std::int64_t value, int length)
{
    return component ? component->SetProperty(id, index, value, length) : -1;
}

template<class S>
int ComponentEntryPoints<S>::Do(
    S *component, int id, int argCount, std::int64_t *args, int *lengths)
{
    return component ? component->DoMethod(id, argCount, args, lengths) : -1;
}

template<class S> const char *ComponentEntryPoints<S>::GetLastError(S *component)
{
    return component ? component->LastError() : "";
}

template<class S> int ComponentEntryPoints<S>::GetLastErrorCode(S *component)
{
    return component ? component->LastErrorCode() : 0;
}

} // namespace snmp
