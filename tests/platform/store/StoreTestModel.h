/*
 * Builds the schema and sample graph shared by the store tests. makeStoreTestModel declares five
 * entities, six with withExtra, using typed attributes, a transient, and to-one, to-many and
 * many-to-many relationships that each name their inverse. It aborts the process if finish rejects
 * the model, so callers only ever receive a finished model. Scan is the one entity with its own
 * subclass, registered through entity<Scan>, so its hooks can count fetches and deletions.
 * makeSample fills a context with an unsaved graph of known shape for tests to check.
 */
#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"

#include <memory>

#include <QDateTime>
#include <QStringList>

// A small model that exercises every kind of attribute and relationship the store has:
// Scan 1-n Host (cascade), Host 1-n Address (cascade), Host 1-1 Note (cascade), Host n-m Tag.
class Scan : public platform::store::ManagedObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    // Each getter reads through ManagedObject's typed accessors by attribute name, so the string
    // must match an attribute declared in makeStoreTestModel.
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &v) { setValue(QStringLiteral("name"), v); }
    QDateTime scanDate() const { return dateValue(QStringLiteral("scanDate")); }
    qint64 sortKey() const { return integerValue(QStringLiteral("sortKey")); }
    double timeout() const { return doubleValue(QStringLiteral("timeout")); }
    bool hidden() const { return boolValue(QStringLiteral("hidden")); }
    QByteArray blob() const { return dataValue(QStringLiteral("blob")); }
    // A to-many key and one the entity lacks: typed reads of these answer empty.
    QString hostsAsText() const { return stringValue(QStringLiteral("hosts")); }
    qint64 missingAsNumber() const { return integerValue(QStringLiteral("missing")); }

    // The overridden hooks below increment these public counters, and tests read them to see how
    // often this Scan was fetched or prepared for deletion.
    int awakeFromFetchCount = 0;
    int prepareForDeletionCount = 0;

signals:
    void nameChanged();

protected:
    void awakeFromFetch() override { ++awakeFromFetchCount; }
    void prepareForDeletion() override { ++prepareForDeletionCount; }
};

// `withExtra` adds an entity "Extra" (one string "x"), as a later build of the same model would.
inline std::shared_ptr<platform::store::ManagedObjectModel> makeStoreTestModel(
    int version = 1, bool withExtra = false)
{
    using namespace platform::store;
    // The version is passed straight to the model, so two calls with different versions differ
    // only in that number unless withExtra also differs.
    auto model = std::make_shared<ManagedObjectModel>(version);
    // Each relationship names its inverse on the target entity, so Scan.hosts pairs with
    // Host.scan. Only the sides given DeleteRule::Cascade carry that rule.
    model->entity<Scan>(QStringLiteral("Scan"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("scanDate"), AttributeType::Date)
        .attribute(QStringLiteral("sortKey"), AttributeType::Integer)
        .attribute(QStringLiteral("timeout"), AttributeType::Double)
        .attribute(QStringLiteral("hidden"), AttributeType::Boolean, true)
        .attribute(QStringLiteral("blob"), AttributeType::Binary)
        .transient(QStringLiteral("busy"), AttributeType::Boolean, false)
        .toMany(QStringLiteral("hosts"), QStringLiteral("Host"), QStringLiteral("scan"),
            DeleteRule::Cascade);
    // Host.tags and Tag.hosts are both to-many and name each other, which is what makes the
    // many-to-many relationship.
    model->entity(QStringLiteral("Host"))
        .attribute(QStringLiteral("name"), AttributeType::String)
        .attribute(QStringLiteral("number"), AttributeType::Integer)
        .toOne(QStringLiteral("scan"), QStringLiteral("Scan"), QStringLiteral("hosts"))
        .toMany(QStringLiteral("addresses"), QStringLiteral("Address"), QStringLiteral("host"),
            DeleteRule::Cascade)
        .toOne(QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("host"),
            DeleteRule::Cascade)
        .toMany(QStringLiteral("tags"), QStringLiteral("Tag"), QStringLiteral("hosts"));
    model->entity(QStringLiteral("Address"))
        .attribute(QStringLiteral("ip"), AttributeType::String)
        .toOne(QStringLiteral("host"), QStringLiteral("Host"), QStringLiteral("addresses"));
    model->entity(QStringLiteral("Note"))
        .attribute(QStringLiteral("text"), AttributeType::String)
        .toOne(QStringLiteral("host"), QStringLiteral("Host"), QStringLiteral("note"));
    model->entity(QStringLiteral("Tag"))
        .attribute(QStringLiteral("label"), AttributeType::String)
        .toMany(QStringLiteral("hosts"), QStringLiteral("Host"), QStringLiteral("tags"));
    if (withExtra)
        model->entity(QStringLiteral("Extra"))
            .attribute(QStringLiteral("x"), AttributeType::String);
    QString error;
    // A failure here is fatal because every store test depends on this model.
    if (!model->finish(&error))
        qFatal("test model: %s", qPrintable(error));
    return model;
}

// Scan "s" with hosts a, b, c; a has a note and two addresses, b one address; tag red on a and
// b, blue on c. Not saved.
inline Scan *makeSample(platform::store::ManagedObjectContext &ctx)
{
    using platform::store::ManagedObject;
    auto *scan = ctx.insertNewObject<Scan>();
    scan->setName("s");
    scan->setValue("scanDate", QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    scan->setValue("sortKey", 7);
    scan->setValue("timeout", 1.5);
    // The explicit size keeps the leading zero byte, giving a three-byte blob.
    scan->setValue("blob", QByteArray("\x00\x01\x02", 3));
    ManagedObject *red = ctx.insertNewObject("Tag");
    red->setValue("label", "red");
    ManagedObject *blue = ctx.insertNewObject("Tag");
    blue->setValue("label", "blue");
    const QStringList hostNames { "a", "b", "c" };
    for (int i = 0; i < hostNames.size(); ++i) {
        ManagedObject *h = ctx.insertNewObject("Host");
        h->setValue("name", hostNames[i]);
        h->setValue("number", i + 1);
        h->setToOne("scan", scan);
        // Hosts a and b (i of 0 and 1) share the red tag; c gets blue.
        h->addToMany("tags", i < 2 ? red : blue);
        for (int a = 0; a < 2 - i; ++a) {
            ManagedObject *addr = ctx.insertNewObject("Address");
            addr->setValue("ip", QStringLiteral("10.0.%1.%2").arg(i).arg(a));
            // Addresses are linked from the Host side with addToMany, while hosts join the scan
            // from their own side with setToOne.
            h->addToMany("addresses", addr);
        }
        if (i == 0) {
            ManagedObject *note = ctx.insertNewObject("Note");
            note->setValue("text", "Ünïcode note");
            h->setToOne("note", note);
        }
    }
    return scan;
}
