// Scans ports first..last of one address with the port scanner and prints the wall time and the
// open ports: portscan-bench <address> <first> <last> <timeout s>.
#include "scan/portscan/ZQPortScanner.h"
#include "scan/portscan/ZQPortScannerDelegate.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

namespace {

class Finish : public ZQPortScannerDelegate
{
public:
    void portScannerDidFindPort(ZQPortScanner *, int port) override
    {
        m_open << QString::number(port);
    }
    void portScannerDidFinishScanning(ZQPortScanner *scanner) override
    {
        std::printf("scan: %.3f s, %llu ports tried\nopen: %s\n", m_clock.elapsed() / 1000.0,
            static_cast<unsigned long long>(scanner->numberOfScannedPorts()),
            qPrintable(m_open.join(QLatin1Char(' '))));
        QCoreApplication::quit();
    }
    QElapsedTimer m_clock;

private:
    QStringList m_open;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <address> <first> <last> <timeout s>\n", argv[0]);
        return 2;
    }
    QList<int> ports;
    for (int port = std::atoi(argv[2]); port <= std::atoi(argv[3]); ++port)
        ports << port;
    ZQPortScanner scanner(QString::fromLatin1(argv[4]).toDouble());
    Finish finish;
    scanner.setDelegate(&finish);
    finish.m_clock.start();
    scanner.asynchronousPortscanIPAtPorts(QString::fromLatin1(argv[1]), ports);
    // A scan ends by itself; this only bounds a broken one.
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    return app.exec();
}
