#!/usr/bin/python3
"""A keyboard through the desktop portal's remote desktop, as a program that
types asks for it (the portal on the session bus).
usage: portal_keys.py probe
         asks for a keyboard until the portal grants one (a freshly started KDE portal
         turns down the first sessions), then closes it again
       portal_keys.py press KEYSYM[+KEYSYM]...
         presses and releases each keysym (numbers, as 0xff0d for Return) in turn, those
         joined by + together (0xffe3+0x76 is Ctrl+V), after a
         Shift press and a pause (mutter loses the first keys of a new session)
       portal_keys.py type TEXT
         gets a keyboard the same way, prints "ready", then for each line on its input
         types TEXT, one keysym per character (a tab is the Tab key), and prints the moment
         of its first key (ms on the monotonic clock); headless GNOME never answers a Start
         while XWayland has the focus, so one session serves every window
Exits 0 once done."""
import random, sys, time
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
sender = bus.get_unique_name()[1:].replace('.', '_')
loop = GLib.MainLoop()

def call(path, interface, method, signature, args):
    return bus.call_sync('org.freedesktop.portal.Desktop', path, interface, method,
                         GLib.Variant(signature, args), None, Gio.DBusCallFlags.NONE, 10000, None)

def request(method, signature, args, options):
    token = 'kelpoprobe%d' % random.randint(0, 1 << 30)
    answer = {}
    def response(_bus, _sender, _path, _interface, _signal, parameters):
        answer['code'], answer['results'] = parameters.unpack()
        loop.quit()
    sub = bus.signal_subscribe(None, 'org.freedesktop.portal.Request', 'Response',
                               '/org/freedesktop/portal/desktop/request/%s/%s' % (sender, token), None,
                               Gio.DBusSignalFlags.NONE, response)
    options['handle_token'] = GLib.Variant('s', token)
    call('/org/freedesktop/portal/desktop', 'org.freedesktop.portal.RemoteDesktop', method, signature,
         tuple(args) + (options,))
    timer = GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    if 'code' in answer:
        GLib.source_remove(timer)
    bus.signal_unsubscribe(sub)
    return answer.get('code', 'no answer'), answer.get('results', {})

def session(attempt):
    code, results = request('CreateSession', '(a{sv})', [],
                            {'session_handle_token': GLib.Variant('s', 'kelposession%d' % attempt)})
    if code != 0:
        sys.exit('CreateSession: %s' % code)
    handle = results['session_handle']
    code, _ = request('SelectDevices', '(oa{sv})', [handle], {'types': GLib.Variant('u', 1)})
    if code == 0:
        code, results = request('Start', '(osa{sv})', [handle, ''], {})
    return handle, code == 0 and results.get('devices', 0) & 1, code


def key(handle, keysym, pressed):
    call('/org/freedesktop/portal/desktop', 'org.freedesktop.portal.RemoteDesktop', 'NotifyKeyboardKeysym',
         '(oa{sv}iu)', (handle, {}, keysym, 1 if pressed else 0))


mode = sys.argv[1] if len(sys.argv) > 1 else ''
if mode == 'probe':
    for attempt in range(1, 41):
        handle, granted, code = session(attempt)
        call(handle, 'org.freedesktop.portal.Session', 'Close', '()', ())
        if granted:
            print('keyboard granted at try %d' % attempt)
            sys.exit(0)
        print('try %d: %s' % (attempt, code))
        time.sleep(0.25)
    sys.exit('the portal granted no keyboard')
elif mode in ('press', 'type') and len(sys.argv) > 2:
    handle, granted, code = session(0)
    if not granted:
        sys.exit('the portal granted no keyboard: %s' % code)
    key(handle, 0xffe1, True)
    key(handle, 0xffe1, False)
    time.sleep(0.3)

    def press(chords):
        for keysyms in chords:
            for keysym in keysyms:
                key(handle, keysym, True)
            for keysym in reversed(keysyms):
                key(handle, keysym, False)

    if mode == 'press':
        press([[int(k, 0) for k in chord.split('+')] for chord in sys.argv[2:]])
    else:
        print('ready', flush=True)
        while sys.stdin.readline():
            print(round(time.monotonic() * 1000), flush=True)
            press([[0xff09 if c == '\t' else ord(c) if ord(c) < 0x100 else 0x1000000 + ord(c)] for c in sys.argv[2]])
    time.sleep(0.2)
    call(handle, 'org.freedesktop.portal.Session', 'Close', '()', ())
    sys.exit(0)
sys.exit(__doc__)
