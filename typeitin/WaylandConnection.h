#pragma once
// A Wayland connection of the program's own, beside Qt's, with the seat and
// the one protocol global a Type It In service needs (the virtual keyboard,
// the window list, the clipboard). Its owner makes and destroys the
// protocol's objects; the connection binds and releases the rest.
#include <QByteArray>
#include <QString>

#include <cstdint>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace kelpo {

// Writes all of `bytes` to a file descriptor handed over a connection (a
// keymap, a clipboard's content); false when the other end went away.
bool WriteAll(int fd, const QByteArray &bytes);

class WaylandConnection {
public:
    // Connects to the compositor named by `displayName` (WAYLAND_DISPLAY
    // when empty) and binds its seat and its global of `interface`, at
    // `maxVersion` or the compositor's, whichever is lower. Not open when
    // either is missing.
    WaylandConnection(const QString &displayName, const wl_interface *interface, uint32_t maxVersion);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    bool IsOpen() const { return Display != nullptr; }
    // Releases the seat and the global's binding and disconnects; the owner
    // destroys the global and its own objects first.
    void Close();

    wl_display *Display = nullptr;
    wl_seat *Seat = nullptr;
    void *Global = nullptr;  // the bound global, to be cast to its type
    uint32_t Version = 0;    // the version it was bound at

private:
    static void Announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void Removed(void *, wl_registry *, uint32_t) {}

    wl_registry *Registry = nullptr;
    const wl_interface *Wanted;
    uint32_t MaxVersion;
    uint32_t SeatName = 0, GlobalName = 0;
};

}  // namespace kelpo
