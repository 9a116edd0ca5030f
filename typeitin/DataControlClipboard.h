#pragma once
// The clipboard for pasting what the keyboard cannot type, through the data
// control protocol (zwlr_data_control_manager_v1: KWin, sway and other
// wlroots compositors) on a Wayland connection of its own. A program that
// pastes fetches the selection once and keeps it, so each paste needs a
// selection of its own; this protocol sets one without the keyboard focus,
// which Kelpo no longer has once it has stepped out of the target's way.
#include "PasteClipboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace kelpo {

class DataControlClipboard : public PasteClipboard {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY.
    DataControlClipboard();
    ~DataControlClipboard() override;
    DataControlClipboard(const DataControlClipboard &) = delete;
    DataControlClipboard &operator=(const DataControlClipboard &) = delete;

    // False where the compositor does not offer the protocol.
    bool Available() const;

    void Take() override;
    void Offer(const QString &text) override;
    bool WaitFetched(int ms) override;
    void GiveBack() override;

    // The most a kept clipboard may hold; what is larger is not kept.
    static constexpr qsizetype KeptLimit = 64 * 1024 * 1024;
    // How long the clipboard's owner may take to hand over its content.
    static constexpr int ReadWaitMs = 2000;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kelpo
