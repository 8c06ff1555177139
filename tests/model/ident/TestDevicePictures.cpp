/*
 * Checks that every icon name the bundled tables can store resolves to a real image, and that
 * computers of different kinds get pictures that tell them apart. The first test gathers names
 * from the model table, the icon picker sets and the fall-back names. It requires each name to
 * have a theme file that loads and that is not its prefix family's catch-all picture. The second
 * test groups names into kinds, renders each at 32 by 32 pixels and compares the images. Every
 * member of a kind must look like the kind's first member, and unlike the first member of every
 * other kind.
 */
#include "model/env/IconThemeMap.h"
#include "platform/PropertyList.h"

#include <QImage>
#include <QtTest>

namespace {

// The names a scan gives a host when nothing tells its model.
const char *const kFallbackNames[]
    = { "pc_default_type", "ci_computer_search", "cibw_Gateway", "cibw_Network" };

// The values are read below as maps with "ImageName" and "Description" entries; the keys are never
// used.
QVariantMap modelTable()
{
    return platform::PropertyList::readFile(QStringLiteral(":/macModels.plist")).toMap();
}

QStringList pickerIconNames()
{
    // The picker data is a list of sets, each a map whose "Data" list holds items with an
    // "IconName". A missing key reads as an empty string, which the first test rejects.
    QStringList names;
    const QVariantList sets
        = platform::PropertyList::readFile(QStringLiteral(":/IconPickerData.plist")).toList();
    for (const QVariant &set : sets) {
        for (const QVariant &item : set.toMap().value(QStringLiteral("Data")).toList())
            names << item.toMap().value(QStringLiteral("IconName")).toString();
    }
    return names;
}

// Only the keys of the "Prefixes" map are used; names are matched against them as beginnings.
QStringList tablePrefixes()
{
    return platform::PropertyList::readFile(QStringLiteral(":/icons/IconThemeMap.plist"))
        .toMap()
        .value(QStringLiteral("Prefixes"))
        .toMap()
        .keys();
}

QImage pictureOf(const QString &iconName)
{
    // A common pixel format makes == compare pixels rather than formats, so two names that draw
    // the same picture compare equal.
    return IconThemeMap::shared().iconForName(iconName).pixmap(32, 32).toImage().convertToFormat(
        QImage::Format_ARGB32);
}

// Kinds of computer a list must tell apart at a glance, each with the icon names stored for it
// and the model descriptions (by their longest matching beginning) whose pictures it shows.
struct Kind
{
    const char *label;
    QStringList iconNames;
    QStringList descriptionBeginnings;
};

const QList<Kind> &computerKinds()
{
    // Labels become row names and indexes become row data, so entries may be added in any order.
    // Each kind needs at least one member, or both checks in the second test fail.
    static const QList<Kind> kinds {
        { "desktop PC fall-back", { "pc_default_type" }, {} },
        { "computer of a known maker, model unknown", { "ci_computer_search" }, {} },
        { "all-in-one", { "com.apple.imac-unibody-27" }, { "iMac" } },
        { "all-in-one, dark", {}, { "iMac Pro" } },
        { "small box", {}, { "Mac mini" } },
        { "compact desktop", {}, { "Mac Studio" } },
        { "tower workstation", {}, { "Mac Pro", "Power Mac" } },
        { "round workstation", {}, { "Mac Pro (Late 2013)" } },
        { "rack server", {}, { "Xserve" } },
        { "laptop", {}, { "MacBook (", "PowerBook" } },
        { "thin laptop", { "com.apple.macbookair" }, { "MacBook Air" } },
        { "pro laptop", { "com.apple.macbookpro-15-unibody" }, { "MacBook Pro" } },
    };
    return kinds;
}

// Every icon name a kind stands for: its own names and the images of the models it describes.
QStringList membersOf(const Kind &kind)
{
    // Beginnings from every kind are collected, so each model goes to one kind only. A description
    // that starts with both a tower beginning and the longer round-workstation beginning counts
    // only for the round workstation.
    QStringList beginnings;
    for (const Kind &other : computerKinds())
        beginnings << other.descriptionBeginnings;
    QStringList names = kind.iconNames;
    const QVariantMap models = modelTable();
    for (const QVariant &entry : models) {
        const QString description = entry.toMap().value(QStringLiteral("Description")).toString();
        QString longest;
        for (const QString &beginning : std::as_const(beginnings)) {
            // The strict > keeps the first-found beginning when two of equal length match.
            if (description.startsWith(beginning) && beginning.size() > longest.size())
                longest = beginning;
        }
        // With no match, longest stays empty, and no kind's list contains an empty string, so such
        // models belong to no kind.
        if (kind.descriptionBeginnings.contains(longest))
            names << entry.toMap().value(QStringLiteral("ImageName")).toString();
    }
    // Many models share one image name.
    names.removeDuplicates();
    return names;
}

} // namespace

class TestDevicePictures : public QObject
{
    Q_OBJECT

private slots:
    void everyStoredNameHasAPictureOfItsKind_data();
    void everyStoredNameHasAPictureOfItsKind();
    void computersOfDifferentKindsLookDifferent_data();
    void computersOfDifferentKindsLookDifferent();
};

void TestDevicePictures::everyStoredNameHasAPictureOfItsKind_data()
{
    QTest::addColumn<QString>("name");
    QStringList names;
    for (const QVariant &entry : modelTable())
        names << entry.toMap().value(QStringLiteral("ImageName")).toString();
    names << pickerIconNames();
    for (const char *name : kFallbackNames)
        names << QString::fromLatin1(name);
    // If neither resource table could be read, only the four fall-back names remain and this check
    // fails.
    QVERIFY(names.size() > int(std::size(kFallbackNames)));
    names.removeDuplicates();
    for (const QString &name : std::as_const(names))
        QTest::newRow(qPrintable(name)) << name;
}

void TestDevicePictures::everyStoredNameHasAPictureOfItsKind()
{
    QFETCH(QString, name);
    // Catches table entries with no ImageName or IconName, which read as empty strings.
    QVERIFY(!name.isEmpty());
    const QString file = IconThemeMap::shared().themeFileForIconName(name);
    QVERIFY2(!file.isEmpty(), "only the drawn stand-in shows it");
    QVERIFY2(!QImage(file).isNull(), qPrintable(file));

    // A family's shortest prefix is its catch-all, the picture of a member the table does not
    // know; a name the tables store must not end up there.
    QString family;
    for (const QString &prefix : tablePrefixes()) {
        // Picks the shortest prefix the name starts with, its family's catch-all.
        if (name.startsWith(prefix) && (family.isEmpty() || prefix.size() < family.size()))
            family = prefix;
    }
    // A name outside every family has no catch-all to compare against.
    if (family.isEmpty())
        return;
    // The family prefix followed by a control character names no stored member, so its file is the
    // one shown for an unknown member.
    const QString unknownMember = family + QChar(1);
    QVERIFY2(file != IconThemeMap::shared().themeFileForIconName(unknownMember),
        qPrintable(
            QStringLiteral("shows the picture of an unknown %1 device: %2").arg(family, file)));
}

void TestDevicePictures::computersOfDifferentKindsLookDifferent_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < computerKinds().size(); ++i)
        QTest::newRow(computerKinds().at(i).label) << i;
}

void TestDevicePictures::computersOfDifferentKindsLookDifferent()
{
    QFETCH(int, index);
    const Kind &kind = computerKinds().at(index);
    const QStringList members = membersOf(kind);
    QVERIFY2(!members.isEmpty(), "no model of this kind in the tables");
    const QImage picture = pictureOf(members.first());
    for (const QString &member : members)
        QVERIFY2(pictureOf(member) == picture,
            qPrintable(QStringLiteral("%1 looks unlike %2").arg(member, members.first())));
    for (int i = 0; i < computerKinds().size(); ++i) {
        if (i == index)
            continue;
        const QStringList others = membersOf(computerKinds().at(i));
        QVERIFY(!others.isEmpty());
        // Only each other kind's first member is compared: that kind's own row already proves all
        // its members draw the same picture.
        QVERIFY2(pictureOf(others.first()) != picture,
            qPrintable(QStringLiteral("%1 looks like %2 (%3)")
                           .arg(members.first(), others.first(),
                               QLatin1String(computerKinds().at(i).label))));
    }
}

QTEST_MAIN(TestDevicePictures)
#include "TestDevicePictures.moc"
