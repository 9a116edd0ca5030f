// The signals that ask the program to end reach the event loop, also a
// nested one (a modal box), and leave the earlier handling as they found it.
#include <QtTest>

#include <cerrno>
#include <csignal>

#include "ExitSignals.h"

using namespace kelpo;

namespace {

void EarlierHandler(int) {}

}  // namespace

class TstExitSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void received_data();
    void received();
    void receivedInNestedLoop();
    void burstNeitherBlocksNorLoses();
    void earlierHandlingKept_data();
    void earlierHandlingKept();
};

// Whatever the test was started with (a background job ignores SIGINT),
// each test begins with the default handling.
void TstExitSignals::init()
{
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        std::signal(s, SIG_DFL);
}

void TstExitSignals::received_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstExitSignals::received()
{
    QFETCH(int, number);
    ExitSignals exits;
    QSignalSpy spy(&exits, &ExitSignals::Received);
    QCOMPARE(raise(number), 0);
    // Never from inside the handler: only the event loop reports it.
    QVERIFY(spy.isEmpty());
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), number);
}

// A modal box runs a loop of its own inside a slot of the outer one.
void TstExitSignals::receivedInNestedLoop()
{
    ExitSignals exits;
    QEventLoop outer;
    int seen = 0;
    bool nestedRunning = false;
    QTimer::singleShot(0, &outer, [&] {
        QEventLoop nested;
        connect(&exits, &ExitSignals::Received, &nested, [&](int number) {
            seen = number;
            nested.quit();
        });
        QTimer::singleShot(0, &nested, [&] {
            nestedRunning = true;
            raise(SIGTERM);
        });
        QTimer::singleShot(5000, &nested, &QEventLoop::quit);
        nested.exec();
        outer.quit();
    });
    outer.exec();
    QVERIFY(nestedRunning);
    QCOMPARE(seen, SIGTERM);
}

// More signals than the pipe holds: the handler returns at once and keeps
// errno, the burst is reported once, and the next signal still comes.
void TstExitSignals::burstNeitherBlocksNorLoses()
{
    ExitSignals exits;
    QSignalSpy spy(&exits, &ExitSignals::Received);
    constexpr int Burst = 100000;  // beyond a pipe's 64 KiB
    int errnoChanged = 0;
    for (int i = 0; i < Burst; ++i) {
        errno = EDOM;
        raise(SIGHUP);
        if (errno != EDOM)
            ++errnoChanged;
    }
    QCOMPARE(errnoChanged, 0);
    QTRY_VERIFY(!spy.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), SIGHUP);

    spy.clear();
    raise(SIGINT);
    raise(SIGTERM);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE((QSet<int>{spy.at(0).at(0).toInt(), spy.at(1).at(0).toInt()}), (QSet<int>{SIGINT, SIGTERM}));
}

void TstExitSignals::earlierHandlingKept_data()
{
    QTest::addColumn<bool>("ignored");
    QTest::newRow("own handler") << false;
    QTest::newRow("ignored (nohup)") << true;
}

void TstExitSignals::earlierHandlingKept()
{
    QFETCH(bool, ignored);
    const sighandler_t earlier = ignored ? SIG_IGN : EarlierHandler;
    std::signal(SIGHUP, earlier);
    {
        ExitSignals exits;
        QSignalSpy spy(&exits, &ExitSignals::Received);
        raise(SIGHUP);
        raise(SIGTERM);  // then something surely comes
        QTRY_VERIFY(!spy.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), ignored ? 1 : 2);
    }
    struct sigaction now = {};
    QCOMPARE(sigaction(SIGHUP, nullptr, &now), 0);
    QVERIFY(now.sa_handler == earlier);
    QCOMPARE(sigaction(SIGTERM, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(TstExitSignals)
#include "tst_exitsignals.moc"
