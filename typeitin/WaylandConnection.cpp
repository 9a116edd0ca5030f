#include "WaylandConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <wayland-client.h>

namespace kelpo {

bool WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void WaylandConnection::Announced(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version)
{
    auto *self = static_cast<WaylandConnection *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->SeatName == 0) {
        self->SeatName = name;
    } else if (std::strcmp(interface, self->Wanted->name) == 0 && self->GlobalName == 0) {
        self->GlobalName = name;
        self->Version = std::min(version, self->MaxVersion);
    }
}

WaylandConnection::WaylandConnection(const QString &displayName, const wl_interface *interface, uint32_t maxVersion)
    : Wanted(interface), MaxVersion(maxVersion)
{
    const QByteArray name = displayName.toLocal8Bit();
    Display = wl_display_connect(displayName.isEmpty() ? nullptr : name.constData());
    if (!Display)
        return;
    static const wl_registry_listener listener = {&WaylandConnection::Announced, &WaylandConnection::Removed};
    Registry = wl_display_get_registry(Display);
    wl_registry_add_listener(Registry, &listener, this);
    if (wl_display_roundtrip(Display) < 0 || SeatName == 0 || GlobalName == 0) {
        Close();
        return;
    }
    Seat = static_cast<wl_seat *>(wl_registry_bind(Registry, SeatName, &wl_seat_interface, 1));
    Global = wl_registry_bind(Registry, GlobalName, Wanted, Version);
}

WaylandConnection::~WaylandConnection()
{
    Close();
}

void WaylandConnection::Close()
{
    if (!Display)
        return;
    if (Seat)
        wl_seat_destroy(Seat);
    if (Registry)
        wl_registry_destroy(Registry);
    wl_display_flush(Display);
    wl_display_disconnect(Display);
    Seat = nullptr;
    Global = nullptr;
    Registry = nullptr;
    Display = nullptr;
}

}  // namespace kelpo
