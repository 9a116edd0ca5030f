#include "X11SelectionClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kelpo {

namespace {

// X11 names of the text formats beside the MIME ones.
const char *const TextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"};

}  // namespace

struct X11SelectionClipboard::Impl {
    ::Display *Dpy = nullptr;
    Window Owner = 0;
    Atom Clipboard = 0, Targets = 0, AtomType = 0;
    std::unique_ptr<QSocketNotifier> Events;

    QList<std::pair<Atom, QByteArray>> Served;  // target, bytes
    bool Owning = false;
    bool Fetched = false;
    QList<std::pair<QString, QByteArray>> Kept;  // MIME type, bytes

    Impl()
    {
        Dpy = XOpenDisplay(nullptr);
        if (!Dpy)
            return;
        Owner = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
        Clipboard = XInternAtom(Dpy, "CLIPBOARD", False);
        Targets = XInternAtom(Dpy, "TARGETS", False);
        AtomType = XA_ATOM;
        Events = std::make_unique<QSocketNotifier>(ConnectionNumber(Dpy), QSocketNotifier::Read);
        QObject::connect(Events.get(), &QSocketNotifier::activated, [this] { Handle(); });
    }

    ~Impl()
    {
        if (!Dpy)
            return;
        Events.reset();
        XDestroyWindow(Dpy, Owner);
        XCloseDisplay(Dpy);
    }

    // Answers the requests for the selection that have come in.
    void Handle()
    {
        while (XPending(Dpy) > 0) {
            XEvent ev;
            XNextEvent(Dpy, &ev);
            if (ev.type == SelectionClear && ev.xselectionclear.selection == Clipboard)
                Owning = false;
            else if (ev.type == SelectionRequest)
                Answer(ev.xselectionrequest);
        }
    }

    void Answer(const XSelectionRequestEvent &request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        // Old clients name no property: the target's name then serves.
        const Atom property = request.property != None ? request.property : request.target;
        if (Owning && request.selection == Clipboard) {
            if (request.target == Targets) {
                QList<Atom> targets{Targets};
                for (const auto &served : std::as_const(Served))
                    targets.append(served.first);
                XChangeProperty(Dpy, request.requestor, property, AtomType, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(targets.constData()), int(targets.size()));
                reply.xselection.property = property;
            } else {
                for (const auto &served : std::as_const(Served)) {
                    if (served.first != request.target)
                        continue;
                    XChangeProperty(Dpy, request.requestor, property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(served.second.constData()),
                                    int(served.second.size()));
                    reply.xselection.property = property;
                    Fetched = true;
                    break;
                }
            }
        }
        XSendEvent(Dpy, request.requestor, False, NoEventMask, &reply);
        XFlush(Dpy);
    }

    // Owns the selection anew with this content: a new selection for
    // every program, which fetches it afresh.
    void Own(const QList<std::pair<Atom, QByteArray>> &content)
    {
        Served = content;
        Fetched = false;
        Owning = !content.isEmpty();
        XSetSelectionOwner(Dpy, Clipboard, Owning ? Owner : None, CurrentTime);
        XFlush(Dpy);
    }
};

X11SelectionClipboard::X11SelectionClipboard() : d(std::make_unique<Impl>()) {}

X11SelectionClipboard::~X11SelectionClipboard() = default;

bool X11SelectionClipboard::Available() const
{
    return d->Dpy != nullptr;
}

void X11SelectionClipboard::Take()
{
    d->Kept.clear();
    if (const QMimeData *now = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : now->formats())
            d->Kept.append({format, now->data(format)});
    }
}

void X11SelectionClipboard::Offer(const QString &text)
{
    if (!d->Dpy)
        return;
    QList<std::pair<Atom, QByteArray>> content;
    for (const char *target : TextTargets)
        content.append({XInternAtom(d->Dpy, target, False), text.toUtf8()});
    d->Own(content);
}

bool X11SelectionClipboard::WaitFetched(int ms)
{
    return d->Dpy && WaitUntil(
                         [this] {
                             d->Handle();
                             return d->Fetched;
                         },
                         ms);
}

void X11SelectionClipboard::GiveBack()
{
    if (!d->Dpy)
        return;
    QList<std::pair<Atom, QByteArray>> content;
    for (const auto &kept : std::as_const(d->Kept)) {
        content.append({XInternAtom(d->Dpy, kept.first.toUtf8().constData(), False), kept.second});
        if (kept.first == QLatin1String("text/plain;charset=utf-8") || kept.first == QLatin1String("text/plain"))
            content.append({XInternAtom(d->Dpy, "UTF8_STRING", False), kept.second});
    }
    d->Own(content);
    d->Kept.clear();
}

}  // namespace kelpo
