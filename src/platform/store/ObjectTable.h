#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QList>

#include "platform/store/EntityDescription.h"
#include "platform/store/ObjectID.h"

namespace platform::store {

class ManagedObject;

// The objects a context has registered, by entity and row. Every object is looked up here
// several times while it loads, and a context of a large scan holds tens of thousands: a hash
// of that size costs a cache miss or two per look-up and moves every entry each time it
// grows. The rows of a table are dense numbers handed out in order, so each entity keeps
// pages of slots reached by the row's high bits: a look-up is two array reads, and a page is
// made only where a row was registered. Rows far beyond any a table reaches in use (an ID made
// up from a URI) go to a hash instead, so they cannot make a huge page directory.
class ObjectTable
{
public:
    ManagedObject *value(const ObjectID &id) const
    {
        if (!isDense(id))
            return m_sparse.value(id);
        const size_t e = size_t(id.entity()->index);
        if (e >= m_entities.size())
            return nullptr;
        const std::vector<Page> &pages = m_entities[e];
        const size_t p = size_t(id.row()) >> kPageBits;
        if (p >= pages.size() || !pages[p])
            return nullptr;
        return pages[p][size_t(id.row()) & kPageMask];
    }
    bool contains(const ObjectID &id) const { return value(id) != nullptr; }

    // `o` takes the slot of `id` (replacing what it held).
    void insert(const ObjectID &id, ManagedObject *o)
    {
        if (!isDense(id)) {
            const qsizetype before = m_sparse.size();
            m_sparse.insert(id, o);
            m_count += m_sparse.size() - before;
        } else {
            const size_t e = size_t(id.entity()->index);
            if (e >= m_entities.size())
                m_entities.resize(e + 1);
            std::vector<Page> &pages = m_entities[e];
            const size_t p = size_t(id.row()) >> kPageBits;
            if (p >= pages.size())
                pages.resize(p + 1);
            if (!pages[p])
                pages[p] = std::make_unique<ManagedObject *[]>(kPageSize); // zeroed
            ManagedObject *&slot = pages[p][size_t(id.row()) & kPageMask];
            m_count += slot ? 0 : 1;
            slot = o;
        }
    }
    void remove(const ObjectID &id)
    {
        if (!isDense(id)) {
            m_count -= m_sparse.remove(id) ? 1 : 0;
            return;
        }
        const size_t e = size_t(id.entity()->index);
        if (e >= m_entities.size())
            return;
        std::vector<Page> &pages = m_entities[e];
        const size_t p = size_t(id.row()) >> kPageBits;
        if (p >= pages.size() || !pages[p])
            return;
        ManagedObject *&slot = pages[p][size_t(id.row()) & kPageMask];
        if (slot) {
            slot = nullptr;
            --m_count;
        }
    }
    void clear()
    {
        m_entities.clear();
        m_sparse.clear();
        m_count = 0;
    }
    qsizetype size() const { return m_count; }

    // Every registered object, by entity and row (the sparse ones last).
    QList<ManagedObject *> values() const
    {
        QList<ManagedObject *> out;
        out.reserve(m_count);
        for (const std::vector<Page> &pages : m_entities)
            for (const Page &page : pages)
                if (page)
                    for (size_t i = 0; i < kPageSize; ++i)
                        if (page[i])
                            out << page[i];
        for (ManagedObject *o : m_sparse)
            out << o;
        return out;
    }

private:
    static constexpr int kPageBits = 9;
    static constexpr size_t kPageSize = size_t(1) << kPageBits;
    static constexpr size_t kPageMask = kPageSize - 1;
    // 2^16 pages of 512 rows: 33 million rows per table, a directory of at most 512 KiB.
    static constexpr qint64 kDenseRows = qint64(1) << (16 + kPageBits);
    using Page = std::unique_ptr<ManagedObject *[]>;

    static bool isDense(const ObjectID &id) { return id.row() >= 0 && id.row() < kDenseRows; }

    std::vector<std::vector<Page>> m_entities; // by entity index, then page
    QHash<ObjectID, ManagedObject *> m_sparse;
    qsizetype m_count = 0;
};

} // namespace platform::store
