#pragma once
// A pointer for a headless wlroots compositor, which has none of its own:
// clicks at points of the screen through the virtual pointer protocol, on
// a Wayland connection of its own (WAYLAND_DISPLAY).
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

namespace kelpo {

class VirtualPointer {
public:
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    bool Available() const;
    // A left click at `at` on a screen of size `screen`; false when the
    // connection broke. `releasing` is called just before the button goes
    // up, where a button acts on the click.
    bool Click(const QPoint &at, const QSize &screen, const std::function<void()> &releasing = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kelpo
