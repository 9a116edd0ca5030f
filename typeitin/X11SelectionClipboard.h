#pragma once
// The clipboard for pasting what the keyboard cannot type, as the owner of
// the X11 clipboard selection on an X connection of its own (XWayland in a
// Wayland session). An X program may own the selection without the focus,
// and GNOME hands an X11 selection on to its Wayland windows, so each paste
// gets a selection of its own there too (a program keeps the selection it
// fetched once). The user's content is kept through Qt's clipboard while
// Kelpo still has the focus, and served again from here afterwards.
#include "PasteClipboard.h"

#include <QString>
#include <memory>

namespace kelpo {

class X11SelectionClipboard : public PasteClipboard {
public:
    // Connects to the X server named by DISPLAY.
    X11SelectionClipboard();
    ~X11SelectionClipboard() override;
    X11SelectionClipboard(const X11SelectionClipboard &) = delete;
    X11SelectionClipboard &operator=(const X11SelectionClipboard &) = delete;

    bool Available() const;

    void Take() override;
    void Offer(const QString &text) override;
    bool WaitFetched(int ms) override;
    void GiveBack() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kelpo
