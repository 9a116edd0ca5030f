// The real program as a native Wayland client under headless sway with
// XWayland (scripts/with-sway.sh --xwayland), typing into X11 windows: a Qt
// one, a GTK one and a real browser (Chromium on X11). The script holds
// characters no keyboard layout has and a first letter that must not be
// lost; every one of them must arrive, whatever layout sway gives its
// keyboards (XKB_DEFAULT_LAYOUT, run with "us" and "de"). Afterwards the
// target keeps the focus: a key the user presses next reaches it.
#include <QtTest>

#include <QJsonArray>
#include <QProcess>

#include "support/KelpoTypeRun.h"
#include "support/SwayTypeButton.h"

using namespace kelpo;

namespace {

// More distinct characters than one keymap of the virtual keyboard holds,
// so that the keymap changes in the middle (where a key may get lost).
const QString Script = QStringLiteral("{First Name}{TAB}Straße ß€ Ł✓ 漢字 @~ Quick brown fox jumps over the lazy dog "
                                      "0123456789 WAXY VEG JUMP KID! Hä?{ENTER}");
const QByteArray Variables = "{first name}=Zo\xc3\xab\r\n";
// What a target shows: its two fields and its count of Enter presses.
const QString Expected = QStringLiteral("Zoë\nStraße ß€ Ł✓ 漢字 @~ Quick brown fox jumps over the lazy dog "
                                        "0123456789 WAXY VEG JUMP KID! Hä?\n%1\n");

// A form page for the browser: its window title says what the two fields
// hold and how often Enter was pressed, as JSON.
const QByteArray FormPage = R"(<!doctype html><meta charset="utf-8"><title>[]</title>
<input id="a" autofocus> <input id="b">
<script>
let enters = 0;
const show = () => { document.title = JSON.stringify([a.value, b.value, enters]); };
for (const field of [a, b]) {
  field.addEventListener("input", show);
  field.addEventListener("keydown", e => { if (e.key === "Enter") { ++enters; show(); } });
}
show();
</script>
)";

// One target program: the pid whose window sway lists, and what it received
// as the three lines of Expected.
class Target {
public:
    virtual ~Target()
    {
        Process.terminate();
        if (!Process.waitForFinished(3000))
            Process.kill();
        Process.waitForFinished(1000);
    }
    virtual QString Received() const = 0;
    qint64 Pid() const { return Process.processId(); }
    QProcess Process;
};

// The Qt and GTK targets write the lines to a file.
class FileTarget : public Target {
public:
    FileTarget(const QString &program, const QString &file, const QString &platform) : File(file)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("GDK_BACKEND"), platform);
        Process.setProcessEnvironment(env);
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(program, {file});
    }
    QString Received() const override { return QString::fromUtf8(ReadBytes(File)); }

private:
    const QString File;
};

// Chromium on X11 with the form page as an app window; sway lists the
// page's title as the window's name.
class BrowserTarget : public Target {
public:
    explicit BrowserTarget(const QString &folder)
    {
        const QString page = folder + QStringLiteral("/form.html");
        WriteBytes(page, FormPage);
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.start(QStringLiteral("chromium"),
                      {QStringLiteral("--ozone-platform=x11"), QStringLiteral("--no-sandbox"),
                       QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                       QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                       QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
                       QStringLiteral("--user-data-dir=") + folder + QStringLiteral("/profile"),
                       QStringLiteral("--app=file://") + page});
    }
    QString Received() const override
    {
        for (const QJsonObject &w : sway::Windows()) {
            if (w.value(QStringLiteral("pid")).toInteger() != Pid())
                continue;
            const QJsonArray fields =
                QJsonDocument::fromJson(w.value(QStringLiteral("name")).toString().toUtf8()).array();
            if (fields.size() == 3)
                return fields.at(0).toString() + '\n' + fields.at(1).toString() + '\n' +
                       QString::number(fields.at(2).toInt()) + '\n';
        }
        return QString();
    }
};

}  // namespace

class TstKelpoTypeXWayland : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp_;
    QProcess kelpo_;
    QByteArray dataFile_;


private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesIntoX11Window_data();
    void typesIntoX11Window();
};

void TstKelpoTypeXWayland::initTestCase()
{
    if (!qEnvironmentVariableIsEmpty("KELPO_NO_WAYLAND"))
        QSKIP(qPrintable(QStringLiteral("no Wayland compositor: ") + qEnvironmentVariable("KELPO_NO_WAYLAND")));
    QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK") && !qEnvironmentVariableIsEmpty("DISPLAY"),
             "run this test through scripts/with-sway.sh --xwayland");
    QVERIFY(tmp_.isValid());
    QVERIFY(!StartKelpoForTyping(tmp_, kelpo_, &dataFile_, Script, Variables).isEmpty());
    QVERIFY2(sway::WaitForFocus(kelpo_.processId()), "Kelpo's window did not appear as a Wayland window");
}

void TstKelpoTypeXWayland::cleanupTestCase()
{
    if (kelpo_.state() != QProcess::NotRunning) {
        kelpo_.kill();
        kelpo_.waitForFinished(5000);
    }
}

void TstKelpoTypeXWayland::typesIntoX11Window_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("Qt") << "Qt";
    QTest::newRow("GTK") << "GTK";
    QTest::newRow("Chromium") << "Chromium";
}

void TstKelpoTypeXWayland::typesIntoX11Window()
{
    QFETCH(QString, kind);

    const QString folder = tmp_.filePath(kind);
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<Target> target;
    if (kind == QLatin1String("Qt"))
        target = std::make_unique<FileTarget>(QStringLiteral(TYPETARGET_EXE), folder + "/typed.txt", "xcb");
    else if (kind == QLatin1String("GTK"))
        target = std::make_unique<FileTarget>(QStringLiteral(GTKTARGET_EXE), folder + "/typed.txt", "x11");
    else
        target = std::make_unique<BrowserTarget>(folder);
    QVERIFY2(target->Process.waitForStarted(5000), qPrintable(kind + " did not start"));
    QVERIFY2(sway::WaitForFocus(target->Pid(), 30000), qPrintable(kind + "'s window did not get the focus"));
    QTRY_COMPARE_WITH_TIMEOUT(target->Received(), QStringLiteral("\n\n0\n"), 10000);  // ready
    QTest::qWait(400);  // Kelpo looks at the focus every 100 ms

    const QString clicked = sway::ClickTypeButton(kelpo_.processId());
    QVERIFY2(clicked.isEmpty(), qPrintable(clicked));
    QTRY_COMPARE_WITH_TIMEOUT(target->Received(), Expected.arg(1), 20000);
    QTest::qWait(300);  // nothing more arrives
    QCOMPARE(target->Received(), Expected.arg(1));

    // Kelpo's window is back, and the form still has the focus: the next key
    // the user presses goes there.
    QTRY_VERIFY_WITH_TIMEOUT(!sway::WindowRect(kelpo_.processId()).isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sway::FocusedPid(), target->Pid(), 5000);
    QTest::qWait(300);
    QCOMPARE(sway::FocusedPid(), target->Pid());
    bool ok = false;
    RunTool(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-k"),
                                      QStringLiteral("Return")}, &ok);
    QVERIFY2(ok, "wtype failed");
    QTRY_COMPARE_WITH_TIMEOUT(target->Received(), Expected.arg(2), 5000);
}

QTEST_MAIN(TstKelpoTypeXWayland)
#include "tst_kelpo_type_xwayland.moc"
