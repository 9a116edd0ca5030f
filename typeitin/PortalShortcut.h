#pragma once
// A desktop-wide shortcut through the desktop portal's global shortcuts
// interface (org.freedesktop.portal.GlobalShortcuts over D-Bus): the user
// presses it in another program's window (the form in the browser) and
// Kelpo hears of it. Everything is asynchronous: asking for the shortcut
// never holds up the window, and where the desktop offers no such shortcut
// or turns it down, Problem() says so.
#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class GlobalShortcutsProxy;
class SessionProxy;

namespace kelpo {

// One shortcut as the portal passes it: its id and its properties
// (description, preferred_trigger; trigger_description in the answer).
struct PortalShortcutEntry {
    QString Id;
    QVariantMap Properties;
};

inline QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcutEntry &e)
{
    arg.beginStructure();
    arg << e.Id << e.Properties;
    arg.endStructure();
    return arg;
}

inline const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcutEntry &e)
{
    arg.beginStructure();
    arg >> e.Id >> e.Properties;
    arg.endStructure();
    return arg;
}

class PortalShortcut : public QObject {
    Q_OBJECT

public:
    static constexpr const char *Id = "type-it-in";
    static constexpr const char *PreferredTrigger = "CTRL+ALT+K";
    // How long the portal may take to open the session.
    static constexpr int AnswerWaitMs = 20 * 1000;

    // Talks to the portal on `bus` (the session bus in the program).
    explicit PortalShortcut(const QDBusConnection &bus, QObject *parent = nullptr);
    ~PortalShortcut() override;

    // Asks the desktop for the shortcut; returns at once. Bound() or
    // ProblemChanged() follows.
    void Start();
    // True once the desktop has bound the shortcut.
    bool IsBound() const { return Bound_; }
    // The keys that press it, as the desktop describes them; empty when it
    // does not say.
    QString Trigger() const { return Trigger_; }
    // Why there is no shortcut; empty while there is one (or it is being
    // asked for).
    QString Problem() const { return Why; }

    static QString DescriptionText();
    static QString NoPortalText();
    static QString RefusedText();
    static QString FailedText(const QString &error);

Q_SIGNALS:
    void Bound();
    void ProblemChanged();
    // The user pressed the shortcut.
    void Activated();

private:
    void Created(const portal::Answer &answer);
    void Answered(const portal::Answer &answer);
    void Fail(const QString &why);

    QDBusConnection Bus;
    std::unique_ptr<GlobalShortcutsProxy> Shortcuts;
    portal::Request Asking;
    SessionProxy *Session = nullptr;  // the open session; null: none
    bool Bound_ = false;
    QString Trigger_;
    QString Why;
};

}  // namespace kelpo

Q_DECLARE_METATYPE(kelpo::PortalShortcutEntry)
