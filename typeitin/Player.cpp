#include "Player.h"

#include "Script.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

namespace kelpo {

namespace {

// Ctrl and this letter select the whole field.
constexpr char32_t SelectAllLetter = U'a';

void ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Waits `ms` milliseconds; events keep being handled until the time is up.
void WaitFor(int ms)
{
    if (!QCoreApplication::instance()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QTimer typeDelay;
    typeDelay.setTimerType(Qt::PreciseTimer);
    typeDelay.setSingleShot(true);
    typeDelay.start(ms);
    while (typeDelay.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One tick of a 2 ms timer.
void WaitOneTick()
{
    WaitFor(2);
}

}  // namespace

Player::Player(Keyboard &keyboard)
    : InVars([](const QString &) { return false; }),
      VariableValue([](const QString &) { return QString(); }),
      SlowDown([] { return false; }),
      ProcessEvents(ProcessPendingEvents),
      SlowDownWait(WaitOneTick),
      DelayWait(WaitFor),
      Keys(keyboard)
{
}

void Player::FindTarget()
{
    const quint64 front = Keys.ForegroundWindow();
    if (front != 0 && front != MainWindow)
        Target = front;
}

bool Player::Play(const QString &script, quint64 target)
{
    if (target == 0 || Busy)
        return false;
    const QScopedValueRollback<bool> busy(Busy, true);
    Keys.BringToFront(target);
    const QVector<ScriptElement> elements = ParseScript(script);
    const QVector<char32_t> characters = Characters(elements);
    Typed = 0;
    Total = int(characters.size());
    Untypable = Keys.Untypable(characters);
    Keys.Prepare(characters);
    for (const ScriptElement &e : elements) {
        if (Keys.Interrupted())
            break;
        if (IsVariable(e)) {
            SendVariable(e.Name);
        } else {
            switch (e.Type) {
            case ScriptElement::Kind::Character:
                SendKey(e.Character);
                break;
            case ScriptElement::Kind::Key:
                SimulateKeystroke(e.VirtualKey);
                break;
            case ScriptElement::Kind::Group:
                break;
            case ScriptElement::Kind::Delay:
                PastePending();
                if (DelayWait && e.Milliseconds > 0)
                    DelayWait(e.Milliseconds);
                break;
            case ScriptElement::Kind::Clear:
                ClearField();
                break;
            }
        }
        if (ProcessEvents)
            ProcessEvents();
    }
    PastePending();
    Keys.FinishTyping();
    Untypable.clear();
    return true;
}

bool Player::IsVariable(const ScriptElement &e) const
{
    return !e.Name.isEmpty() && InVars && InVars(e.Name);
}

QVector<char32_t> Player::Characters(const QVector<ScriptElement> &elements) const
{
    QVector<char32_t> out;
    for (const ScriptElement &e : elements) {
        if (IsVariable(e)) {
            if (VariableValue)
                out.append(CodePoints(VariableValue(e.Name)));
        } else if (e.Type == ScriptElement::Kind::Character) {
            out.append(e.Character);
        } else if (e.Type == ScriptElement::Kind::Clear) {
            out.append(SelectAllLetter);
        }
    }
    return out;
}

// One that shows nothing is named by its code.
QString Player::Shown(const QVector<char32_t> &characters)
{
    QStringList shown;
    for (const char32_t ch : characters) {
        const QString text = QString::fromUcs4(&ch, 1);
        shown << (text.size() == 1 && !text.at(0).isPrint()
                      ? QStringLiteral("U+") + QString::number(uint(ch), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                      : text);
    }
    return shown.join(QLatin1Char(' '));
}

QString Player::PasteOfferText(const QVector<char32_t> &missing)
{
    return QStringLiteral("The keyboard layout in use has no key for %1, and this desktop types only what the "
                          "layout has.\nKelpo can type the rest and paste %2 into the form through the clipboard "
                          "(your clipboard is put back afterwards). Some fields refuse pasting: check the form "
                          "afterwards.")
        .arg(Shown(missing), missing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString Player::Progress() const
{
    return QStringLiteral("%1 of %2 characters were typed.").arg(Typed).arg(Total);
}

void Player::SendKey(char32_t ch)
{
    ++Typed;
    if (Untypable.contains(ch)) {
        Pending += QString::fromUcs4(&ch, 1);
        return;
    }
    PastePending();
    const KeyStroke key = Keys.KeyScan(ch);
    if (!key.Found) {
        Keys.TypeUnmapped(ch);
        SlowDownPause();
        return;
    }
    static const int modifiers[][2] = {
        {KeyStroke::ShiftBit, vk::Shift}, {KeyStroke::CtrlBit, vk::Control}, {KeyStroke::AltBit, vk::Alt}};
    for (const auto &m : modifiers)
        if (key.ShiftState & m[0])
            SimulateKeyDown(m[1]);
    SimulateKeystroke(key.VirtualKey);
    // Released in the same order as pressed, as the keyboard has always seen it.
    for (const auto &m : modifiers)
        if (key.ShiftState & m[0])
            SimulateKeyUp(m[1]);
}

void Player::SendVariable(const QString &name)
{
    if (!VariableValue)
        return;
    for (const char32_t ch : CodePoints(VariableValue(name)))
        SendKey(ch);
}

void Player::PastePending()
{
    if (Pending.isEmpty())
        return;
    if (!Keys.Interrupted())
        Keys.PasteText(Pending);
    Pending.clear();
}

void Player::ClearField()
{
    PastePending();
    SimulateKeyDown(vk::Control);
    const KeyStroke key = Keys.KeyScan(SelectAllLetter);
    if (key.Found)
        SimulateKeystroke(key.VirtualKey);
    else
        Keys.TypeUnmapped(SelectAllLetter);
    SimulateKeyUp(vk::Control);
    SimulateKeystroke(vk::Delete);
}

void Player::SimulateKeystroke(int virtualKey)
{
    PastePending();
    Keys.KeyEvent(virtualKey, true);
    Keys.KeyEvent(virtualKey, false);
    SlowDownPause();
}

void Player::SimulateKeyDown(int virtualKey)
{
    PastePending();
    Keys.KeyEvent(virtualKey, true);
}

void Player::SimulateKeyUp(int virtualKey)
{
    Keys.KeyEvent(virtualKey, false);
}

void Player::SlowDownPause()
{
    if (SlowDown && SlowDown() && SlowDownWait)
        SlowDownWait();
}

}  // namespace kelpo
