#include "ui/widgets/ZQBasicOutliveViewNode.h"

ZQBasicOutliveViewNode::ZQBasicOutliveViewNode(const QString &name)
    : m_name(name)
{ }

std::unique_ptr<ZQBasicOutliveViewNode> ZQBasicOutliveViewNode::nodeDataWithName(
    const QString &name)
{
    return std::make_unique<ZQBasicOutliveViewNode>(name);
}

int ZQBasicOutliveViewNode::compare(const ZQBasicOutliveViewNode *other) const
{
    if (!other)
        return -1;
    const int order = m_name.compare(other->m_name);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString ZQBasicOutliveViewNode::description() const
{
    const QString base
        = QStringLiteral("<ZQBasicOutliveViewNode: 0x%1>").arg(quintptr(this), 0, 16);
    return QStringLiteral("%1 - '%2' expandable: %3, selectable: %4, container: %5")
        .arg(base, m_name, QString::number(int(m_expandable)), QString::number(int(m_selectable)),
            QString::number(int(m_container)));
}
