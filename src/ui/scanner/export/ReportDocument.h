#pragma once

#include <QString>
#include <QTextDocument>

// The report as a text document. It loads images and style sheets only from its template's
// own folder: a name or value from the network can never make it read another file or reach
// the network.
class ReportDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit ReportDocument(const QString &templateFolder, QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_folder;
};
