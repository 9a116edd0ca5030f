#include "PortalShortcut.h"

#include "portal_globalshortcuts.h"
#include "portal_session.h"

#include <QDBusMetaType>

namespace kelpo {

namespace {

QList<PortalShortcutEntry> Entries(const QVariant &value)
{
    QList<PortalShortcutEntry> out;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> out;
    else
        out = value.value<QList<PortalShortcutEntry>>();
    return out;
}

}  // namespace

PortalShortcut::PortalShortcut(const QDBusConnection &bus, QObject *parent)
    : QObject(parent),
      Bus(bus),
      Shortcuts(std::make_unique<GlobalShortcutsProxy>(portal::Service, portal::DesktopPath, bus)),
      Asking(bus)
{
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    connect(Shortcuts.get(), &GlobalShortcutsProxy::Activated, this,
            [this](const QDBusObjectPath &session, const QString &id) {
                if (Bound_ && session.path() == Session->path() && id == QLatin1String(Id))
                    emit Activated();
            });
}

PortalShortcut::~PortalShortcut()
{
    if (Session)
        Session->Close();
}

void PortalShortcut::Start()
{
    if (Bound_ || Asking.Waiting())
        return;
    Why.clear();
    Asking.Ask({{QStringLiteral("session_handle_token"), portal::NewToken()}},
               [this](const QVariantMap &options) { return Shortcuts->CreateSession(options); }, AnswerWaitMs,
               [this](const portal::Answer &answer) { Created(answer); });
}

// A portal without the interface, and a bus without a portal, answer the
// call with an error.
void PortalShortcut::Created(const portal::Answer &answer)
{
    const QString session = portal::SessionHandle(answer.Results.value(QStringLiteral("session_handle")));
    if (answer.Result == portal::Answer::Failed) {
        Fail(NoPortalText());
        return;
    }
    if (answer.Result != portal::Answer::Granted || session.isEmpty()) {
        Fail(FailedText(QStringLiteral("no session")));
        return;
    }
    Session = new SessionProxy(portal::Service, session, Bus, this);
    connect(Session, &SessionProxy::Closed, this, [this] {
        portal::Release(Session, this);
        Fail(RefusedText());
    });
    const QList<PortalShortcutEntry> shortcuts{
        {QLatin1String(Id),
         {{QStringLiteral("description"), DescriptionText()},
          {QStringLiteral("preferred_trigger"), QLatin1String(PreferredTrigger)}}}};
    // The desktop may show a dialog of its own for it, for as long as the
    // user likes.
    Asking.Ask(
        {},
        [this, shortcuts](const QVariantMap &options) {
            return Shortcuts->BindShortcuts(QDBusObjectPath(Session->path()), shortcuts, QString(), options);
        },
        0, [this](const portal::Answer &a) { Answered(a); });
}

void PortalShortcut::Answered(const portal::Answer &answer)
{
    if (answer.Result == portal::Answer::Failed) {
        Fail(FailedText(answer.Error));
        return;
    }
    bool ours = false;
    for (const PortalShortcutEntry &e : Entries(answer.Results.value(QStringLiteral("shortcuts")))) {
        if (e.Id == QLatin1String(Id)) {
            ours = true;
            Trigger_ = e.Properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    if (answer.Result != portal::Answer::Granted || !ours) {
        Fail(RefusedText());
        return;
    }
    Bound_ = true;
    emit Bound();
}

void PortalShortcut::Fail(const QString &why)
{
    Asking.Cancel();
    Bound_ = false;
    Why = why;
    emit ProblemChanged();
}

QString PortalShortcut::DescriptionText()
{
    return QStringLiteral("Type the current item's script");
}

QString PortalShortcut::NoPortalText()
{
    return QStringLiteral("This desktop offers no shortcut for Type It In: click into the form, then press Type "
                          "in Kelpo.");
}

QString PortalShortcut::RefusedText()
{
    return QStringLiteral("The desktop did not give Type It In its shortcut: click into the form, then press Type "
                          "in Kelpo.");
}

QString PortalShortcut::FailedText(const QString &error)
{
    return QStringLiteral("Type It In could not ask the desktop for its shortcut (%1): click into the form, then "
                          "press Type in Kelpo.")
        .arg(error);
}

}  // namespace kelpo
