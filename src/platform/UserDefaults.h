#pragma once

#include <QObject>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QSettings;

namespace platform {

// The settings store: values the user (or the program) set, over registered defaults.
// Values live in ~/.config/Tarvik/TarvikX.conf. Reading a key that was never set answers its
// registered default; removing a key brings the registered default back. A value read back
// from the file takes the type of its registered default, so an int stays an int.
// Safe from any thread; `changed` is emitted on the thread that made the change.
class UserDefaults : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UserDefaults)

public:
    static UserDefaults &standard();

    // A store over another file (tests).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // Registers the bundled table ":/TarvikXDefaults.plist"; answers false when it is missing
    // or unreadable.
    bool registerBundledDefaults();
    void registerDefaults(const QVariantMap &defaults);
    QVariant registeredValue(const QString &key) const;

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const; // set or registered
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void sync();

    bool boolValue(const QString &key) const { return value(key).toBool(); }
    int intValue(const QString &key) const { return value(key).toInt(); }
    double doubleValue(const QString &key) const { return value(key).toDouble(); }
    QString stringValue(const QString &key) const { return value(key).toString(); }
    QStringList stringListValue(const QString &key) const { return value(key).toStringList(); }

    QString filePath() const;
    // False when the settings file (or its folder, while there is no file) cannot be written:
    // changes then last only until the program ends.
    bool isWritable() const;

signals:
    void changed(const QString &key);

private:
    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

} // namespace platform
