#include "WaylandWindowList.h"

#include <QByteArray>

#include <algorithm>
#include <map>
#include <poll.h>

#include <wayland-client.h>

#include "WaylandConnection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace kelpo {

struct WaylandWindowList::Impl {
    // A window as the compositor last reported it complete (its "done");
    // the events before that go to the pending fields.
    struct Toplevel {
        Impl *Owner = nullptr;
        quint64 Id = 0;
        zwlr_foreign_toplevel_handle_v1 *Handle = nullptr;
        QString AppId, PendingAppId;
        bool Activated = false, PendingActivated = false;
    };

    WaylandConnection Wl;
    zwlr_foreign_toplevel_manager_v1 *Manager = nullptr;
    std::map<quint64, std::unique_ptr<Toplevel>> Windows;
    quint64 LastId = 0;

    static void NewToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *self = static_cast<Impl *>(data);
        auto window = std::make_unique<Toplevel>();
        window->Owner = self;
        window->Id = ++self->LastId;
        window->Handle = handle;
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            &Impl::Title, &Impl::ApplicationId, &Impl::OutputEnter, &Impl::OutputLeave,
            &Impl::State, &Impl::Done,          &Impl::Closed,      &Impl::Parent,
        };
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, window.get());
        self->Windows.emplace(window->Id, std::move(window));
    }
    static void Finished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
    {
        auto *self = static_cast<Impl *>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->Manager = nullptr;
    }

    static void Title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void ApplicationId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
    {
        static_cast<Toplevel *>(data)->PendingAppId = QString::fromUtf8(appId);
    }
    static void OutputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void OutputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void State(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
    {
        const auto *begin = static_cast<const uint32_t *>(states->data);
        const auto *end = begin + states->size / sizeof(uint32_t);
        static_cast<Toplevel *>(data)->PendingActivated =
            std::find(begin, end, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
    }
    static void Done(void *data, zwlr_foreign_toplevel_handle_v1 *)
    {
        auto *window = static_cast<Toplevel *>(data);
        window->AppId = window->PendingAppId;
        window->Activated = window->PendingActivated;
    }
    static void Closed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *window = static_cast<Toplevel *>(data);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        window->Owner->Windows.erase(window->Id);
    }
    static void Parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

    explicit Impl(const QString &displayName) : Wl(displayName, &zwlr_foreign_toplevel_manager_v1_interface, 3)
    {
        if (!Wl.IsOpen())
            return;
        Manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(Wl.Global);
        static const zwlr_foreign_toplevel_manager_v1_listener managerListener = {&Impl::NewToplevel,
                                                                                  &Impl::Finished};
        zwlr_foreign_toplevel_manager_v1_add_listener(Manager, &managerListener, this);
        // The windows open now, each with its first state.
        if (wl_display_roundtrip(Wl.Display) < 0)
            Close();
    }

    ~Impl() { Close(); }

    void Close()
    {
        if (!Wl.IsOpen())
            return;
        for (auto &entry : Windows)
            zwlr_foreign_toplevel_handle_v1_destroy(entry.second->Handle);
        Windows.clear();
        if (Manager)
            zwlr_foreign_toplevel_manager_v1_destroy(Manager);
        Manager = nullptr;
        Wl.Close();
    }

    // Reads and handles the events that have arrived, without waiting. A
    // broken connection empties the list.
    void Refresh()
    {
        wl_display *display = Wl.Display;
        if (!display)
            return;
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&fd, 1, 0) > 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        if (wl_display_dispatch_pending(display) < 0 || wl_display_get_error(display) != 0)
            Close();
    }

    const Toplevel *Find(quint64 window) const
    {
        const auto it = Windows.find(window);
        return it == Windows.end() ? nullptr : it->second.get();
    }
};

WaylandWindowList::WaylandWindowList() : d(std::make_unique<Impl>(QString())) {}

WaylandWindowList::WaylandWindowList(const QString &displayName) : d(std::make_unique<Impl>(displayName)) {}

WaylandWindowList::~WaylandWindowList() = default;

bool WaylandWindowList::Available() const
{
    return d->Wl.IsOpen() && d->Manager;
}

void WaylandWindowList::Refresh()
{
    d->Refresh();
}

quint64 WaylandWindowList::ActiveWindow() const
{
    for (const auto &entry : d->Windows)
        if (entry.second->Activated)
            return entry.first;
    return 0;
}

QString WaylandWindowList::AppId(quint64 window) const
{
    const Impl::Toplevel *w = d->Find(window);
    return w ? w->AppId : QString();
}

bool WaylandWindowList::IsOpen(quint64 window) const
{
    return d->Find(window) != nullptr;
}

void WaylandWindowList::Activate(quint64 window)
{
    const Impl::Toplevel *w = d->Find(window);
    if (!w || !d->Wl.Seat)
        return;
    zwlr_foreign_toplevel_handle_v1_activate(w->Handle, d->Wl.Seat);
    wl_display_flush(d->Wl.Display);
}

}  // namespace kelpo
