#pragma once

#include "platform/store/ObjectID.h"

#include <memory>
#include <vector>

#include <QString>
#include <QVariant>

namespace platform::store {

class ManagedObject;

// A typed filter over objects, built in C++ (no format strings, so no outside text can change
// its meaning):
//
//     Key("addressString") == mac
//     Key("parentNetHost.parentScan") == scan               // through to-one relationships
//     (Key("favoritesType") == 0) && (Key("favoritesSubtype") == 2)
//     Key("ports.number").any() == 22                        // ANY over a to-many
//     Key("name").contains(text, Qt::CaseInsensitive)
//     Key("number").in({22, 80}) || Key("date").isNil()
//     Key::self() == object                                  // the object itself
//
// Comparing with a ManagedObject (or an ObjectID) compares identities; nil is an invalid
// QVariant. A key path that reaches a to-many relationship matches when any member matches.
// Text comparisons follow QString (Unicode); `contains` with Qt::CaseInsensitive is
// case-insensitive and so are ==/!= built with equalsIgnoringCase(). The store turns the
// predicate into SQL where it names stored columns (every value a bound parameter) and
// evaluates the rest in memory; both give the same answer.
class Predicate
{
public:
    enum class Kind
    {
        True,
        False,
        Comparison,
        And,
        Or,
        Not
    };
    enum class Operator
    {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        In,
        Contains,
        BeginsWith,
    };

    struct Node
    {
        Kind kind = Kind::True;
        // Comparison
        QString keyPath; // empty: the object itself
        Operator op = Operator::Equal;
        QVariant value; // ObjectID for objects, QVariantList for In
        bool caseInsensitive = false;
        // And, Or, Not
        std::vector<Predicate> children;
    };

    Predicate(); // matches everything
    static Predicate truePredicate();
    static Predicate falsePredicate();
    static Predicate comparison(
        const QString &keyPath, Operator op, const QVariant &value, bool caseInsensitive = false);
    static Predicate andPredicate(std::vector<Predicate> children);
    static Predicate orPredicate(std::vector<Predicate> children);
    static Predicate notPredicate(const Predicate &child);

    const Node &node() const { return *m_node; }
    Kind kind() const { return m_node->kind; }
    bool isTrue() const { return m_node->kind == Kind::True; }

    // In-memory evaluation on an object of a context (fires faults as needed).
    bool evaluate(const ManagedObject *object) const;
    // A readable form for logs: `(addressString == "aa:bb:…")`.
    QString description() const;

    friend Predicate operator&&(const Predicate &a, const Predicate &b);
    friend Predicate operator||(const Predicate &a, const Predicate &b);
    friend Predicate operator!(const Predicate &a);

    // Converts a ManagedObject pointer (or nullptr) to the value a comparison keeps.
    static QVariant normalizedValue(const QVariant &value);

private:
    explicit Predicate(std::shared_ptr<const Node> node)
        : m_node(std::move(node))
    { }
    std::shared_ptr<const Node> m_node;
};

// Orders two values as fetches sort them: nil first, numbers by value, text by QString
// (optionally ignoring case), dates by time, objects by identity; -1, 0 or 1.
int compareStoreValues(const QVariant &a, const QVariant &b, bool caseInsensitive);

// The left side of a comparison: a key path from the fetched entity.
class Key
{
public:
    explicit Key(QString keyPath)
        : m_path(std::move(keyPath))
    { }
    static Key self() { return Key(QString()); }

    // Marks the path as an ANY over its to-many step; the store treats to-many steps as ANY
    // in any case, this only says so where it is read.
    Key any() const { return *this; }

    Predicate operator==(const QVariant &v) const { return cmp(Predicate::Operator::Equal, v); }
    Predicate operator!=(const QVariant &v) const { return cmp(Predicate::Operator::NotEqual, v); }
    Predicate operator<(const QVariant &v) const { return cmp(Predicate::Operator::Less, v); }
    Predicate operator<=(const QVariant &v) const
    {
        return cmp(Predicate::Operator::LessOrEqual, v);
    }
    Predicate operator>(const QVariant &v) const { return cmp(Predicate::Operator::Greater, v); }
    Predicate operator>=(const QVariant &v) const
    {
        return cmp(Predicate::Operator::GreaterOrEqual, v);
    }
    Predicate operator==(const ManagedObject *o) const;
    Predicate operator!=(const ManagedObject *o) const;
    Predicate operator==(const ObjectID &id) const;
    Predicate operator==(const char *s) const { return *this == QVariant(QString::fromUtf8(s)); }
    Predicate operator!=(const char *s) const { return *this != QVariant(QString::fromUtf8(s)); }
    Predicate operator!=(const ObjectID &id) const;
    Predicate operator==(const QString &s) const { return *this == QVariant(s); }
    Predicate operator!=(const QString &s) const { return *this != QVariant(s); }
    // Exact overloads so that a literal 0 is a number, not a null pointer.
    Predicate operator==(int v) const { return *this == QVariant(v); }
    Predicate operator!=(int v) const { return *this != QVariant(v); }
    Predicate operator==(qint64 v) const { return *this == QVariant(v); }
    Predicate operator!=(qint64 v) const { return *this != QVariant(v); }
    Predicate operator==(double v) const { return *this == QVariant(v); }
    Predicate operator!=(double v) const { return *this != QVariant(v); }
    Predicate operator==(bool v) const { return *this == QVariant(v); }
    Predicate operator!=(bool v) const { return *this != QVariant(v); }
    Predicate operator==(std::nullptr_t) const { return isNil(); }
    Predicate operator!=(std::nullptr_t) const { return isNotNil(); }

    Predicate isNil() const { return cmp(Predicate::Operator::Equal, QVariant()); }
    Predicate isNotNil() const { return cmp(Predicate::Operator::NotEqual, QVariant()); }
    Predicate in(const QVariantList &values) const;
    Predicate contains(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    Predicate beginsWith(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    Predicate equalsIgnoringCase(const QString &text) const;

private:
    Predicate cmp(Predicate::Operator op, const QVariant &v) const
    {
        return Predicate::comparison(m_path, op, v);
    }
    QString m_path;
};

} // namespace platform::store

Q_DECLARE_METATYPE(platform::store::Predicate)
