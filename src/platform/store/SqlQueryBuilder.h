#pragma once

#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"

#include <QHash>
#include <QString>
#include <QVariantList>

namespace platform::store {


// Turns a fetch request into SQL over the store's tables. Key paths through to-one
// relationships become LEFT JOINs (so an empty step reads as nil, as in memory), to-many steps
// become EXISTS sub-queries (ANY). Every value goes into `bindings`, in the order of the ?s.
// Comparisons on transient attributes, unknown keys or values of the wrong kind cannot be
// sent to SQL: such a predicate is split, the SQL part returned and `exact` cleared.
class SqlQueryBuilder
{
public:
    explicit SqlQueryBuilder(const EntityDescription &entity);

    // SELECT of whole rows (the coordinator's row layout) or of count(*).
    bool build(const FetchRequest &request, bool countOnly, bool withLimit);

    QString sql() const { return m_sql; }
    QVariantList bindings() const { return m_bindings; }
    bool isExact() const { return m_exact; }

    // "<alias>.pk, " then the stored attributes in index order, then the to-one
    // relationships in index order: every one, or those in `columns`.
    static QString columnList(const EntityDescription &entity, const QString &alias);
    static QString columnList(
        const EntityDescription &entity, const ColumnSet &columns, const QString &alias);

private:
    struct Scope
    {
        QString joins;
        QHash<QString, QString> aliases; // key path prefix -> alias
    };

    bool compile(const Predicate &p, QString &out, Scope &scope);
    bool comparison(const Predicate::Node &n, const EntityDescription &entity, const QString &alias,
        const QStringList &steps, int i, Scope &scope, QString &out);
    bool operand(const Predicate::Node &n, const QString &column, int type, QString &out);
    bool sortColumn(const SortDescriptor &s, Scope &scope, QString &out);
    QString newAlias() { return QStringLiteral("t%1").arg(++m_aliasCount); }

    const EntityDescription &m_entity;
    QString m_sql;
    QVariantList m_bindings;
    bool m_exact = true;
    int m_aliasCount = 0;
};

} // namespace platform::store
