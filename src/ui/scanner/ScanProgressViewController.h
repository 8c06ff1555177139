#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The view shown in place of the host list while a scan runs: a bar following the scanner's
// "scanProgress" (0 to 1) and a line following its "mainStatus". It follows only the scanner
// last handed in.
class ScanProgressViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ScanProgressViewController)
    Q_PROPERTY(QObject *networkScanner READ networkScanner WRITE setNetworkScanner NOTIFY
            networkScannerChanged)

public:
    static constexpr int ProgressRange = 1000;

    explicit ScanProgressViewController(QWidget *parent = nullptr);
    ~ScanProgressViewController() override;

    QObject *networkScanner() const { return m_networkScanner; }
    // Handing in the scanner already held changes nothing.
    void setNetworkScanner(QObject *scanner);

    // Swaps this view in for `view` (centred on its frame) or `view` back in for this one,
    // fading the incoming view in over half a second. The main window swaps the progress view
    // itself; these serve a host without its own swap.
    void replaceViewWithProgressView(QWidget *view);
    void replaceProgressViewWithView(QWidget *view);

    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *mainStatusTextField() const { return m_mainStatusTextField; }

signals:
    void networkScannerChanged();

private slots:
    void updateProgress();
    void updateStatus();

private:
    QPointer<QObject> m_networkScanner;
    QProgressBar *m_progressIndicator;
    QLabel *m_mainStatusTextField;
    QList<QMetaObject::Connection> m_bindings;
};
