/*
 * Reads and sets display gamma tables through a Wayland compositor's wlroots gamma control, over a
 * connection of its own. open() connects and start() collects the outputs and requests a control
 * for each; after that a socket notifier drives dispatch(). The listeners record what the
 * compositor says in the Output records and queue notifications, which go out only after the
 * Wayland events are handled, so receivers do not run inside a listener. An output can be found by
 * its display id once it is ready. When the connection is lost the outputs are dropped for good,
 * and later calls fail or do nothing.
 */
#include "Platform/Wayland/TXWaylandDisplayServer.h"

#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXDisplayLayout.h"
#include "Platform/TXGammaRamp.h"
#include "Platform/Wayland/TXGammaMemfd.h"

#include "wlr-gamma-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

// One wl_output with its gamma control. The Wayland listeners hold its raw address as their data,
// so it lives on the heap behind a unique_ptr and must not move; its proxies are to be destroyed
// before it is freed.
struct TXWaylandDisplayServer::Output
{
    TXWaylandDisplayServer *server = nullptr;
    std::uint32_t globalName = 0;
    std::uint32_t version = 0;
    wl_output *output = nullptr;
    zwlr_gamma_control_v1 *gamma = nullptr;
    wl_callback *readyCallback = nullptr;
    // Set once the identity below is known. Until then find() and onlineDisplayList() pass the
    // output over, and its events are stored without a notification.
    bool ready = false;
    bool failed = false;
    // Keeps the refusal warning to one per output, whether outputReady() or the call queued by
    // reportFailureLater() comes first.
    bool failureReported = false;

    // Stays empty when the compositor offers wl_output below version 4; messages and the identity
    // then fall back on globalName.
    QString name;
    QString make;
    QString model;
    // Entries per channel. 0 until the control answers, and again after it fails; no table can be
    // read or set while it is 0.
    std::uint32_t gammaSize = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0, refresh = 0, transform = 0;
    // What the screen manager was last told of, to find what a "done" changed.
    TXDisplayLayout::Display reported;

    // Worked out in outputReady() and kept from then on, even if the description changes later.
    TXDisplayID id = 0;
    QUuid uuid;
    // The ramps we last set, red then green then blue; empty: the compositor's own.
    std::vector<std::uint16_t> ramps;
};

namespace {

QString text(const char *s)
{
    return s ? QString::fromUtf8(s).trimmed() : QString();
}

// For messages only: an empty name is shown as the socket libwayland picks by default.
QString socketShownName(const QString &socketName)
{
    return socketName.isEmpty() ? qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0")) : socketName;
}

// A null name leaves the choice of the socket to libwayland; an empty string would be taken as a
// name.
wl_display *connectTo(const QString &socketName)
{
    const QByteArray name = socketName.toLocal8Bit();
    return wl_display_connect(name.isEmpty() ? nullptr : name.constData());
}

} // namespace

// The C callbacks libwayland calls while events are dispatched. The data pointer is the server for
// the registry's listener and the Output for the other ones.
struct TXWaylandCallbacks
{
    using Server = TXWaylandDisplayServer;
    using Output = TXWaylandDisplayServer::Output;

    static void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                       std::uint32_t version)
    {
        auto *server = static_cast<Server *>(data);
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto output = std::make_unique<Output>();
            output->server = server;
            output->globalName = name;
            // Version 4 brings the output's name; 3 lets us release it.
            output->version = std::min<std::uint32_t>(version, 4);
            output->output = static_cast<wl_output *>(
                wl_registry_bind(registry, name, &wl_output_interface, output->version));
            // The address stays good when the unique_ptr is moved into m_outputs below, since only
            // the pointer moves and not the object.
            wl_output_add_listener(output->output, &outputListener, output.get());
            Output *added = output.get();
            server->m_outputs.push_back(std::move(output));
            // During start() the gamma manager may be announced after the outputs, so start()
            // requests the controls itself once it has seen all globals. Only an output plugged in
            // later is set up here.
            if (server->m_started) {
                // Requested before the sync: the compositor handles requests in order, so the
                // control's size or refusal is known by the time the sync is answered and ready()
                // runs.
                server->requestGammaControl(added);
                // Everything the compositor says about the output on binding comes before this.
                added->readyCallback = wl_display_sync(server->m_display);
                wl_callback_add_listener(added->readyCallback, &readyListener, added);
            }
        } else if (std::strcmp(interface, zwlr_gamma_control_manager_v1_interface.name) == 0
                   && !server->m_gammaManager) {
            server->m_gammaManagerName = name;
            server->m_gammaManager = static_cast<zwlr_gamma_control_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_gamma_control_manager_v1_interface, 1));
        }
    }

    static void globalRemove(void *data, wl_registry *, std::uint32_t name)
    {
        auto *server = static_cast<Server *>(data);
        auto it = std::find_if(server->m_outputs.begin(), server->m_outputs.end(),
                               [name](const std::unique_ptr<Output> &o) { return o->globalName == name; });
        if (it == server->m_outputs.end())
            return;
        // Taken out of the list first but kept alive to the end of this function, so its proxies
        // can still be destroyed properly.
        std::unique_ptr<Output> gone = std::move(*it);
        server->m_outputs.erase(it);
        const bool wasReady = gone->ready;
        const TXDisplayID id = gone->id;
        destroyOutput(gone.get());
        // An output that never became ready was never announced, so its removal is not announced
        // either.
        if (!wasReady)
            return;
        // Its control fails as it goes: that change is not worth telling beside the removal.
        auto &queued = server->m_notifications;
        queued.erase(std::remove_if(queued.begin(), queued.end(), [id](const auto &n) { return n.first == id; }),
                     queued.end());
        server->queueNotification(id, TXDisplayServer::Removed | TXDisplayServer::Disabled);
    }

    // Destroys the proxies but not the record. The pointers are cleared so that a second call does
    // nothing.
    static void destroyOutput(Output *output)
    {
        if (output->readyCallback)
            wl_callback_destroy(output->readyCallback);
        if (output->gamma)
            zwlr_gamma_control_v1_destroy(output->gamma);
        if (output->output) {
            // The release request exists from version 3 on and tells the compositor; below that
            // only our side of the object can be dropped.
            if (output->version >= 3)
                wl_output_release(output->output);
            else
                wl_output_destroy(output->output);
        }
        output->readyCallback = nullptr;
        output->gamma = nullptr;
        output->output = nullptr;
    }

    // Values are only stored here and in mode(). The "done" event closes the group, so a move
    // together with a mode change is compared once, as a whole.
    static void geometry(void *data, wl_output *, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                         std::int32_t, const char *make, const char *model, std::int32_t transform)
    {
        auto *output = static_cast<Output *>(data);
        output->x = x;
        output->y = y;
        output->transform = transform;
        output->make = text(make);
        output->model = text(model);
    }

    static void mode(void *data, wl_output *, std::uint32_t flags, std::int32_t width, std::int32_t height,
                     std::int32_t refresh)
    {
        // A compositor may also list modes that are not in use; their size and refresh rate must
        // not overwrite the current ones.
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        auto *output = static_cast<Output *>(data);
        output->width = width;
        output->height = height;
        output->refresh = refresh;
    }

    static void done(void *data, wl_output *)
    {
        auto *output = static_cast<Output *>(data);
        if (output->ready)
            output->server->outputChanged(output);
    }

    // Not needed, but libwayland aborts on an event whose handler is null, so every event of the
    // bound version has a function.
    static void scale(void *, wl_output *, std::int32_t) {}

    static void outputName(void *data, wl_output *, const char *name)
    {
        static_cast<Output *>(data)->name = text(name);
    }

    static void description(void *, wl_output *, const char *) {}

    static void ready(void *data, wl_callback *callback, std::uint32_t)
    {
        auto *output = static_cast<Output *>(data);
        wl_callback_destroy(callback);
        // Already destroyed above; left set, it would be destroyed a second time by
        // destroyOutput().
        output->readyCallback = nullptr;
        output->server->outputReady(output);
    }

    // No wl_output "done" follows this event, so the comparison is started from here.
    static void gammaSize(void *data, zwlr_gamma_control_v1 *, std::uint32_t size)
    {
        auto *output = static_cast<Output *>(data);
        output->gammaSize = size;
        if (output->ready)
            output->server->outputChanged(output);
    }

    // The compositor refused the control or took it back. The control is useless from now on;
    // clearing the size and ramps makes reads fail rather than report a table that no longer
    // applies.
    static void gammaFailed(void *data, zwlr_gamma_control_v1 *control)
    {
        auto *output = static_cast<Output *>(data);
        zwlr_gamma_control_v1_destroy(control);
        if (output->gamma == control)
            output->gamma = nullptr;
        output->failed = true;
        output->gammaSize = 0;
        output->ramps.clear();
        output->server->reportFailureLater(output);
        if (output->ready)
            output->server->outputChanged(output);
    }

    // The listeners are filled by position, so the functions must stand in the order in which the
    // protocol declares its events.
    static constexpr wl_registry_listener registryListener{global, globalRemove};
    static constexpr wl_output_listener outputListener{geometry, mode, done, scale, outputName, description};
    static constexpr wl_callback_listener readyListener{ready};
    static constexpr zwlr_gamma_control_v1_listener gammaListener{gammaSize, gammaFailed};
};

// Asks on a short-lived connection of its own, without touching any output. One round trip is
// enough, because the compositor announces its globals before it answers the sync.
TXWaylandDisplayServer::Offer TXWaylandDisplayServer::probe(const QString &socketName)
{
    wl_display *display = connectTo(socketName);
    if (!display)
        return Offer::NoCompositor;
    struct Found
    {
        bool gammaControl = false;
    } found;
    static constexpr wl_registry_listener listener{
        [](void *data, wl_registry *, std::uint32_t, const char *interface, std::uint32_t) {
            if (std::strcmp(interface, zwlr_gamma_control_manager_v1_interface.name) == 0)
                static_cast<Found *>(data)->gammaControl = true;
        },
        [](void *, wl_registry *, std::uint32_t) {}};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &found);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // A socket that accepts the connection but fails the round trip counts as no compositor.
    if (!answered)
        return Offer::NoCompositor;
    return found.gammaControl ? Offer::GammaControl : Offer::NoGammaControl;
}

std::unique_ptr<TXWaylandDisplayServer> TXWaylandDisplayServer::open(const QString &socketName, QString *error)
{
    wl_display *display = connectTo(socketName);
    if (!display) {
        if (error)
            *error = QVLocalizedString("cannot connect to the Wayland compositor \"%1\"").arg(socketShownName(socketName));
        return nullptr;
    }
    std::unique_ptr<TXWaylandDisplayServer> server(new TXWaylandDisplayServer(display));
    QString message;
    // start() does not know the socket's name, so its message still has the %1 that is filled in
    // here. On failure the server's destructor cleans up whatever start() had created.
    if (!server->start(&message)) {
        if (error)
            *error = message.arg(socketShownName(socketName));
        return nullptr;
    }
    return server;
}

TXWaylandDisplayServer::TXWaylandDisplayServer(wl_display *display) : m_display(display) {}

// Needs two round trips: the first brings the globals, the second the outputs' descriptions and
// the answers to the control requests, which cannot be sent before the manager is known. The error
// pointer must not be null.
bool TXWaylandDisplayServer::start(QString *error)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &TXWaylandCallbacks::registryListener, this);
    if (wl_display_roundtrip(m_display) < 0) {
        *error = QVLocalizedString("the Wayland compositor \"%1\" did not answer");
        return false;
    }
    if (!m_gammaManager) {
        *error = QVLocalizedString("the Wayland compositor \"%1\" does not let programs change display gamma tables: "
                                "it offers no wlroots gamma control");
        return false;
    }
    for (const auto &output : m_outputs)
        requestGammaControl(output.get());
    // The outputs' descriptions and the controls' answers.
    if (wl_display_roundtrip(m_display) < 0) {
        *error = QVLocalizedString("the Wayland compositor \"%1\" did not answer");
        return false;
    }
    // From here on global() sets up new outputs itself and reportFailureLater() reports refusals.
    // Refusals met before this are reported by outputReady() in the loop below.
    m_started = true;
    for (const auto &output : m_outputs) {
        output->ready = true;
        output->failureReported = false;
        outputReady(output.get());
    }
    // What start-up found is the layout the callbacks begin with.
    m_notifications.clear();
    // Created last, so dispatch() cannot run on a half-started server.
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { dispatch(); });
    return true;
}

TXWaylandDisplayServer::~TXWaylandDisplayServer()
{
    // Deleted by hand, before the disconnect closes the descriptor it watches; as a child object
    // it would otherwise go only after that.
    delete m_notifier;
    // All proxies have to be gone before wl_display_disconnect(). After a lost connection the list
    // is already empty.
    for (const auto &output : m_outputs)
        TXWaylandCallbacks::destroyOutput(output.get());
    m_outputs.clear();
    if (m_gammaManager)
        zwlr_gamma_control_manager_v1_destroy(m_gammaManager);
    if (m_registry)
        wl_registry_destroy(m_registry);
    // The compositor gives every output its own table back as our controls end; wait until it
    // has done so, so that nothing of ours is left on a display once we are gone.
    if (!m_disconnected)
        wl_display_roundtrip(m_display);
    wl_display_disconnect(m_display);
}

// Any earlier control must have been destroyed by the caller, since the pointer is overwritten.
// The answer, a size or a failure, comes later as an event; a new request clears an old refusal
// until then.
void TXWaylandDisplayServer::requestGammaControl(Output *output)
{
    if (!m_gammaManager || !output->output)
        return;
    output->failed = false;
    output->gamma = zwlr_gamma_control_manager_v1_get_gamma_control(m_gammaManager, output->output);
    zwlr_gamma_control_v1_add_listener(output->gamma, &TXWaylandCallbacks::gammaListener, output);
}

void TXWaylandDisplayServer::outputReady(Output *output)
{
    output->ready = true;
    std::vector<TXDisplayID> earlier;
    // Only ready outputs that stand before this one in the list count: the third of three ready
    // outputs passes the ids of the first two.
    for (const auto &other : m_outputs) {
        if (other.get() == output)
            break;
        if (other->ready)
            earlier.push_back(other->id);
    }
    const QString name =
        output->name.isEmpty() ? QStringLiteral("wl_output-%1").arg(output->globalName) : output->name;
    const TXDisplayIdentity identity =
        TXDisplayIdentityMakeFromDescription(output->make, output->model, QString(), name, earlier);
    output->id = identity.id;
    output->uuid = identity.uuid;
    // Taken after the id is set, because the placement contains the id; outputChanged() compares
    // with this.
    output->reported = placement(*output);
    // Catches a refusal that arrived before the output was ready.
    if (output->failed && !output->failureReported) {
        output->failureReported = true;
        qWarning("%s", qPrintable(failureMessage(output)));
    }
    queueNotification(output->id, Added | Enabled);
}

// Compares with what was last reported and then replaces it, so the same change is not told twice;
// an event that changes nothing queues nothing.
void TXWaylandDisplayServer::outputChanged(Output *output)
{
    const TXDisplayLayout::Display now = placement(*output);
    const std::uint32_t flags = TXDisplayLayout::changeFlags(output->reported, now);
    output->reported = now;
    if (flags)
        queueNotification(output->id, flags);
}

TXDisplayLayout::Display TXWaylandDisplayServer::placement(const Output &output)
{
    return {output.id, output.x, output.y, output.width, output.height, 0, output.refresh, output.transform, 0,
            output.gammaSize};
}

QString TXWaylandDisplayServer::failureMessage(const Output *output) const
{
    const QString name = output->name.isEmpty() ? QStringLiteral("wl_output %1").arg(output->globalName)
                                                : QStringLiteral("\"%1\"").arg(output->name);
    return QStringLiteral("Wayland output %1: the compositor refused gamma control (another program, such as a "
                          "night-light tool, may already control it, or the output has no gamma tables); its "
                          "table is left alone")
        .arg(name);
}

void TXWaylandDisplayServer::reportFailureLater(Output *output)
{
    if (!m_started || output->failureReported)
        return;
    // An output that is going away fails first; its removal arrives in the same batch, and then
    // there is nothing to report.
    const std::uint32_t globalName = output->globalName;
    // Queued until the current events are handled. The global's number is captured and not the
    // pointer, since the Output may be freed by then; the lookup then simply finds nothing. A
    // fresh control requested in between clears "failed" and also silences the report.
    QMetaObject::invokeMethod(
        this,
        [this, globalName] {
            for (const auto &o : m_outputs) {
                if (o->globalName == globalName && o->failed && !o->failureReported) {
                    o->failureReported = true;
                    qWarning("%s", qPrintable(failureMessage(o.get())));
                    QVNotificationCenter::defaultCenter().post(TXDisplayRefusalDidChangeNotification, this);
                }
            }
        },
        Qt::QueuedConnection);
}

// Only stores the change; dispatch() and roundtrip() send it once libwayland has returned.
void TXWaylandDisplayServer::queueNotification(TXDisplayID display, std::uint32_t flags)
{
    m_notifications.emplace_back(display, flags);
}

void TXWaylandDisplayServer::deliverNotifications()
{
    // Callbacks may call back into the server (and so dispatch again): each batch is taken whole.
    if (m_delivering)
        return;
    // A nested call returns at once, and what it queued is sent by the loop of the outer call, so
    // the order is kept.
    m_delivering = true;
    while (!m_notifications.empty()) {
        // The list is emptied before the callbacks run, since they may add to it. If a callback
        // for the first of two changes queues a third, the second still goes out first, then the
        // loop comes round for the third.
        const auto batch = std::exchange(m_notifications, {});
        for (const auto &[display, flags] : batch)
            notifyReconfiguration(display, flags);
    }
    m_delivering = false;
}

void TXWaylandDisplayServer::dispatch()
{
    if (m_disconnected)
        return;
    // Never blocks: the notifier said there is something to read, and reading is non-blocking.
    while (wl_display_prepare_read(m_display) != 0) {
        // A non-zero prepare means events are still waiting in the queue; they have to be handled
        // before the socket may be read.
        if (wl_display_dispatch_pending(m_display) < 0) {
            connectionLost();
            return;
        }
    }
    // Sends pending requests before reading. No return may be added between the prepare above and
    // the read below without cancelling the read.
    wl_display_flush(m_display);
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        connectionLost();
        return;
    }
    // The listeners may have made requests, such as the control for a new output; without this
    // they would wait for the next flush.
    flush();
    deliverNotifications();
}

// Blocks until the compositor has handled everything sent so far, then delivers what its events
// queued. False when the connection is or gets lost.
bool TXWaylandDisplayServer::roundtrip()
{
    if (m_disconnected)
        return false;
    if (wl_display_roundtrip(m_display) < 0) {
        connectionLost();
        return false;
    }
    deliverNotifications();
    return true;
}

void TXWaylandDisplayServer::flush()
{
    if (m_disconnected)
        return;
    // EAGAIN leaves the rest queued for the next flush; anything else means the compositor is gone.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        connectionLost();
}

// Can be reached from several places, but acts once. It frees every Output, so a pointer from
// find() must not be used after a call that may end here, such as flush().
void TXWaylandDisplayServer::connectionLost()
{
    if (m_disconnected)
        return;
    // Also makes the destructor skip its round trip, which could not be answered.
    m_disconnected = true;
    const int error = wl_display_get_error(m_display);
    qWarning("Wayland compositor connection lost (%s): displays can no longer be changed",
             error ? std::strerror(error) : "closed");
    // A closed socket stays readable, so the notifier would fire without end.
    if (m_notifier)
        m_notifier->setEnabled(false);
    for (const auto &output : m_outputs)
        TXWaylandCallbacks::destroyOutput(output.get());
    m_outputs.clear();
    m_notifications.clear();
}

// The pointer is good only until the output is removed or the connection is lost. Null for an
// unknown id and for an output that is not ready.
TXWaylandDisplayServer::Output *TXWaylandDisplayServer::find(TXDisplayID display)
{
    for (const auto &output : m_outputs) {
        if (output->ready && output->id == display)
            return output.get();
    }
    return nullptr;
}

// The list is cleared first, so it is empty when this returns false, and it holds at most
// MaxDisplays ids.
bool TXWaylandDisplayServer::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    displays->clear();
    if (m_disconnected)
        return false;
    for (const auto &output : m_outputs) {
        if (displays->size() >= static_cast<size_t>(MaxDisplays))
            break;
        if (output->ready)
            displays->push_back(output->id);
    }
    return true;
}

// Returns what we set ourselves, since the protocol has no way to read a table. 0 is success; on
// an error the caller's table is left as it was.
int TXWaylandDisplayServer::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    if (m_disconnected)
        return ErrorFailure;
    const Output *output = find(display);
    if (!output)
        return ErrorNoSuchDisplay;
    const std::uint32_t size = output->gammaSize;
    if (size == 0)
        return ErrorFailure;
    // Three channels in a row: with a size of 256 there are 768 values, green starts at 256 and
    // blue at 512. Ramps that do not fit the present size are not used.
    if (output->ramps.size() == 3 * size) {
        const std::uint16_t *ramps = output->ramps.data();
        *table = TXGammaTableFromRamps(ramps, ramps + size, ramps + 2 * size, size);
        return 0;
    }
    // Nothing set yet: the compositor's own table, which it does not tell, counts as the identity.
    std::vector<double> ramp(size);
    // An even rise from 0 to 1: with 256 entries, entry 51 is 51/255 = 0.2 and entry 255 is 1. A
    // single entry is 0, which avoids dividing by zero.
    for (std::uint32_t j = 0; j < size; ++j)
        ramp[j] = size > 1 ? static_cast<double>(j) / (size - 1) : 0.0;
    QVGammaTable read;
    read.sampleCount = std::min(size, QVGammaTable::MaxSamples);
    for (int c = 0; c < 3; ++c)
        TXGammaRampSample(ramp.data(), size, read.channel(c), read.sampleCount);
    *table = read;
    return 0;
}

// Gives no result: a bad table, an unknown display or a refused control is passed over silently.
// Callers can ask refusal() or gammaControlFailed().
void TXWaylandDisplayServer::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    if (m_disconnected || table.sampleCount == 0 || table.sampleCount > QVGammaTable::MaxSamples)
        return;
    Output *output = find(display);
    if (!output || !output->gamma || output->failed || output->gammaSize == 0)
        return;
    // The ramps take the size the compositor named, whatever the table's own length; the protocol
    // treats any other size as an error.
    std::vector<std::uint16_t> ramps = TXGammaRampsFromTable(table, output->gammaSize);
    const int fd = TXGammaMemfdWithRamps(ramps);
    if (fd < 0)
        return;
    // libwayland duplicates the descriptor when it queues the request, so ours can be closed right
    // after.
    zwlr_gamma_control_v1_set_gamma(output->gamma, fd);
    ::close(fd);
    // Stored before flush(), which may lose the connection and free the output.
    output->ramps = std::move(ramps);
    flush();
}

void TXWaylandDisplayServer::restoreColorSyncSettings()
{
    if (m_disconnected)
        return;
    // A fresh control: the compositor puts the output's own table back as the old one ends.
    for (const auto &output : m_outputs) {
        if (!output->gamma)
            continue;
        // Destroyed before the new request, because an output can have only one control at a time
        // and a second would be refused. Clearing the ramps makes reads give the identity again.
        zwlr_gamma_control_v1_destroy(output->gamma);
        output->gamma = nullptr;
        output->ramps.clear();
        requestGammaControl(output.get());
    }
    // Outside the loop, because a lost connection empties m_outputs.
    flush();
}

// The connector with the monitor in brackets, as in "DP-1 (Make Model)", or the connector alone
// when make and model are both empty.
QString TXWaylandDisplayServer::displayName(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return {};
    const QString name = output->name.isEmpty() ? QStringLiteral("wl_output %1").arg(output->globalName) : output->name;
    const QString monitor = QStringList{output->make, output->model}.join(QLatin1Char(' ')).trimmed();
    return monitor.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, monitor);
}

QString TXWaylandDisplayServer::outputName(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->name : QString();
}

QString TXWaylandDisplayServer::refusal(TXDisplayID display)
{
    const Output *output = find(display);
    if (!output)
        return {};
    if (output->failed)
        return QVLocalizedString("the compositor refused gamma control: another program, such as a night-light tool, "
                              "controls this display's colours, or the display has no gamma table");
    return {};
}

// Once this returns, a refusal the compositor sent in answer to earlier writes has been handled,
// so gammaControlFailed() is up to date.
void TXWaylandDisplayServer::settleWrites()
{
    roundtrip();
}

// Also false for an unknown display, so false alone does not mean that the display can be changed.
bool TXWaylandDisplayServer::gammaControlFailed(TXDisplayID display)
{
    const Output *output = find(display);
    return output && output->failed;
}

std::uint32_t TXWaylandDisplayServer::gammaSize(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->gammaSize : 0;
}

QUuid TXWaylandDisplayServer::displayUUID(TXDisplayID display)
{
    const Output *output = find(display);
    return output ? output->uuid : QUuid();
}

// This back end handles no colour profiles: none is reported, none can be set and there is no
// place for one. Without a profile, TXGammaTableFromOwnProfile() gives the identity.
std::optional<QByteArray> TXWaylandDisplayServer::currentProfileData(TXDisplayID)
{
    return std::nullopt;
}

bool TXWaylandDisplayServer::setCustomProfile(TXDisplayID, const std::optional<QByteArray> &)
{
    return false;
}

QStringList TXWaylandDisplayServer::customProfilePlaces(TXDisplayID)
{
    return {};
}
