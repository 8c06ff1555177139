#include "ui/widgets/ImageStore.h"

#include "model/env/IconThemeMap.h"
#include "ui/widgets/ZQTableView.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace ui::ImageStore {

namespace {

struct Entry
{
    const char *themeName; // a freedesktop icon name
    QChar glyph; // drawn when the theme has no such icon
};

const QHash<QString, Entry> &table()
{
    static const QHash<QString, Entry> entries {
        { QStringLiteral("modeBarScanNetwork_58x58"), { "network-workgroup", QChar(u'N') } },
        { QStringLiteral("modeBarBonjourBrowser_58x58"), { "network-server", QChar(u'B') } },
        { QStringLiteral("modeBarZedadedIzuvu"), { "network-wireless", QChar(u'A') } },
        { QStringLiteral("modeBarWOL_58x58"), { "system-shutdown", QChar(u'W') } },
        { QStringLiteral("toolbarSettingsIcon"), { "configure", QChar(u'S') } },
        { QStringLiteral("TB_ShowLastScanTemplate2"), { "view-refresh", QChar(u'R') } },
        { QStringLiteral("NSActionTemplate"), { "application-menu", QChar(u'A') } },
        { QStringLiteral("NSInfo"), { "dialog-information", QChar(u'i') } },
        { QStringLiteral("NSCaution"), { "dialog-warning", QChar(u'!') } },
    };
    return entries;
}

QString baseName(const QString &name, QString *variant)
{
    for (const char *suffix : { "_selected", "_highlighted", "_hover" }) {
        const QLatin1String s(suffix);
        if (name.endsWith(s)) {
            *variant = s;
            return name.left(name.size() - s.size());
        }
    }
    variant->clear();
    return name;
}

QPixmap drawnGlyph(QChar glyph, const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 96, 106));
    p.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2), 8, 8);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QString(glyph));
    return pm;
}

// The mode bar's variants: selected on a lit plate, pressed darker, hover lighter.
QPixmap variantOf(const QPixmap &base, const QString &variant)
{
    if (variant.isEmpty())
        return base;
    QPixmap pm(base.size());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (variant == QLatin1String("_selected")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRoundedRect(QRectF(pm.rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
    p.drawPixmap(0, 0, base);
    if (variant == QLatin1String("_highlighted")) {
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pm.rect(), QColor(0, 0, 0, 90));
    } else if (variant == QLatin1String("_hover")) {
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pm.rect(), QColor(255, 255, 255, 40));
    }
    return pm;
}

// A theme drawing whose shapes take the desktop's text colour (freedesktop themes mark them
// with the "ColorScheme-Text" class and set that colour in a style rule of the file) keeps
// its colour where it can be made out on the application's window, and takes the window's
// text colour where it cannot: a light theme's dark grey all but vanished on a dark window.
// Empty when the file is no such drawing or keeps its colour.
QByteArray recolouredDrawing(const QString &file)
{
    if (!file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QString svg = QString::fromUtf8(in.readAll());
    static const QRegularExpression rule(
        QStringLiteral(R"(\.ColorScheme-Text\s*\{\s*color\s*:\s*(#[0-9A-Fa-f]{3,6}))"));
    const QRegularExpressionMatch match = rule.match(svg);
    if (!match.hasMatch())
        return {};
    const QPalette palette = QGuiApplication::palette();
    if (ui::contrastRatio(QColor(match.captured(1)), palette.color(QPalette::Window))
        >= ui::kMarkContrast)
        return {};
    svg.replace(match.capturedStart(1), match.capturedLength(1),
        palette.color(QPalette::WindowText).name());
    return svg.toUtf8();
}

QPixmap drawnFrom(const QByteArray &svg, const QSize &size)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPixmap image(size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QPixmap renderPixmap(const QString &name, const QSize &size)
{
    QString variant;
    const QString base = baseName(name, &variant);
    const auto it = table().constFind(base);
    QPixmap image;
    // The program's icon table first: it finds the installed theme's files without a desktop
    // session, which QIcon::fromTheme needs.
    const QString file = IconThemeMap::shared().themeFileForIconName(base);
    if (!file.isEmpty()) {
        const QByteArray recoloured = recolouredDrawing(file);
        image = recoloured.isEmpty() ? QIcon(file).pixmap(size) : drawnFrom(recoloured, size);
    }
    const bool known = it != table().constEnd();
    if (image.isNull() && known) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->themeName));
        if (!themed.isNull())
            image = themed.pixmap(size);
    }
    if (image.isNull()) {
        const QChar fallback = base.isEmpty() ? QChar(u'?') : base.at(0).toUpper();
        image = drawnGlyph(known ? it->glyph : fallback, size);
    }
    if (image.size() != size)
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return variantOf(image, variant);
}

// An image of the store drawn anew for each size and look it is asked for, so that one which
// follows the desktop's text colour follows a change of the application's palette as well.
class StoreIconEngine : public QIconEngine
{
public:
    explicit StoreIconEngine(const QString &name)
        : m_name(name)
    { }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Qt's own icon of the one drawing derives the disabled and selected looks from it.
        return QIcon(ImageStore::pixmap(m_name, size)).pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QIconEngine *clone() const override { return new StoreIconEngine(m_name); }

private:
    QString m_name;
};

} // namespace

QPixmap pixmap(const QString &name, const QSize &size)
{
    // Buttons ask on every paint (the mode bar's pulse repaints many times a second), and a
    // theme image is an SVG to read and render. A drawing in the desktop's text colour comes
    // out differently under another palette.
    const QPalette palette = QGuiApplication::palette();
    const QString key
        = QStringLiteral("tarvik-image:%1@%2x%3:%4/%5")
              .arg(name, QString::number(size.width()), QString::number(size.height()),
                  palette.color(QPalette::Window).name(),
                  palette.color(QPalette::WindowText).name());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    cached = renderPixmap(name, size);
    QPixmapCache::insert(key, cached);
    return cached;
}

void paintTemplate(QPainter *painter, const QString &name, const QRect &rect, const QColor &colour)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap shape = pixmap(name, rect.size() * ratio);
    QPixmap tinted(shape.size());
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.drawPixmap(0, 0, shape);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), colour);
    }
    tinted.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect.topLeft(), tinted);
}

QIcon icon(const QString &name)
{
    return QIcon(new StoreIconEngine(name));
}

} // namespace ui::ImageStore
