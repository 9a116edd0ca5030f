#include "PortalKeyboard.h"

#include "Player.h"
#include "PortalRequest.h"
#include "WaylandKeyboard.h"
#include "portal_remotedesktop.h"
#include "portal_session.h"

#include <QEventLoop>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <xkbcommon/xkbcommon.h>

namespace kelpo {

namespace {

// How long a plain method call (no dialog behind it) may take.
constexpr int CallTimeoutMs = 10 * 1000;

// The device types of SelectDevices and Start: the keyboard.
constexpr uint KeyboardDevice = 1;
// persist_mode: keep the permission until the user takes it back.
constexpr uint PersistUntilRevoked = 2;

// Keysyms this keyboard presses itself: a warm-up Shift, the Ctrl of Ctrl+V,
// and the keys of a tab and a line break.
const quint32 ShiftL = NamedKeyOf(vk::Shift)->Keysym;
const quint32 ControlL = NamedKeyOf(vk::Control)->Keysym;
const quint32 TabSym = NamedKeyOf(vk::Tab)->Keysym;
const quint32 ReturnSym = NamedKeyOf(vk::Return)->Keysym;

quint32 KeysymOfKey(int virtualKey)
{
    if (const NamedKey *key = NamedKeyOf(virtualKey))
        return key->Keysym;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return quint32(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9')
        return quint32(virtualKey);
    return 0;
}

// Tab and line breaks are typed with their keys, which every layout has.
quint32 KeysymOfControl(char32_t ch)
{
    switch (ch) {
    case U'\t': return TabSym;
    case U'\n':
    case U'\r': return ReturnSym;
    default: return 0;
    }
}

// The character each keysym of a layout types, with the keysym to send for
// it: the first key that has it, on the lowest shift level the portal can
// reach (levels 1 to 4: plain, Shift, AltGr, Shift+AltGr).
QHash<char32_t, quint32> LayoutKeysyms(const KeyboardLayout &layout)
{
    QHash<char32_t, quint32> out;
    xkb_context *context = xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context)
        return out;
    QByteArray text = layout.Keymap;
    text.append('\0');
    xkb_keymap *keymap =
        xkb_keymap_new_from_string(context, text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap) {
        const xkb_keycode_t first = xkb_keymap_min_keycode(keymap);
        const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
        for (xkb_level_index_t level = 0; level < 4; ++level) {
            for (xkb_keycode_t key = first; key <= last; ++key) {
                const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
                if (layouts == 0)
                    continue;
                const xkb_layout_index_t group = layout.Group % layouts;
                if (level >= xkb_keymap_num_levels_for_key(keymap, key, group))
                    continue;
                const xkb_keysym_t *syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms);
                for (int i = 0; i < n; ++i) {
                    const char32_t ch = xkb_keysym_to_utf32(syms[i]);
                    if (ch != 0 && !out.contains(ch))
                        out.insert(ch, syms[i]);
                }
            }
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return out;
}

// The characters with no key in `keysyms`, each once, in their order;
// none when the layout is not known (no keysyms at all).
QVector<char32_t> Missing(const QVector<char32_t> &characters, const QHash<char32_t, quint32> &keysyms)
{
    QVector<char32_t> missing;
    if (keysyms.isEmpty())
        return missing;
    for (const char32_t ch : characters) {
        if (KeysymOfControl(ch) == 0 && !keysyms.contains(ch) && !missing.contains(ch))
            missing.append(ch);
    }
    return missing;
}

}  // namespace

// The D-Bus side: getting ready (the requests that open a session), the
// session and its end, and the keys.
class PortalKeyboard::Impl : public QObject {
public:
    Impl(PortalKeyboard &owner, const QDBusConnection &bus)
        : Owner(owner), Bus(bus), Remote(portal::Service, portal::DesktopPath, bus), Asking(bus)
    {
        Remote.setTimeout(CallTimeoutMs);
        RetryPause.setSingleShot(true);
        connect(&RetryPause, &QTimer::timeout, this, [this] { CreateSession(); });
    }
    ~Impl() override { Close(); }

    PortalKeyboard &Owner;
    QDBusConnection Bus;
    RemoteDesktopProxy Remote;
    portal::Request Asking;
    QTimer RetryPause;
    std::function<void(bool)> Ready;  // the GetReady waiting; empty: none
    bool Retried = false;             // a failed Start has been tried again
    uint InterfaceVersion = 0;
    SessionProxy *Session = nullptr;  // the open session; null: none
    bool Started = false;   // the session may type (Start granted)
    bool Fresh = false;     // no key sent in this session yet
    bool Stopped = false;
    bool Typing = false;
    QString Why;
    QHash<char32_t, quint32> Keysyms;  // of the layout in use this run
    bool Pasting = false;              // characters the layout lacks are pasted
    bool Primed = false;               // the session's keyboard has been used
    QSet<quint32> Held;

    QString Describe(const portal::Answer &a, int timeoutMs) const
    {
        switch (a.Result) {
        case portal::Answer::Granted: return QString();
        case portal::Answer::Refused: return RefusedText();
        case portal::Answer::NoAnswer: return NoAnswerText(timeoutMs);
        case portal::Answer::Ended:
        case portal::Answer::Failed: break;
        }
        return FailedText(a.Error);
    }

    // Getting ready: CreateSession, SelectDevices (the keyboard) and Start,
    // which shows the permission dialog, each on the answer to the one
    // before. A Start the desktop failed is tried once more after a pause,
    // on a new session: the portal closes a session whose Start failed, and
    // a KDE backend that has just been started fails the first Start and
    // grants the next.
    void CreateSession()
    {
        Asking.Ask({{QStringLiteral("session_handle_token"), portal::NewToken()}},
                   [this](const QVariantMap &options) { return Remote.CreateSession(options); }, AnswerWaitMs,
                   [this](const portal::Answer &a) {
                       const QString session = portal::SessionHandle(a.Results.value(QStringLiteral("session_handle")));
                       if (a.Result != portal::Answer::Granted || session.isEmpty()) {
                           Fail(a.Result == portal::Answer::Granted ? FailedText(QStringLiteral("no session"))
                                                                    : Describe(a, AnswerWaitMs));
                           return;
                       }
                       Session = new SessionProxy(portal::Service, session, Bus, this);
                       connect(Session, &SessionProxy::Closed, this, [this] { Lost(); });
                       SelectDevices();
                   });
    }

    void SelectDevices()
    {
        QVariantMap select{{QStringLiteral("types"), KeyboardDevice}};
        if (InterfaceVersion >= 2) {
            select.insert(QStringLiteral("persist_mode"), PersistUntilRevoked);
            const QString token = Owner.RestoreToken ? Owner.RestoreToken() : QString();
            if (!token.isEmpty())
                select.insert(QStringLiteral("restore_token"), token);
        }
        Asking.Ask(
            select,
            [this](const QVariantMap &options) { return Remote.SelectDevices(SessionPath(), options); },
            AnswerWaitMs, [this](const portal::Answer &a) {
                if (a.Result == portal::Answer::Granted)
                    Start();
                else
                    Fail(Describe(a, AnswerWaitMs));
            });
    }

    void Start()
    {
        const int waitMs = Owner.PermissionTimeoutMs;
        Asking.Ask(
            {}, [this](const QVariantMap &options) { return Remote.Start(SessionPath(), QString(), options); },
            waitMs, [this, waitMs](portal::Answer a) {
                if (a.Result == portal::Answer::Ended && !Retried) {
                    Retried = true;
                    Close();
                    RetryPause.start(RetryPauseMs);
                    return;
                }
                if (a.Result == portal::Answer::Granted &&
                    !(a.Results.value(QStringLiteral("devices")).toUInt() & KeyboardDevice))
                    a.Result = portal::Answer::Refused;  // a session without the keyboard
                if (a.Result == portal::Answer::Granted && !Session)
                    a.Result = portal::Answer::Failed;  // closed while the user was asked
                if (a.Result != portal::Answer::Granted) {
                    Fail(Describe(a, waitMs));
                    return;
                }
                const QString token = a.Results.value(QStringLiteral("restore_token")).toString();
                if (InterfaceVersion >= 2 && !token.isEmpty() && Owner.KeepRestoreToken)
                    Owner.KeepRestoreToken(token);
                Fresh = true;
                Primed = false;
                Started = true;
                Why.clear();  // what a GetReady meanwhile was told
                Finish(true);
            });
    }

    QDBusObjectPath SessionPath() const { return QDBusObjectPath(Session ? Session->path() : QString()); }

    void Fail(const QString &why)
    {
        Close();
        Why = why;
        Finish(false);
    }

    void Finish(bool ready)
    {
        const std::function<void(bool)> done = std::move(Ready);
        Ready = nullptr;
        done(ready);
    }

    void Close()
    {
        if (Session)
            Session->Close();
        Forget();
    }

    void Forget()
    {
        portal::Release(Session, this);
        Started = false;
        Held.clear();
    }

    // The session ended under the keys: typing stops for the rest of the run
    // and the next run asks again.
    void Lost()
    {
        Forget();
        if (Typing && !Stopped) {
            Stopped = true;
            Why = ClosedText();
        }
    }

    void Key(quint32 keysym, bool down)
    {
        if (!Started || Stopped || keysym == 0)
            return;
        QDBusPendingReply<> reply = Remote.NotifyKeyboardKeysym(SessionPath(), {}, int(keysym), down ? 1 : 0);
        reply.waitForFinished();
        if (reply.isError()) {
            Lost();
            return;
        }
        if (down)
            Held.insert(keysym);
        else
            Held.remove(keysym);
    }

    // The keysyms of the layout in use. The harmless key comes first: on a
    // desktop without a keyboard of its own the seat has one (and a layout
    // to read) only once the session's keyboard has been used.
    // `typing`: the keys go to the target next. A harmless key pressed before
    // that (while Kelpo still has the focus, to read the layout) leaves the
    // session fresh: the first keys after the focus moved are lost all the
    // same.
    QHash<char32_t, quint32> KeysymsNow(const std::function<KeyboardLayout()> &layoutNow, bool typing)
    {
        if (Started && (typing ? Fresh : !Primed)) {
            Primed = true;
            Fresh = Fresh && !typing;
            Key(ShiftL, true);
            Key(ShiftL, false);
            Pause(WarmUpMs);
        }
        const KeyboardLayout layout = layoutNow ? layoutNow() : KeyboardLayout();
        return layout.Keymap.isEmpty() ? QHash<char32_t, quint32>() : LayoutKeysyms(layout);
    }

    void Pause(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

PortalKeyboard::PortalKeyboard(const QDBusConnection &bus) : d(std::make_unique<Impl>(*this, bus))
{
    if (d->Bus.isConnected())
        d->InterfaceVersion = d->Remote.version();
}

PortalKeyboard::~PortalKeyboard() = default;

uint PortalKeyboard::Version() const
{
    return d->InterfaceVersion;
}

bool PortalKeyboard::Available() const
{
    return d->InterfaceVersion > 0;
}

QString PortalKeyboard::Problem() const
{
    return Available() ? d->Why : WaylandKeyboard::NoProtocolText();
}

void PortalKeyboard::GetReady(std::function<void(bool)> done)
{
    d->Why.clear();
    d->Stopped = false;
    if (!Available() || d->Started) {
        done(d->Started);
        return;
    }
    if (d->Ready) {
        d->Why = StillAskingText();
        done(false);
        return;
    }
    d->Ready = std::move(done);
    d->Retried = false;
    d->CreateSession();
}

void PortalKeyboard::CancelGetReady()
{
    if (!d->Ready)
        return;
    d->Ready = nullptr;
    d->Asking.Cancel();
    d->RetryPause.stop();
    d->Close();
}

bool PortalKeyboard::BringToFront(quint64)
{
    return d->Started;
}

void PortalKeyboard::Prepare(const QVector<char32_t> &characters)
{
    d->Stopped = false;
    d->Why.clear();
    d->Typing = true;
    d->Keysyms = d->KeysymsNow(Layout, true);
    // Unless they are to be pasted, characters the layout lacks stop the run
    // before anything is typed.
    const QVector<char32_t> missing = d->Pasting ? QVector<char32_t>() : Missing(characters, d->Keysyms);
    if (!missing.isEmpty() && !d->Stopped) {
        d->Stopped = true;
        d->Why = NotOnLayoutText(missing);
    }
}

void PortalKeyboard::KeyEvent(int virtualKey, bool down)
{
    d->Key(KeysymOfKey(virtualKey), down);
}

void PortalKeyboard::TypeUnmapped(char32_t ch)
{
    quint32 keysym = KeysymOfControl(ch);
    if (keysym == 0)
        keysym = d->Keysyms.value(ch, 0);
    if (keysym == 0)
        keysym = xkb_utf32_to_keysym(ch);
    d->Key(keysym, true);
    d->Key(keysym, false);
}

bool PortalKeyboard::Interrupted() const
{
    return d->Stopped;
}

void PortalKeyboard::FinishTyping()
{
    const QSet<quint32> held = d->Held;
    for (const quint32 keysym : held)
        d->Key(keysym, false);
    d->Typing = false;
    d->Keysyms.clear();
}

QVector<char32_t> PortalKeyboard::Untypable(const QVector<char32_t> &characters)
{
    if (!d->Started || !Clipboard)
        return {};
    return Missing(characters, d->KeysymsNow(Layout, false));
}

void PortalKeyboard::PasteUntypable(bool on)
{
    if (!Clipboard || on == d->Pasting)
        return;
    d->Pasting = on;
    if (on)
        Clipboard->Take();
    else
        Clipboard->GiveBack();
}

bool PortalKeyboard::PasteText(const QString &text)
{
    if (d->Stopped)
        return false;
    if (!d->Pasting) {
        QVector<char32_t> missing;
        for (const char32_t ch : text.toUcs4())
            if (!missing.contains(ch))
                missing.append(ch);
        d->Stopped = true;
        d->Why = NotOnLayoutText(missing);
        return false;
    }
    // The compositor hands the new selection to the target on its own
    // time; a Ctrl+V before that would paste the one before.
    Clipboard->Offer(text);
    d->Pause(PasteSettleMs);
    d->Key(ControlL, true);
    d->Key(XKB_KEY_v, true);
    d->Key(XKB_KEY_v, false);
    d->Key(ControlL, false);
    if (!Clipboard->WaitFetched(PasteWaitMs)) {
        d->Stopped = true;
        d->Why = PasteFailedText();
        return false;
    }
    d->Pause(PasteSettleMs);
    return !d->Stopped;
}

QVector<char32_t> PortalKeyboard::NotOnLayout(const QVector<char32_t> &characters, const KeyboardLayout &layout)
{
    return Missing(characters, layout.Keymap.isEmpty() ? QHash<char32_t, quint32>() : LayoutKeysyms(layout));
}

QString PortalKeyboard::PasteFailedText()
{
    return QStringLiteral("Typing stopped because the window did not take the pasted characters (some fields "
                          "refuse pasting), so the text is incomplete.\nCheck the form and type the rest yourself.");
}

QString PortalKeyboard::RefusedText()
{
    return QStringLiteral("Type It In may not type into the window you came from: the desktop's permission to "
                          "control the keyboard was not given, so nothing was typed.\nPress Type again and allow "
                          "it to let Kelpo type.");
}

QString PortalKeyboard::FailedText(const QString &error)
{
    // An X11 window in this session is typed into through the same portal:
    // only an X11 session does without it.
    const QString failed = error.isEmpty() ? QStringLiteral("failed") : QStringLiteral("failed (%1)").arg(error);
    return QStringLiteral("This desktop could not type into the window you came from, so nothing was typed: the "
                          "desktop portal that lets programs type %1.\nType the text yourself, or log in to an X11 "
                          "session of your desktop, where Type It In types without the portal.")
        .arg(failed);
}

QString PortalKeyboard::NoAnswerText(int timeoutMs)
{
    const int seconds = (timeoutMs + 999) / 1000;
    const QString wait = seconds >= 120 ? QStringLiteral("%1 minutes").arg(seconds / 60)
                         : seconds == 1 ? QStringLiteral("a second")
                                        : QStringLiteral("%1 seconds").arg(seconds);
    return QStringLiteral("The desktop did not answer Type It In's request to type into the window you came from "
                          "within %1, so nothing was typed.\nPress Type again to ask once more.")
        .arg(wait);
}

QString PortalKeyboard::StillAskingText()
{
    return QStringLiteral("Type It In is still waiting for the desktop's permission to type.\nAnswer the "
                          "desktop's question first.");
}

QString PortalKeyboard::ClosedText()
{
    return QStringLiteral("Typing stopped because the desktop ended Type It In's permission to type, so the text "
                          "may be incomplete.\nCheck the form, then press Type again: the desktop will ask for "
                          "the permission again.");
}

QString PortalKeyboard::NotOnLayoutText(const QVector<char32_t> &missing)
{
    return QStringLiteral("Type It In cannot type %1 into this window: the keyboard layout in use has no key for "
                          "%2, and this desktop types only what the layout has. Nothing was typed.\nSwitch to a "
                          "layout that has %2, or type %3 yourself.")
        .arg(Player::Shown(missing),
             missing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
             missing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

}  // namespace kelpo

