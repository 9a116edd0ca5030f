// The real program as a native Wayland client under a real headless GNOME
// (scripts/with-gnome.sh), where the compositor offers no virtual keyboard:
// Type (pressed through AT-SPI while the target program has the focus)
// asks the desktop portal for the permission, the dialog is answered, and
// the target receives exactly the script's text, a variable included, and
// keeps the focus afterwards.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Player.h"
#include "support/KelpoTypeRun.h"
#include "support/TypeTarget.h"

using namespace kelpo;

namespace {

// Only characters the compositor's "us" layout has.
const QString Script = QStringLiteral("Abc 123 !?{tab}{email}{enter}");
const QByteArray Variables = "{email}=joerg@example.com\r\n";
const QString Expected = QStringLiteral("Abc 123 !?\njoerg@example.com\n1\n");

QProcess *Atspi(QObject *parent, const QStringList &arguments)
{
    auto *p = new QProcess(parent);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral("python3"), QStringList{QStringLiteral(ATSPI_PY)} + arguments);
    return p;
}

}  // namespace

class TstKelpoTypeGnome : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QString dataDir_;
    QProcess kelpo_;
    QByteArray dataFile_;
    QList<QProcess *> helpers_;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesIntoTarget();
    void typesIntoX11Target();
    void pastesWhatTheLayoutLacks();
};

void TstKelpoTypeGnome::initTestCase()
{
    if (!qEnvironmentVariableIsEmpty("KELPO_NO_WAYLAND"))
        QSKIP(qPrintable(QStringLiteral("no headless GNOME: ") + qEnvironmentVariable("KELPO_NO_WAYLAND")));
    QVERIFY2(!qEnvironmentVariableIsEmpty("KELPO_GNOME"), "run this test through scripts/with-gnome.sh");
    QVERIFY(tmp_.isValid());
    // Kelpo's buttons on AT-SPI.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    dataDir_ = StartKelpoForTyping(tmp_, kelpo_, &dataFile_, Script, Variables);
    QVERIFY(!dataDir_.isEmpty());
}

void TstKelpoTypeGnome::cleanupTestCase()
{
    for (QProcess *p : QList<QProcess *>{&kelpo_} + helpers_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void TstKelpoTypeGnome::typesIntoTarget()
{
    // Kelpo's window up before the target's, which then has the focus.
    QProcess *shown = Atspi(this, {QStringLiteral("shown"), QStringLiteral("Kelpo"), QStringLiteral("30")});
    helpers_ << shown;
    QVERIFY(shown->waitForFinished(40000));
    QCOMPARE(shown->exitCode(), 0);
    TypeTarget target(tmp_.filePath("typed.txt"));
    QVERIFY(target.Id != 0);
    QTRY_VERIFY_WITH_TIMEOUT(target.Active(), 10000);
    QTest::qWait(400);  // Kelpo looks at the focus every 100 ms

    QProcess *consent = Atspi(this, {QStringLiteral("consent"), QStringLiteral("60")});
    helpers_ << consent;
    QProcess *press = Atspi(this, {QStringLiteral("press"), QStringLiteral("Kelpo"), QStringLiteral("Type"),
                                   QStringLiteral("30")});
    helpers_ << press;
    QVERIFY(press->waitForFinished(40000));
    QCOMPARE(press->exitCode(), 0);
    QVERIFY(consent->waitForFinished(70000));
    QCOMPARE(consent->exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(target.Received(), Expected, 15000);
    QTest::qWait(300);  // nothing more arrives
    QCOMPARE(target.Received(), Expected);

    // Kelpo stays minimised: the target keeps the focus, and the next key
    // the user presses (Return, through a keyboard session of its own that
    // the desktop asks about again) goes there.
    QTest::qWait(500);
    QVERIFY2(target.Active(), "the target lost the focus after typing");
    QProcess *consentAgain = Atspi(this, {QStringLiteral("consent"), QStringLiteral("60")});
    helpers_ << consentAgain;
    QProcess keys;
    keys.setProcessChannelMode(QProcess::ForwardedChannels);
    keys.start(QStringLiteral("python3"), {QStringLiteral(PORTAL_KEYS_PY), QStringLiteral("press"),
                                           QStringLiteral("0xff0d")});
    QVERIFY(keys.waitForFinished(70000));
    QCOMPARE(keys.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(target.Received(), QString(Expected).replace(QStringLiteral("\n1\n"), QStringLiteral("\n2\n")),
                              5000);
}

// An X11 window on mutter's XWayland, typed into through the same portal
// session (the permission was given above): the same text, and the focus
// stays with it.
void TstKelpoTypeGnome::typesIntoX11Target()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("mutter runs no XWayland here");
    qputenv("QT_QPA_PLATFORM", "xcb");
    TypeTarget target(tmp_.filePath("typed-x11.txt"));
    qputenv("QT_QPA_PLATFORM", "wayland");
    QVERIFY(target.Id != 0);
    QTRY_VERIFY_WITH_TIMEOUT(target.Active(), 10000);
    QTest::qWait(400);  // Kelpo looks at the focus every 100 ms

    QProcess *press = Atspi(this, {QStringLiteral("press"), QStringLiteral("Kelpo"), QStringLiteral("Type"),
                                   QStringLiteral("30")});
    helpers_ << press;
    QVERIFY(press->waitForFinished(40000));
    QCOMPARE(press->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(target.Received(), Expected, 15000);
    QTest::qWait(500);
    QCOMPARE(target.Received(), Expected);
    QVERIFY2(target.Active(), "the target lost the focus after typing");
}

// Characters the layout lacks, pasted when the user chooses so: through an
// X11 selection on mutter's XWayland, which GNOME hands on to its Wayland
// windows.
void TstKelpoTypeGnome::pastesWhatTheLayoutLacks()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("mutter runs no XWayland here");
    kelpo_.kill();  // one Kelpo on AT-SPI at a time
    kelpo_.waitForFinished(5000);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QProcess kelpo;
    QByteArray dataFile;
    QVERIFY(!StartKelpoForTyping(tmp, kelpo, &dataFile, QStringLiteral("Zoë {city}{tab}"), "{city}=Stra\xc3\x9f" "e 5\r\n")
                 .isEmpty());
    const auto stop = qScopeGuard([&kelpo] {
        kelpo.kill();
        kelpo.waitForFinished(5000);
    });
    QProcess *shown = Atspi(this, {QStringLiteral("shown"), QStringLiteral("Kelpo"), QStringLiteral("30")});
    helpers_ << shown;
    QVERIFY(shown->waitForFinished(40000));
    TypeTarget target(tmp.filePath("typed.txt"));
    QVERIFY(target.Id != 0);
    QTRY_VERIFY_WITH_TIMEOUT(target.Active(), 10000);
    QTest::qWait(1000);  // Kelpo looks at the focus every 100 ms, slower under the sanitizers

    QProcess *consent = Atspi(this, {QStringLiteral("consent"), QStringLiteral("60")});
    helpers_ << consent;
    // Its texts come on the output.
    auto *answer = new QProcess(this);
    answer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    answer->start(QStringLiteral("python3"), {QStringLiteral(ATSPI_PY), QStringLiteral("answer"), QStringLiteral("Kelpo"),
                                              QStringLiteral("Error"), QStringLiteral("Paste them"), QStringLiteral("60")});
    helpers_ << answer;
    QProcess *press = Atspi(this, {QStringLiteral("press"), QStringLiteral("Kelpo"), QStringLiteral("Type"),
                                   QStringLiteral("30")});
    helpers_ << press;
    QVERIFY(answer->waitForFinished(70000));
    QStringList texts;
    for (const QJsonValue &text : QJsonDocument::fromJson(answer->readAllStandardOutput()).array())
        texts << text.toString();
    QVERIFY2(texts.contains(Player::PasteOfferText({U'ë', U'ß'})), qPrintable(texts.join(' ')));
    if (!QTest::qWaitFor([&] { return target.Received() == QStringLiteral("Zoë Straße 5\n\n0\n"); }, 40000)) {
        // What Kelpo said, if anything.
        QProcess said;
        said.start(QStringLiteral("python3"), {QStringLiteral(ATSPI_PY), QStringLiteral("answer"), QStringLiteral("Kelpo"),
                                               QStringLiteral("Error"), QStringLiteral("OK"), QStringLiteral("2")});
        said.waitForFinished(30000);
        QFAIL(qPrintable(QStringLiteral("received %1; Kelpo said: %2")
                             .arg(target.Received(), QString::fromUtf8(said.readAllStandardOutput()))));
    }
    QTest::qWait(500);
    QVERIFY2(target.Active(), "the target lost the focus after typing");
    // Giving the user's clipboard back is checked under KDE: here Kelpo
    // never has the keyboard focus (Type is pressed through AT-SPI), so it
    // is never shown the clipboard it would keep.
}

QTEST_GUILESS_MAIN(TstKelpoTypeGnome)
#include "tst_kelpo_type_gnome.moc"
