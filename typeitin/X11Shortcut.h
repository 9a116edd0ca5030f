#pragma once
// A desktop-wide shortcut in an X11 session: a key with modifiers grabbed on
// the root window (with Caps Lock and Num Lock on or off), heard on an Xlib
// connection of its own. Activated() comes only once the user has let go of
// every key of the shortcut, so that nothing typed next meets a held Ctrl
// or Alt.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace kelpo {

class X11Shortcut : public QObject {
    Q_OBJECT

public:
    static constexpr const char *DefaultKeys = "Ctrl+Alt+K";

    // Connects to the X server named by DISPLAY; without one there is no
    // shortcut (Problem() says so).
    explicit X11Shortcut(QObject *parent = nullptr);
    ~X11Shortcut() override;

    // Grabs `sequence` ("Ctrl+Alt+K": modifiers Ctrl, Alt, Shift, Meta and
    // one key, as QKeySequence writes it), letting go of the one grabbed
    // before. False when the keys are not a shortcut or another program
    // holds them; Problem() then says why.
    bool Grab(const QString &sequence);
    QString Problem() const { return Why; }

Q_SIGNALS:
    // The user pressed the shortcut, and has let go of its keys.
    void Activated();

private:
    void ReadEvents();
    void CheckReleased();
    void Ungrab();

    struct Impl;
    std::unique_ptr<Impl> d;
    QSocketNotifier *Events = nullptr;
    QTimer Released;  // looks whether the shortcut's keys are all up
    QString Why;
};

}  // namespace kelpo
