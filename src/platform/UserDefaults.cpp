#include "platform/UserDefaults.h"

#include "platform/Logging.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace platform {

namespace {

QString defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tarvik/TarvikX.conf");
}

// The ini format keeps numbers and booleans as text; give them back their registered type.
QVariant coerced(const QVariant &stored, const QVariant &registered)
{
    if (!registered.isValid() || !stored.isValid() || stored.metaType() == registered.metaType())
        return stored;
    if (stored.metaType().id() != QMetaType::QString)
        return stored;
    const QString text = stored.toString();
    switch (registered.metaType().id()) {
    case QMetaType::Bool:
        return QVariant(text == QLatin1String("true") || text == QLatin1String("1"));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            return stored;
        QVariant out(v);
        out.convert(registered.metaType());
        return out;
    }
    case QMetaType::Double: {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? QVariant(v) : stored;
    }
    case QMetaType::QStringList:
        return QVariant(QStringList{text});
    default:
        return stored;
    }
}

// The settings file is text (UTF-8) and never holds a NUL: QSettings escapes every other
// byte. Its reader takes almost anything, so binary junk would pass as a few odd keys.
bool looksLikeText(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return true; // missing or unreadable: nothing to keep
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8.decode(bytes));
    return !utf8.hasError();
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(defaultSettingsPath());
    return defaults;
}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // QSettings writes back only what it could read: a damaged file would go with the first
    // save. A copy of it stays beside the new one.
    if (m_settings->status() == QSettings::FormatError || !looksLikeText(filePath)) {
        const QString copy = filePath + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (QFile::copy(filePath, copy))
            qCWarning(lcPlatform).noquote()
                << "the settings file" << filePath << "cannot be read, kept as" << copy;
        else
            qCWarning(lcPlatform).noquote()
                << "the settings file" << filePath << "cannot be read and cannot be copied";
    }
}

UserDefaults::~UserDefaults() = default;

bool UserDefaults::registerBundledDefaults()
{
    QString error;
    const QVariant table = PropertyList::readFile(QStringLiteral(":/TarvikXDefaults.plist"), &error);
    if (table.metaType().id() != QMetaType::QVariantMap) {
        qCWarning(lcPlatform) << "cannot read the bundled defaults:" << error;
        return false;
    }
    registerDefaults(table.toMap());
    return true;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::registeredValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_registered.value(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QVariant registered = m_registered.value(key);
    if (m_settings->contains(key))
        return coerced(m_settings->value(key), registered);
    return registered;
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(key) || m_registered.contains(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    {
        std::lock_guard lock(m_mutex);
        if (!value.isValid())
            m_settings->remove(key);
        else
            m_settings->setValue(key, value);
    }
    emit changed(key);
}

void UserDefaults::remove(const QString &key)
{
    setValue(key, QVariant());
}

void UserDefaults::sync()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

bool UserDefaults::isWritable() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->isWritable();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

} // namespace platform
