#pragma once

#include <memory>

#include <QImage>
#include <QString>

// A plain node for outlines: a name, an image and three flags. Nothing in the program makes
// one yet; outline models that want a ready node type can.
class ZQBasicOutliveViewNode
{
public:
    ZQBasicOutliveViewNode() = default;
    explicit ZQBasicOutliveViewNode(const QString &name);
    static std::unique_ptr<ZQBasicOutliveViewNode> nodeDataWithName(const QString &name);

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    bool expandable() const { return m_expandable; }
    void setExpandable(bool on) { m_expandable = on; }
    bool selectable() const { return m_selectable; }
    void setSelectable(bool on) { m_selectable = on; }
    bool container() const { return m_container; }
    void setContainer(bool on) { m_container = on; }

    // By name against another node; anything else (no node) sorts after this one.
    int compare(const ZQBasicOutliveViewNode *other) const;
    QString description() const;

private:
    QString m_name = QStringLiteral("Untitled");
    QImage m_image;
    bool m_expandable = true;
    bool m_selectable = true;
    bool m_container = true;
};
