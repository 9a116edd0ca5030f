/*
 * Turns one key-with-modifiers chord into a desktop-wide shortcut on an Xlib connection owned by
 * Impl. Grab releases any earlier grab, then grabs the key on the root window once per Caps
 * Lock/Num Lock combination. The socket notifier calls ReadEvents whenever the connection is
 * readable. A press of the grabbed key starts a 10 ms timer, and CheckReleased polls the keymap on
 * each tick until no key of the shortcut is down, then emits Activated once.
 */
#include "X11Shortcut.h"


#include <QKeySequence>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "X11ErrorTrap.h"

namespace kelpo {

namespace {

// Caps Lock and Num Lock change nothing about the shortcut.
constexpr unsigned LockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

struct X11Shortcut::Impl {
    Display *Dpy = nullptr;
    // Zero means nothing is grabbed; Ungrab, ReadEvents and the key test in AnyKeyDown all rely on
    // that.
    KeyCode Key = 0;
    unsigned Modifiers = 0;

    ~Impl()
    {
        if (Dpy)
            XCloseDisplay(Dpy);
    }

    // Is any key of the shortcut down: its key, or a key that sets one of
    // its modifiers?
    bool AnyKeyDown() const
    {
        char keys[32];
        XQueryKeymap(Dpy, keys);
        // The keymap holds one bit per keycode: keycode 37 is byte 4, bit 5. Keycode 0 never
        // counts as down.
        const auto down = [&keys](KeyCode kc) { return kc && (keys[kc / 8] & (1 << (kc % 8))); };
        if (down(Key))
            return true;
        // Row `mod` of the map lists up to max_keypermod keycodes for that modifier, and bit `mod`
        // of Modifiers is the same X mask bit, so Ctrl+Alt (bits 2 and 3) checks rows 2 and 3.
        XModifierKeymap *map = XGetModifierMapping(Dpy);
        bool any = false;
        for (int mod = 0; mod < 8 && !any; ++mod) {
            if (!(Modifiers & (1u << mod)))
                continue;
            for (int i = 0; i < map->max_keypermod && !any; ++i)
                any = down(map->modifiermap[mod * map->max_keypermod + i]);
        }
        XFreeModifiermap(map);
        return any;
    }
};

X11Shortcut::X11Shortcut(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->Dpy = XOpenDisplay(nullptr);
    if (!d->Dpy) {
        Why = QStringLiteral("There is no desktop-wide Type It In shortcut: no X server could be reached.");
        return;
    }
    Events = new QSocketNotifier(ConnectionNumber(d->Dpy), QSocketNotifier::Read, this);
    connect(Events, &QSocketNotifier::activated, this, &X11Shortcut::ReadEvents);
    Released.setInterval(10);
    connect(&Released, &QTimer::timeout, this, &X11Shortcut::CheckReleased);
}

X11Shortcut::~X11Shortcut()
{
    Ungrab();
    delete Events;  // before its connection closes
}

bool X11Shortcut::Grab(const QString &sequence)
{
    if (!d->Dpy)
        return false;
    Ungrab();
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    // Only the first chord is read; a sequence with more chords fails the count test below.
    const QKeyCombination combo = keys.isEmpty() ? QKeyCombination() : keys[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    unsigned modifiers = 0;
    if (mods & Qt::ControlModifier)
        modifiers |= ControlMask;
    if (mods & Qt::AltModifier)
        modifiers |= Mod1Mask;
    if (mods & Qt::ShiftModifier)
        modifiers |= ShiftMask;
    if (mods & Qt::MetaModifier)
        modifiers |= Mod4Mask;
    // Letters and digits: Qt names them by their upper-case character, X
    // by the lower-case keysym.
    const int key = combo.key();
    KeySym sym = NoSymbol;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        sym = XK_a + (key - Qt::Key_A);
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        sym = XK_0 + (key - Qt::Key_0);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        sym = XK_F1 + (key - Qt::Key_F1);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d->Dpy, sym);
    // This rejects a bare key, an unsupported key, a keysym with no keycode on this keyboard, and
    // multi-chord sequences.
    if (keys.count() != 1 || modifiers == 0 || code == 0) {
        Why = QStringLiteral("\"%1\" cannot be the Type It In shortcut: it takes Ctrl, Alt, Shift or the Windows "
                             "key, and one letter, digit or function key.")
                  .arg(sequence);
        return false;
    }
    bool grabbed = false;
    {
        ErrorTrap trap(d->Dpy);
        for (const unsigned lock : LockCombos)
            XGrabKey(d->Dpy, code, modifiers | lock, DefaultRootWindow(d->Dpy), False, GrabModeAsync, GrabModeAsync);
        grabbed = trap.Ok();
    }
    // These are stored even when grabbing failed, so Ungrab can release whichever of the four
    // grabs did succeed.
    d->Key = code;
    d->Modifiers = modifiers;
    if (!grabbed) {
        Ungrab();
        Why = QStringLiteral("Another program uses %1 already, so it cannot be the Type It In shortcut. Choose "
                             "other keys on the Options tab.")
                  .arg(keys.toString(QKeySequence::NativeText));
        return false;
    }
    Why.clear();
    return true;
}

void X11Shortcut::Ungrab()
{
    if (!d->Dpy || !d->Key)
        return;
    for (const unsigned lock : LockCombos)
        XUngrabKey(d->Dpy, d->Key, d->Modifiers | lock, DefaultRootWindow(d->Dpy));
    // Sends the ungrab requests now rather than leaving them in Xlib's buffer.
    XFlush(d->Dpy);
    d->Key = 0;
    d->Modifiers = 0;
    // A pending release check would otherwise emit Activated for a shortcut that is no longer
    // held.
    Released.stop();
}

void X11Shortcut::ReadEvents()
{
    // Xlib may already have read several events into its queue, and those do not make the socket
    // readable again, so all of them are handled here.
    while (XPending(d->Dpy)) {
        XEvent ev;
        XNextEvent(d->Dpy, &ev);
        // Key repeat sends further presses, and each one restarts the timer.
        if (ev.type == KeyPress && d->Key && ev.xkey.keycode == d->Key)
            Released.start();
    }
}

void X11Shortcut::CheckReleased()
{
    if (d->AnyKeyDown())
        return;
    Released.stop();
    emit Activated();
}

}  // namespace kelpo
