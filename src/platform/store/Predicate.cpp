/*
 * Evaluates and prints predicates held as shared trees of nodes. Factory functions and Key helpers
 * build the nodes with their values normalized, and &&, || and ! combine them into larger trees.
 * evaluate() walks the tree against one ManagedObject. For each comparison, collect() follows the
 * dot-separated key path and test() applies the operator to each value reached; once a to-many
 * step is crossed, any one matching value is enough. compareValues() supplies the ordering used
 * here and by compareStoreValues(), and each caller handles nil separately.
 */
#include "platform/store/Predicate.h"

#include "platform/store/ManagedObject.h"

#include <optional>

#include <QDateTime>

namespace platform::store {

namespace {

bool isNil(const QVariant &v)
{
    // Both an invalid variant and a null one count as nil.
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as a number, so true compares equal to 1.
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

template<class T> int threeWay(const T &a, const T &b)
{
    // Only operator< is needed, so the helper works for any type that orders that way.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Orders two non-nil values the way the store's columns do; nothing when they do not compare.
std::optional<int> compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // IDs support only equality: equal IDs give 0, any two different IDs give 1, and an ID against
    // a non-ID gives no result.
    const QMetaType idType = QMetaType::fromType<ObjectID>();
    if (a.metaType() == idType || b.metaType() == idType) {
        if (a.metaType() != b.metaType())
            return std::nullopt;
        return a.value<ObjectID>() == b.value<ObjectID>() ? 0 : 1;
    }
    // A number on the left can meet a string on the right, which is then parsed as a double: 3
    // against "3.5" gives -1, and 3 against "abc" gives no result. A string on the left falls
    // through to the text comparison below.
    if (isNumber(a) && (isNumber(b) || b.typeId() == QMetaType::QString)) {
        bool ok = true;
        // When both sides are integral they are compared as 64-bit integers, which keeps precision
        // beyond a double's 53 bits.
        if (isIntegral(a) && isIntegral(b))
            return threeWay(a.toLongLong(), b.toLongLong());
        const double db = b.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return threeWay(a.toDouble(), db);
    }
    // If either side is a date-time, both sides are compared by milliseconds since the epoch.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return threeWay(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return threeWay(a.toByteArray(), b.toByteArray());
    // Once either side is a string, the other side is compared by its text form.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        const int c = a.toString().compare(
            b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Any other pair of types is left to QVariant::compare, and an unordered result means the
    // values do not compare.
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    if (o == QPartialOrdering::Equivalent)
        return 0;
    return std::nullopt;
}

bool test(const QVariant &lhs, const Predicate::Node &n)
{
    using Op = Predicate::Operator;
    const QVariant &rhs = n.value;
    switch (n.op) {
    case Op::Equal:
    case Op::NotEqual: {
        bool equal;
        // Nil equals only nil, so NotEqual is true when exactly one side is nil. Values that do
        // not compare count as unequal.
        if (isNil(lhs) || isNil(rhs))
            equal = isNil(lhs) && isNil(rhs);
        else
            equal = compareValues(lhs, rhs, n.caseInsensitive) == 0;
        return n.op == Op::Equal ? equal : !equal;
    }
    case Op::In: {
        // A nil left side never matches. Nil members of the list are skipped, and members are
        // always compared case-sensitively.
        if (isNil(lhs))
            return false;
        for (const QVariant &v : rhs.toList())
            if (!isNil(v) && compareValues(lhs, Predicate::normalizedValue(v), false) == 0)
                return true;
        return false;
    }
    case Op::Contains:
    case Op::BeginsWith: {
        // Only a string left side can match, so a number such as 12 never contains "1".
        if (isNil(lhs) || isNil(rhs) || lhs.typeId() != QMetaType::QString)
            return false;
        const Qt::CaseSensitivity cs = n.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return n.op == Op::Contains ? lhs.toString().contains(rhs.toString(), cs)
                                    : lhs.toString().startsWith(rhs.toString(), cs);
    }
    default:
        break;
    }
    // Ordering operators are false for nil or incomparable values. This means NOT (x < y) is not
    // the same test as x >= y.
    if (isNil(lhs) || isNil(rhs))
        return false;
    const std::optional<int> c = compareValues(lhs, rhs, n.caseInsensitive);
    if (!c)
        return false;
    switch (n.op) {
    case Op::Less:
        return *c < 0;
    case Op::LessOrEqual:
        return *c <= 0;
    case Op::Greater:
        return *c > 0;
    case Op::GreaterOrEqual:
        return *c >= 0;
    default:
        return false;
    }
}

// The values a key path reaches from an object: one value, or one per member when a step
// is to-many (objects as their IDs). `many` tells which.
void collect(const ManagedObject *o, const QStringList &steps, int i, QVariantList &out, bool &many)
{
    const EntityDescription *e = o->entity();
    const QString &step = steps.at(i);
    const bool last = i == steps.size() - 1;
    // An attribute that is not the last step yields nil, because a path cannot go on through a
    // plain value. A name that is neither an attribute nor a relationship also yields nil.
    if (e->attribute(step)) {
        out << (last ? o->value(step) : QVariant());
        return;
    }
    const RelationshipDescription *r = e->relationship(step);
    if (!r) {
        out << QVariant();
        return;
    }
    if (!r->toMany) {
        const ManagedObject *d = o->toOne(step);
        if (last)
            out << (d ? QVariant::fromValue(d->objectID()) : QVariant());
        else if (d)
            collect(d, steps, i + 1, out, many);
        else
            out << QVariant();
        return;
    }
    // many is set even when the to-many relationship is empty; no values are then collected and
    // evaluate() returns false.
    many = true;
    for (const ManagedObject *m : o->toMany(step)) {
        if (last)
            out << QVariant::fromValue(m->objectID());
        else
            collect(m, steps, i + 1, out, many);
    }
}

QString valueText(const QVariant &v)
{
    // Nil prints as nil, IDs as <Entity row>, strings in quotes and lists in braces.
    if (isNil(v))
        return QStringLiteral("nil");
    if (v.metaType() == QMetaType::fromType<ObjectID>()) {
        const ObjectID id = v.value<ObjectID>();
        return QStringLiteral("<%1 %2>")
            .arg(id.entity() ? id.entity()->name : QString())
            .arg(id.row());
    }
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &x : v.toList())
            parts << valueText(x);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return v.toString();
}

} // namespace

int compareStoreValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Nil sorts before every value. IDs of the same type are ordered by row alone, and values that
    // do not compare count as equal. For example, nil against 5 gives -1.
    if (isNil(a) || isNil(b))
        return isNil(a) == isNil(b) ? 0 : (isNil(a) ? -1 : 1);
    if (a.metaType() == QMetaType::fromType<ObjectID>() && b.metaType() == a.metaType())
        return threeWay(a.value<ObjectID>().row(), b.value<ObjectID>().row());
    return compareValues(a, b, caseInsensitive).value_or(0);
}

Predicate::Predicate()
    : Predicate(truePredicate())
{ }

Predicate Predicate::truePredicate()
{
    // Every true predicate shares this one static node, and the default constructor returns it as
    // well.
    static const auto node = std::make_shared<const Node>();
    return Predicate(node);
}

Predicate Predicate::falsePredicate()
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::False;
    return Predicate(std::move(node));
}

QVariant Predicate::normalizedValue(const QVariant &value)
{
    // A pointer to a ManagedObject becomes that object's ID. Any other QObject pointer becomes
    // nil.
    if (value.canConvert<QObject *>()
        && value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const auto *o = qobject_cast<const ManagedObject *>(value.value<QObject *>());
        return o ? QVariant::fromValue(o->objectID()) : QVariant();
    }
    // A string list becomes a plain variant list, so In can iterate over its members.
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list << s;
        return list;
    }
    return value;
}

Predicate Predicate::comparison(
    const QString &keyPath, Operator op, const QVariant &value, bool caseInsensitive)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Comparison;
    node->keyPath = keyPath;
    node->op = op;
    node->caseInsensitive = caseInsensitive;
    if (op == Operator::In) {
        QVariantList list;
        // The value is first normalized as a whole (turning a string list into a list), and then
        // each member is normalized as well.
        for (const QVariant &v : normalizedValue(value).toList())
            list << normalizedValue(v);
        node->value = list;
    } else {
        node->value = normalizedValue(value);
    }
    return Predicate(std::move(node));
}

Predicate Predicate::andPredicate(std::vector<Predicate> children)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::And;
    node->children = std::move(children);
    return Predicate(std::move(node));
}

Predicate Predicate::orPredicate(std::vector<Predicate> children)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Or;
    node->children = std::move(children);
    return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(const Predicate &child)
{
    auto node = std::make_shared<Node>();
    node->kind = Kind::Not;
    node->children = { child };
    return Predicate(std::move(node));
}

Predicate operator&&(const Predicate &a, const Predicate &b)
{
    std::vector<Predicate> parts;
    // And operands are flattened into one list and true operands are dropped. For example, (a &&
    // b) && c becomes one AND of a, b and c, and true && x returns x itself. False operands stay
    // in the list.
    for (const Predicate *p : { &a, &b }) {
        if (p->kind() == Predicate::Kind::And)
            parts.insert(parts.end(), p->node().children.begin(), p->node().children.end());
        else if (!p->isTrue())
            parts.push_back(*p);
    }
    if (parts.empty())
        return Predicate();
    if (parts.size() == 1)
        return parts.front();
    return Predicate::andPredicate(std::move(parts));
}

Predicate operator||(const Predicate &a, const Predicate &b)
{
    // A true operand on either side makes the whole Or true. Otherwise Or operands are flattened
    // like those of &&.
    if (a.isTrue() || b.isTrue())
        return Predicate();
    std::vector<Predicate> parts;
    for (const Predicate *p : { &a, &b }) {
        if (p->kind() == Predicate::Kind::Or)
            parts.insert(parts.end(), p->node().children.begin(), p->node().children.end());
        else
            parts.push_back(*p);
    }
    return Predicate::orPredicate(std::move(parts));
}

Predicate operator!(const Predicate &a)
{
    return Predicate::notPredicate(a);
}

bool Predicate::evaluate(const ManagedObject *object) const
{
    const Node &n = *m_node;
    switch (n.kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::Not:
        return !n.children.front().evaluate(object);
    case Kind::And:
        for (const Predicate &c : n.children)
            if (!c.evaluate(object))
                return false;
        return true;
    case Kind::Or:
        for (const Predicate &c : n.children)
            if (c.evaluate(object))
                return true;
        return false;
    case Kind::Comparison:
        break;
    }
    // A comparison against a null object is false.
    if (!object)
        return false;
    // An empty key path compares the object's own ID, which description() prints as SELF.
    if (n.keyPath.isEmpty())
        return test(QVariant::fromValue(object->objectID()), n);
    QVariantList values;
    bool many = false;
    collect(object, n.keyPath.split(QLatin1Char('.')), 0, values, many);
    // Without a to-many step, collect() appends exactly one value, so the first value is the
    // result.
    if (!many)
        return test(values.value(0), n);
    for (const QVariant &v : std::as_const(values))
        if (test(v, n))
            return true;
    return false;
}

QString Predicate::description() const
{
    const Node &n = *m_node;
    switch (n.kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::Not:
        return QStringLiteral("NOT ") + n.children.front().description();
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const Predicate &c : n.children)
            parts << c.description();
        return QLatin1Char('(')
            + parts.join(n.kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
            + QLatin1Char(')');
    }
    case Kind::Comparison:
        break;
    }
    // The table is indexed by int(n.op), so its entries must follow the order of Operator.
    static const char *const ops[]
        = { "==", "!=", "<", "<=", ">", ">=", "IN", "CONTAINS", "BEGINSWITH" };
    QString op = QString::fromLatin1(ops[int(n.op)]);
    if (n.caseInsensitive)
        op += QStringLiteral("[c]");
    const QString key = n.keyPath.isEmpty() ? QStringLiteral("SELF") : n.keyPath;
    return QStringLiteral("(%1 %2 %3)").arg(key, op, valueText(n.value));
}

Predicate Key::operator==(const ManagedObject *o) const
{
    // A null object pointer becomes a nil test.
    return o ? *this == o->objectID() : isNil();
}

Predicate Key::operator!=(const ManagedObject *o) const
{
    return o ? Predicate::comparison(
               m_path, Predicate::Operator::NotEqual, QVariant::fromValue(o->objectID()))
             : isNotNil();
}

Predicate Key::operator==(const ObjectID &id) const
{
    // A null ID becomes a nil test.
    return id.isNull() ? isNil() : cmp(Predicate::Operator::Equal, QVariant::fromValue(id));
}

Predicate Key::operator!=(const ObjectID &id) const
{
    return id.isNull() ? isNotNil() : cmp(Predicate::Operator::NotEqual, QVariant::fromValue(id));
}

Predicate Key::in(const QVariantList &values) const
{
    return Predicate::comparison(m_path, Predicate::Operator::In, values);
}

Predicate Key::contains(const QString &text, Qt::CaseSensitivity cs) const
{
    return Predicate::comparison(
        m_path, Predicate::Operator::Contains, text, cs == Qt::CaseInsensitive);
}

Predicate Key::beginsWith(const QString &text, Qt::CaseSensitivity cs) const
{
    return Predicate::comparison(
        m_path, Predicate::Operator::BeginsWith, text, cs == Qt::CaseInsensitive);
}

Predicate Key::equalsIgnoringCase(const QString &text) const
{
    // This passes true for caseInsensitive, so compareValues() compares the texts with
    // Qt::CaseInsensitive.
    return Predicate::comparison(m_path, Predicate::Operator::Equal, text, true);
}

} // namespace platform::store
