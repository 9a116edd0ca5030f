/*
 * Keeps a Wayland connection of its own, with a data control device on which the compositor
 * announces offers and the current selection. Take refreshes that selection and reads each of its
 * formats through a pipe into Kept. Offer and GiveBack both go through SetSelection, which makes a
 * new source; when a program pastes, the compositor's request reaches Send, which writes the
 * matching bytes and sets Fetched. A socket notifier dispatches incoming events, so requests keep
 * being answered between calls and after the run. The expected order is Take, then Offer and
 * WaitFetched for each paste, then GiveBack.
 */
#include "DataControlClipboard.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wayland-client.h>

#include "WaylandConnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace kelpo {

namespace {

// The formats a text is offered in.
const char *const TextFormats[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

using Content = QList<std::pair<QByteArray, QByteArray>>;  // format, bytes

}  // namespace

struct DataControlClipboard::Impl {
    WaylandConnection Wl;
    // Null once Close has run; every method checks it before touching the connection.
    wl_display *Display = nullptr;  // Wl's while it is usable
    zwlr_data_control_manager_v1 *Manager = nullptr;
    zwlr_data_control_device_v1 *Device = nullptr;
    std::unique_ptr<QSocketNotifier> Events;

    // The selection as the compositor last announced it, with its formats.
    zwlr_data_control_offer_v1 *Selection = nullptr;
    QList<QByteArray> SelectionFormats;
    // Offers announced but not yet made the selection, with their formats.
    QList<std::pair<zwlr_data_control_offer_v1 *, QList<QByteArray>>> Announced;

    // The selection set here and what it hands out.
    zwlr_data_control_source_v1 *Source = nullptr;
    // The formats and bytes the current Source hands out. SetSelection replaces them.
    Content Served;
    // Set by Send once it has written a matching format. Cleared by each SetSelection, so
    // WaitFetched sees only pastes of the newest offer.
    bool Fetched = false;
    Content Kept;  // the user's content, from Take

    // Formats arrive after DataOffer registered the offer. A format for an offer no longer in
    // Announced is dropped.
    static void OfferFormat(void *data, zwlr_data_control_offer_v1 *offer, const char *format)
    {
        auto *self = static_cast<Impl *>(data);
        for (auto &announced : self->Announced)
            if (announced.first == offer)
                announced.second.append(format);
    }
    // The offer is listed before its listener is set, so OfferFormat has an entry to append to.
    static void DataOffer(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
    {
        static const zwlr_data_control_offer_v1_listener listener = {&Impl::OfferFormat};
        auto *self = static_cast<Impl *>(data);
        self->Announced.append(std::make_pair(offer, QList<QByteArray>()));
        zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
    }
    // The offer may be null when the selection was cleared; SelectionFormats then stays empty. Its
    // formats move out of Announced, and the previous selection's offer is destroyed.
    static void SelectionChanged(void *data, zwlr_data_control_device_v1 *, zwlr_data_control_offer_v1 *offer)
    {
        auto *self = static_cast<Impl *>(data);
        if (self->Selection)
            zwlr_data_control_offer_v1_destroy(self->Selection);
        self->Selection = offer;
        self->SelectionFormats.clear();
        for (qsizetype i = 0; i < self->Announced.size(); ++i) {
            if (self->Announced[i].first == offer) {
                self->SelectionFormats = self->Announced.takeAt(i).second;
                break;
            }
        }
    }
    // With Device null, SetSelection does nothing from here on.
    static void Finished(void *data, zwlr_data_control_device_v1 *)
    {
        auto *self = static_cast<Impl *>(data);
        zwlr_data_control_device_v1_destroy(self->Device);
        self->Device = nullptr;
    }
    // Only the current Source answers. A stale source or a format not offered gets a pipe closed
    // with nothing written. The fd is closed in every case.
    static void Send(void *data, zwlr_data_control_source_v1 *source, const char *format, int32_t fd)
    {
        auto *self = static_cast<Impl *>(data);
        if (source == self->Source) {
            for (const auto &served : std::as_const(self->Served)) {
                if (served.first == format) {
                    WriteAll(fd, served.second);
                    self->Fetched = true;
                    break;
                }
            }
        }
        close(fd);
    }
    // Source is reset only if the cancelled source is the current one. An older source is still
    // destroyed.
    static void Cancelled(void *data, zwlr_data_control_source_v1 *source)
    {
        auto *self = static_cast<Impl *>(data);
        if (source == self->Source)
            self->Source = nullptr;
        zwlr_data_control_source_v1_destroy(source);
    }

    // Binds version 1 of the manager. The roundtrip waits for the first offer and selection
    // events, so Selection already holds the current selection when the constructor returns.
    Impl() : Wl(QString(), &zwlr_data_control_manager_v1_interface, 1)
    {
        if (!Wl.IsOpen())
            return;
        Display = Wl.Display;
        Manager = static_cast<zwlr_data_control_manager_v1 *>(Wl.Global);
        static const zwlr_data_control_device_v1_listener deviceListener = {&Impl::DataOffer, &Impl::SelectionChanged,
                                                                           &Impl::Finished};
        Device = zwlr_data_control_manager_v1_get_data_device(Manager, Wl.Seat);
        zwlr_data_control_device_v1_add_listener(Device, &deviceListener, this);
        wl_display_roundtrip(Display);  // the selection as it is now
        // Requests for the selection set here come whenever someone pastes,
        // also after the run.
        Events = std::make_unique<QSocketNotifier>(wl_display_get_fd(Display), QSocketNotifier::Read);
        QObject::connect(Events.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
    }

    ~Impl() { Close(); }

    // Protocol objects are destroyed before the connection they belong to. The Display check makes
    // a second call do nothing.
    void Close()
    {
        if (!Display)
            return;
        Events.reset();
        for (const auto &announced : std::as_const(Announced))
            zwlr_data_control_offer_v1_destroy(announced.first);
        Announced.clear();
        if (Selection)
            zwlr_data_control_offer_v1_destroy(Selection);
        if (Source)
            zwlr_data_control_source_v1_destroy(Source);
        if (Device)
            zwlr_data_control_device_v1_destroy(Device);
        if (Manager)
            zwlr_data_control_manager_v1_destroy(Manager);
        Wl.Close();
        Selection = nullptr;
        Source = nullptr;
        Device = nullptr;
        Manager = nullptr;
        Display = nullptr;
    }

    void Dispatch()
    {
        if (!Display)
            return;
        // A negative result means the connection failed. Closing it makes Available false and
        // WaitFetched stop waiting.
        if (wl_display_dispatch(Display) < 0)
            Close();  // the compositor went away
    }

    // The selection's content in one format, read from its owner.
    QByteArray Read(const QByteArray &format, qsizetype limit)
    {
        int pipeEnds[2];
        if (!Selection || pipe2(pipeEnds, O_CLOEXEC) != 0)
            return {};
        // Our copy of the write end is closed once it has been handed over, so read sees
        // end-of-file as soon as the owner closes its copy.
        zwlr_data_control_offer_v1_receive(Selection, format.constData(), pipeEnds[1]);
        close(pipeEnds[1]);
        wl_display_flush(Display);
        QByteArray bytes;
        QElapsedTimer waited;
        waited.start();
        char buffer[65536];
        // Reading stops at the deadline, at end-of-file or an error, or once more than `limit`
        // bytes have come in.
        while (waited.elapsed() < ReadWaitMs && bytes.size() <= limit) {
            pollfd p{pipeEnds[0], POLLIN, 0};
            // The poll timeout is the time left before the deadline, so the whole read never takes
            // much more than ReadWaitMs.
            if (poll(&p, 1, int(ReadWaitMs - waited.elapsed())) <= 0)
                break;
            const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        close(pipeEnds[0]);
        // Content over the limit yields empty bytes. For example, with a limit of 10, reading 12
        // bytes returns an empty array.
        return bytes.size() <= limit ? bytes : QByteArray();
    }

    // Empty content sets a null source, which clears the selection.
    void SetSelection(const Content &content)
    {
        if (!Device)
            return;
        if (Source)
            zwlr_data_control_source_v1_destroy(Source);
        Source = nullptr;
        Served = content;
        Fetched = false;
        if (!content.isEmpty()) {
            static const zwlr_data_control_source_v1_listener listener = {&Impl::Send, &Impl::Cancelled};
            Source = zwlr_data_control_manager_v1_create_data_source(Manager);
            zwlr_data_control_source_v1_add_listener(Source, &listener, this);
            for (const auto &served : content)
                zwlr_data_control_source_v1_offer(Source, served.first.constData());
        }
        // The flush sends the request at once rather than on the next dispatch.
        zwlr_data_control_device_v1_set_selection(Device, Source);
        wl_display_flush(Display);
    }
};

DataControlClipboard::DataControlClipboard() : d(std::make_unique<Impl>()) {}

DataControlClipboard::~DataControlClipboard() = default;

bool DataControlClipboard::Available() const
{
    return d->Display != nullptr;
}

void DataControlClipboard::Take()
{
    d->Kept.clear();
    // The roundtrip brings Selection up to date. If it fails, Kept stays empty.
    if (!d->Display || wl_display_roundtrip(d->Display) < 0)  // the selection as it is now
        return;
    // The limit is shared by all formats. For example, a 40 MiB first format leaves 24 MiB for the
    // rest. A format that does not fit is still kept, with empty bytes, and uses up none of the
    // budget.
    qsizetype left = KeptLimit;
    for (const QByteArray &format : std::as_const(d->SelectionFormats)) {
        const QByteArray bytes = d->Read(format, left);
        left -= bytes.size();
        d->Kept.append({format, bytes});
    }
}

void DataControlClipboard::Offer(const QString &text)
{
    Content content;
    // The same UTF-8 bytes are offered under every format name.
    for (const char *format : TextFormats)
        content.append({QByteArray(format), text.toUtf8()});
    d->SetSelection(content);
}

bool DataControlClipboard::WaitFetched(int ms)
{
    // Waiting also ends when the connection closes; the result is then true only if a fetch
    // happened first.
    return WaitUntil([this] { return !d->Display || d->Fetched; }, ms) && d->Fetched;
}

void DataControlClipboard::GiveBack()
{
    // When Take kept nothing, this clears the selection.
    d->SetSelection(d->Kept);
    d->Kept.clear();
}

}  // namespace kelpo
