// The real program as a native Wayland client under a real headless KDE
// Plasma (KWin and its desktop portal; scripts/with-kde.sh), where the
// compositor offers no virtual keyboard and the portal types with the keys
// of KWin's layout ("us"). The user is in the target program, clicks into
// Kelpo's window (KWin activates it) and presses Type (through AT-SPI):
// Kelpo minimises its windows, KWin gives the focus back to the target, and
// the target receives exactly the script's text, its first character and a
// variable included, and € (a key of its own on "us"), and keeps the focus
// for the next key. Characters the layout has no key for are named before
// anything is typed: Cancel types nothing, "Paste them" types the text
// exactly (also into an X11 window on KWin's XWayland) and gives the user's
// own clipboard back afterwards.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Player.h"
#include "support/KWin.h"
#include "support/KelpoTypeRun.h"
#include "support/StepsScript.h"
#include "support/TypeTarget.h"

using namespace kelpo;

namespace {

// What the target holds before anything is typed.
const QString Untouched = QStringLiteral("\n\n0\n");

// Runs support/atspi.py with these arguments to its end; true if it did
// what it was asked.
bool Atspi(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(ATSPI_PY)} + arguments);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs support/portal_keys.py with these arguments to its end: keys typed
// through the desktop portal, as the user's keyboard would; true if it did.
bool PortalKeys(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral(PORTAL_KEYS_PY)} + arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Kelpo's error box, read and answered with `button` through AT-SPI as a
// user would: its texts; none if no box appeared within `seconds`.
QStringList AnswerError(int seconds, const QString &button = QStringLiteral("OK"))
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("python3"), {QStringLiteral(ATSPI_PY), QStringLiteral("answer"), QStringLiteral("Kelpo"),
                                        QStringLiteral("Error"), button, QString::number(seconds)});
    if (!p.waitForFinished((seconds + 20) * 1000) || p.exitCode() != 0)
        return {};
    QStringList texts;
    for (const QJsonValue &text : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        texts << text.toString();
    return texts;
}

}  // namespace

class TstKelpoTypeKde : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typesOrNamesWhatIsMissing_data();
    void typesOrNamesWhatIsMissing();
};

void TstKelpoTypeKde::initTestCase()
{
    if (!qEnvironmentVariableIsEmpty("KELPO_NO_WAYLAND"))
        QSKIP(qPrintable(QStringLiteral("no headless KDE Plasma: ") + qEnvironmentVariable("KELPO_NO_WAYLAND")));
    QVERIFY2(!qEnvironmentVariableIsEmpty("KELPO_KDE"), "run this test through scripts/with-kde.sh");
    // Kelpo's buttons and messages on AT-SPI.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

void TstKelpoTypeKde::typesOrNamesWhatIsMissing_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("variables");
    // What the target holds afterwards: its two fields and its count of
    // Enter presses.
    QTest::addColumn<QString>("expected");
    // The characters Kelpo must name before typing, and the user's answer
    // ("Paste them" or "Cancel"); none: it types at once.
    QTest::addColumn<QVector<char32_t>>("missing");
    QTest::addColumn<QString>("answer");
    // The target's Qt platform: a native Wayland window, or an X11 one on
    // KWin's XWayland, typed into the same way.
    QTest::addColumn<QString>("platform");

    // An uppercase first letter: a lost first key shows.
    QTest::newRow("ASCII with a variable")
        << QStringLiteral("Zyx Quartz 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`|~{tab}{email}{enter}")
        << QByteArray("{email}=joerg@example.com\r\n")
        << QStringLiteral("Zyx Quartz 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`|~\njoerg@example.com\n1\n")
        << QVector<char32_t>{} << "" << "wayland";
    QTest::newRow("euro sign on the layout")
        << QString::fromUtf8("\xe2\x82\xac 5{tab}{price}") << QByteArray("{price}=\xe2\x82\xac 7\r\n")
        << QString::fromUtf8("\xe2\x82\xac 5\n\xe2\x82\xac 7\n0\n") << QVector<char32_t>{} << ""
        << "wayland";
    // In the script and in a variable's value, named before anything is
    // typed: typing up to the first of them would leave half a form.
    const QByteArray city("{city}=Stra\xc3\x9f" "e 5\r\n");
    const QVector<char32_t> missing{U'\u00eb', U'\u00df'};
    QTest::newRow("characters the layout lacks, cancelled")
        << QString::fromUtf8("Zo\xc3\xab {city}{enter}") << city << Untouched << missing << "Cancel" << "wayland";
    // Pasted through the clipboard, which holds the user's own text again
    // afterwards.
    QTest::newRow("characters the layout lacks, pasted")
        << QString::fromUtf8("Zo\xc3\xab {city}{tab}") << city << QString::fromUtf8("Zo\xc3\xab Stra\xc3\x9f" "e 5\n\n0\n")
        << missing << "Paste them" << "wayland";
    QTest::newRow("keys by name and steps")
        << steps::Script << QByteArray() << steps::Expected << QVector<char32_t>{} << "" << "wayland";
    QTest::newRow("X11 window, characters the layout lacks, pasted")
        << QString::fromUtf8("Zo\xc3\xab {city}{tab}") << city << QString::fromUtf8("Zo\xc3\xab Stra\xc3\x9f" "e 5\n\n0\n")
        << missing << "Paste them" << "xcb";
}

void TstKelpoTypeKde::typesOrNamesWhatIsMissing()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, variables);
    QFETCH(QString, expected);
    QFETCH(QVector<char32_t>, missing);
    QFETCH(QString, answer);
    QFETCH(QString, platform);
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("KWin's XWayland did not start");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcess kelpo;
    QByteArray dataFile;
    QVERIFY(!StartKelpoForTyping(tmp, kelpo, &dataFile, script, variables).isEmpty());
    const auto stop = qScopeGuard([&kelpo] {
        kelpo.kill();
        kelpo.waitForFinished(5000);
    });
    QVERIFY2(Atspi({QStringLiteral("shown"), QStringLiteral("Kelpo"), QStringLiteral("30")}),
             "Kelpo's window did not appear");

    // The user is in the target (and has copied a text there), then clicks
    // into Kelpo's window.
    qputenv("KELPO_TARGET_CLIPBOARD", "earlier");
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
    TypeTarget target(tmp.filePath(QStringLiteral("typed.txt")));
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("KELPO_TARGET_CLIPBOARD");
    QVERIFY(target.Id != 0);
    QTRY_VERIFY_WITH_TIMEOUT(target.Active(), 10000);
    QTest::qWait(300);  // Kelpo looks at the focus every 100 ms
    QVERIFY2(kwin::Activate(kelpo.processId(), [&target] { return !target.Active(); }),
             "KWin did not activate Kelpo's window");

    QVERIFY(Atspi({QStringLiteral("press"), QStringLiteral("Kelpo"), QStringLiteral("Type"), QStringLiteral("30")}));
    if (!missing.isEmpty())
        QVERIFY(AnswerError(20, answer).contains(Player::PasteOfferText(missing)));
    if (answer != QLatin1String("Cancel")) {
        if (!QTest::qWaitFor([&] { return target.Received() == expected; }, 15000))
            QFAIL(qPrintable(QStringLiteral("received %1; Kelpo said: %2")
                                 .arg(target.Received(), AnswerError(1).join(QLatin1Char(' ')))));
        QTest::qWait(300);  // nothing more arrives
        QCOMPARE(target.Received(), expected);
        // Kelpo stays minimised: the target keeps the focus, and the next key
        // the user presses (Return here) goes there.
        QTest::qWait(500);
        QVERIFY2(target.Active(), "the target lost the focus after typing");
        QVERIFY(PortalKeys({QStringLiteral("press"), QStringLiteral("0xff0d")}));
        const int enters = expected.section(QLatin1Char('\n'), 2, 2).toInt();
        QTRY_COMPARE_WITH_TIMEOUT(target.Received(),
                                  expected.section(QLatin1Char('\n'), 0, 1) + QStringLiteral("\n%1\n").arg(enters + 1),
                                  5000);
        if (!missing.isEmpty()) {
            // Ctrl+V in the second field pastes the user's own text.
            QVERIFY(PortalKeys({QStringLiteral("press"), QStringLiteral("0xffe3+0x76")}));
            QTRY_COMPARE_WITH_TIMEOUT(target.Received().section(QLatin1Char('\n'), 1, 1), QStringLiteral("earlier"),
                                      5000);
        }
    } else {
        QTest::qWait(300);  // keys sent would have arrived by now
        QCOMPARE(target.Received(), expected);
    }
}

QTEST_GUILESS_MAIN(TstKelpoTypeKde)
#include "tst_kelpo_type_kde.moc"
