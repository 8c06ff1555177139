/*
 * Compiles a FetchRequest's predicate and sort descriptors into one SELECT (or count) over the
 * entity's table, aliased t0, and appends each value to m_bindings in the order its ? appears in
 * the text. build splits a top-level And into parts and compiles each through compile. compile
 * recurses through comparison, which walks key path steps, adds LEFT JOINs to a shared Scope or
 * wraps to-many steps in EXISTS sub-queries, and ends in operand, which writes the column test and
 * binds its values. A part that cannot be compiled is dropped, its bindings are rolled back and
 * m_exact is cleared; then no ORDER BY or LIMIT is written.
 */
#include "platform/store/SqlQueryBuilder.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/SqliteConnection.h"

namespace platform::store {

namespace {
// Passed to operand in place of an attribute type: the value must then be an ObjectID, and its row
// number is bound.
constexpr int kRowOperand = -1; // compares object identities (row numbers)
}

SqlQueryBuilder::SqlQueryBuilder(const EntityDescription &entity)
    : m_entity(entity)
{ }

QString SqlQueryBuilder::columnList(const EntityDescription &e, const QString &alias)
{
    return columnList(e, e.allColumns, alias);
}

QString SqlQueryBuilder::columnList(
    const EntityDescription &e, const ColumnSet &columns, const QString &alias)
{
    // pk always comes first; transient attributes and to-many relationships never get a column,
    // even when `columns` names them.
    QStringList cols { alias + QStringLiteral(".pk") };
    for (const AttributeDescription &a : e.attributes)
        if (!a.transient && columns.hasAttribute(a.index))
            cols << alias + QStringLiteral(".c_") + a.name;
    for (const RelationshipDescription &r : e.relationships)
        if (!r.toMany && columns.hasRelationship(r.index))
            cols << alias + QLatin1Char('.') + r.columnName();
    return cols.join(QStringLiteral(", "));
}

bool SqlQueryBuilder::build(const FetchRequest &request, bool countOnly, bool withLimit)
{
    // One scope serves both WHERE and ORDER BY, so a to-one path used in both gets a single join.
    Scope scope;
    QString where;
    const Predicate &p = request.predicate;
    if (!p.isTrue()) {
        std::vector<Predicate> parts;
        // Each conjunct stands alone: for (name contains x) && (transientFlag == 1), the first
        // still filters in SQL while the second is left to memory.
        if (p.kind() == Predicate::Kind::And)
            parts = p.node().children;
        else
            parts.push_back(p);
        QStringList sqlParts;
        for (const Predicate &part : parts) {
            // A part can fail after binding values for children it already compiled, such as an Or
            // whose first child succeeded; cutting back to the mark keeps the bindings aligned
            // with the ?s.
            const qsizetype mark = m_bindings.size();
            QString s;
            if (compile(part, s, scope)) {
                sqlParts << s;
            } else {
                m_bindings.resize(mark);
                m_exact = false;
            }
        }
        // If no part compiled, there is no WHERE and every row of the table is returned.
        if (!sqlParts.isEmpty())
            where = QStringLiteral(" WHERE ") + sqlParts.join(QStringLiteral(" AND "));
    }
    QStringList order;
    // Sorting and limits are only written when the whole predicate is in SQL; otherwise a LIMIT
    // would cut rows before the in-memory filter runs.
    if (m_exact && !countOnly) {
        for (const SortDescriptor &s : request.sortDescriptors) {
            QString col;
            if (!sortColumn(s, scope, col)) {
                m_exact = false;
                break;
            }
            order << col;
        }
        // The pk tiebreak makes equal sort keys keep row order.
        order << QStringLiteral("t0.pk");
    }
    const QString table = m_entity.tableName() + QStringLiteral(" t0");
    if (countOnly) {
        // When m_exact is false, this counts only the rows passing the SQL part.
        m_sql = QStringLiteral("SELECT count(*) FROM ") + table + scope.joins + where;
        return true;
    }
    m_sql = QStringLiteral("SELECT ") + columnList(m_entity, QStringLiteral("t0"))
        + QStringLiteral(" FROM ") + table + scope.joins + where;
    if (m_exact) {
        m_sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
        if (withLimit && (request.fetchLimit > 0 || request.fetchOffset > 0)) {
            m_sql += QStringLiteral(" LIMIT ? OFFSET ?");
            // A limit of -1 means no limit in SQLite, so fetchLimit 0 with fetchOffset 10 gives
            // LIMIT -1 OFFSET 10; these two bindings go last because their ?s end the text.
            m_bindings << qlonglong(request.fetchLimit > 0 ? request.fetchLimit : -1)
                       << qlonglong(request.fetchOffset);
        }
    }
    return true;
}

bool SqlQueryBuilder::compile(const Predicate &p, QString &out, Scope &scope)
{
    const Predicate::Node &n = p.node();
    switch (n.kind) {
    case Predicate::Kind::True:
        out = QStringLiteral("1");
        return true;
    case Predicate::Kind::False:
        out = QStringLiteral("0");
        return true;
    case Predicate::Kind::Not: {
        QString inner;
        // A Not node reads only its first child.
        if (!compile(n.children.front(), inner, scope))
            return false;
        // SQL comparisons with NULL are unknown, and NOT unknown is unknown; in memory a failed
        // comparison is plain false, so NOT makes it true. coalesce keeps the two in step.
        out = QStringLiteral("NOT coalesce((") + inner + QStringLiteral("), 0)");
        // For example, `x = ?` with x NULL gives NULL, and coalesce turns that into 0, so NOT
        // yields 1, as in memory.
        return true;
    }
    case Predicate::Kind::And:
    case Predicate::Kind::Or: {
        QStringList parts;
        for (const Predicate &c : n.children) {
            QString s;
            if (!compile(c, s, scope))
                return false;
            parts << QLatin1Char('(') + s + QLatin1Char(')');
        }
        // An empty And matches everything and an empty Or matches nothing.
        if (parts.isEmpty()) {
            out = n.kind == Predicate::Kind::And ? QStringLiteral("1") : QStringLiteral("0");
            return true;
        }
        out = parts.join(
            n.kind == Predicate::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        return true;
    }
    case Predicate::Kind::Comparison: {
        // An empty key path is the object itself, compared by row number with t0.pk.
        if (n.keyPath.isEmpty())
            return operand(n, QStringLiteral("t0.pk"), kRowOperand, out);
        return comparison(
            n, m_entity, QStringLiteral("t0"), n.keyPath.split(QLatin1Char('.')), 0, scope, out);
    }
    }
    return false;
}

bool SqlQueryBuilder::comparison(const Predicate::Node &n, const EntityDescription &entity,
    const QString &alias, const QStringList &steps, int i, Scope &scope, QString &out)
{
    const QString &step = steps.at(i);
    const bool last = i == steps.size() - 1;
    if (const AttributeDescription *a = entity.attribute(step)) {
        // An attribute must be the last step; a path that continues past it, or a transient one,
        // is left to memory.
        if (!last || a->transient)
            return false;
        return operand(n, alias + QStringLiteral(".c_") + a->name, int(a->type), out);
    }
    const RelationshipDescription *r = entity.relationship(step);
    if (!r)
        return false;
    if (!r->toMany) {
        // A to-one relationship as the last step compares its foreign-key column with the object's
        // row.
        if (last)
            return operand(n, alias + QLatin1Char('.') + r->columnName(), kRowOperand, out);
        // Aliases are keyed by parent alias and step, so parentNetHost.parentScan joins the host
        // table once as t1 (ON t1.pk = t0's foreign key), and another test on parentNetHost reuses
        // t1.
        const QString key = alias + QLatin1Char('.') + step;
        QString next = scope.aliases.value(key);
        if (next.isEmpty()) {
            next = newAlias();
            scope.aliases.insert(key, next);
            scope.joins += QStringLiteral(" LEFT JOIN ") + r->destination->tableName()
                + QLatin1Char(' ') + next + QStringLiteral(" ON ") + next + QStringLiteral(".pk = ")
                + alias + QLatin1Char('.') + r->columnName();
        }
        return comparison(n, *r->destination, next, steps, i + 1, scope, out);
    }
    // A to-many step: true when any member satisfies the rest of the path.
    Scope sub;
    const QString member = newAlias();
    QString inner;
    QString from;
    QString link;
    if (r->isManyToMany()) {
        const QString pair = newAlias();
        // In the join table, column a or b points at this side depending on joinOwner, and the
        // other column points at the member.
        const QString self = r->joinOwner ? QStringLiteral("a") : QStringLiteral("b");
        const QString other = r->joinOwner ? QStringLiteral("b") : QStringLiteral("a");
        from = r->joinTable + QLatin1Char(' ') + pair + QStringLiteral(" JOIN ")
            + r->destination->tableName() + QLatin1Char(' ') + member + QStringLiteral(" ON ")
            + member + QStringLiteral(".pk = ") + pair + QLatin1Char('.') + other;
        link = pair + QLatin1Char('.') + self + QStringLiteral(" = ") + alias
            + QStringLiteral(".pk");
    } else {
        from = r->destination->tableName() + QLatin1Char(' ') + member;
        // One-to-many: each member row points back through the inverse to-one column.
        link = member + QLatin1Char('.') + r->inverse->columnName() + QStringLiteral(" = ") + alias
            + QStringLiteral(".pk");
    }
    // A to-many relationship as the last step matches when any member is the given object.
    const bool ok = last ? operand(n, member + QStringLiteral(".pk"), kRowOperand, inner)
                         : comparison(n, *r->destination, member, steps, i + 1, sub, inner);
    if (!ok)
        return false;
    out = QStringLiteral("EXISTS (SELECT 1 FROM ") + from + sub.joins + QStringLiteral(" WHERE ")
        + link + QStringLiteral(" AND (") + inner + QStringLiteral("))");
    return true;
}

bool SqlQueryBuilder::operand(
    const Predicate::Node &n, const QString &column, int type, QString &out)
{
    using Op = Predicate::Operator;
    // Converts the compared value for this column: nil becomes invalid, a row operand needs an
    // ObjectID and binds its row, and an attribute rejects an ObjectID; any other value goes
    // through toStorage.
    auto storage = [type](const QVariant &v, QVariant &stored) {
        if (!v.isValid() || v.isNull()) {
            stored = QVariant();
            return true;
        }
        if (type == kRowOperand) {
            if (v.metaType() != QMetaType::fromType<ObjectID>())
                return false;
            stored = qlonglong(v.value<ObjectID>().row());
            return true;
        }
        if (v.metaType() == QMetaType::fromType<ObjectID>())
            return false;
        stored = SqliteConnection::toStorage(v, AttributeType(type));
        return true;
    };
    const bool text = type == int(AttributeType::String);
    if (n.op == Op::In) {
        const QVariantList values = n.value.toList();
        // IN with an empty list matches no row.
        if (values.isEmpty()) {
            out = QStringLiteral("0");
            return true;
        }
        QStringList marks;
        for (const QVariant &v : values) {
            QVariant stored;
            // A single nil or wrong-kind element sends the whole comparison to memory.
            if (!storage(v, stored) || !stored.isValid())
                return false;
            m_bindings << stored;
            marks << QStringLiteral("?");
        }
        out = column + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        return true;
    }
    QVariant stored;
    if (!storage(n.value, stored))
        return false;
    // Nil compares only by equality; an ordering or text test against nil matches nothing.
    if (!stored.isValid()) {
        if (n.op == Op::Equal)
            out = column + QStringLiteral(" IS NULL");
        else if (n.op == Op::NotEqual)
            out = column + QStringLiteral(" IS NOT NULL");
        else
            out = QStringLiteral("0");
        return true;
    }
    // Text tests run through tarvik_text so SQL follows QString's rules (code 0 equal, 1 contains,
    // 2 begins with); on a non-String column they fail and are left to memory.
    auto textTest = [&](int code) {
        if (!text)
            return false;
        out = QStringLiteral("tarvik_text(%1, %2, %3, ?)")
                  .arg(code)
                  .arg(n.caseInsensitive ? 1 : 0)
                  .arg(column);
        m_bindings << stored;
        return true;
    };
    switch (n.op) {
    case Op::Equal:
        if (n.caseInsensitive)
            return textTest(0);
        out = column + QStringLiteral(" = ?");
        break;
    case Op::NotEqual:
        if (n.caseInsensitive) {
            if (!textTest(0))
                return false;
            // tarvik_text returns 0 for a NULL column, so NOT makes it 1, just as IS NOT does for
            // a NULL column.
            out = QStringLiteral("NOT ") + out;
            return true;
        }
        // IS NOT, unlike !=, counts a NULL column as unequal to a value: a NULL date != 5 is true,
        // as in memory.
        out = column + QStringLiteral(" IS NOT ?");
        break;
    case Op::Less:
        out = column + QStringLiteral(" < ?");
        break;
    case Op::LessOrEqual:
        out = column + QStringLiteral(" <= ?");
        break;
    case Op::Greater:
        out = column + QStringLiteral(" > ?");
        break;
    case Op::GreaterOrEqual:
        out = column + QStringLiteral(" >= ?");
        break;
    case Op::Contains:
        return textTest(1);
    case Op::BeginsWith:
        return textTest(2);
    case Op::In:
        return false;
    }
    // Only the plain operators reach this point; the text branches bind their value themselves and
    // return.
    m_bindings << stored;
    return true;
}

bool SqlQueryBuilder::sortColumn(const SortDescriptor &s, Scope &scope, QString &out)
{
    // Only chains of to-one steps ending in a stored attribute can be sorted in SQL; any other
    // path clears m_exact in build.
    const QStringList steps = s.keyPath.split(QLatin1Char('.'));
    const EntityDescription *e = &m_entity;
    QString alias = QStringLiteral("t0");
    for (int i = 0; i < steps.size(); ++i) {
        const bool last = i == steps.size() - 1;
        if (const AttributeDescription *a = e->attribute(steps[i])) {
            if (!last || a->transient)
                return false;
            out = alias + QStringLiteral(".c_") + a->name;
            // The collation applies only to String attributes; for other types the
            // case-insensitive flag has no effect here.
            if (s.caseInsensitive && a->type == AttributeType::String)
                out += QStringLiteral(" COLLATE TARVIK_NOCASE");
            out += s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            return true;
        }
        const RelationshipDescription *r = e->relationship(steps[i]);
        if (!r || r->toMany || last)
            return false;
        const QString key = alias + QLatin1Char('.') + steps[i];
        QString next = scope.aliases.value(key);
        if (next.isEmpty()) {
            next = newAlias();
            scope.aliases.insert(key, next);
            scope.joins += QStringLiteral(" LEFT JOIN ") + r->destination->tableName()
                + QLatin1Char(' ') + next + QStringLiteral(" ON ") + next + QStringLiteral(".pk = ")
                + alias + QLatin1Char('.') + r->columnName();
        }
        alias = next;
        e = r->destination;
    }
    return false;
}

} // namespace platform::store
