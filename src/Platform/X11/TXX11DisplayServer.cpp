/*
 * Drives an X server's displays through RandR: writes gamma tables to CRTCs and reads or writes
 * colour profiles kept in X properties. refresh() scans the outputs into m_outputs, where later
 * calls look displays up by ID through outputFor(). Server events reach processEvents() from the
 * socket notifier or a call queued by drainLater(), and leave as reconfiguration or colour-space
 * notices. A gamma write is recorded by request serial, so that an error arriving later can be
 * matched to it. An Xlib call can find the connection broken, which sets m_disconnected and
 * empties m_outputs, so usable() is checked again after such calls.
 */
#include "Platform/X11/TXX11DisplayServer.h"

#include "Foundation/QVLocalization.h"
#include "Foundation/QVNotificationCenter.h"
#include "Platform/TXDisplayIdentity.h"
#include "Platform/TXDisplayLayout.h"
#include "Platform/TXGammaRamp.h"
#include "Platform/TXOriginalGammaTables.h"
#include "Platform/TXProfileGammaTable.h"
#include "Platform/X11/TXColordClient.h"
#include "Platform/X11/TXX11Connection.h"
#include "Platform/X11/TXX11GammaRequests.h"
#include "Platform/X11/TXX11Outputs.h"
#include "Platform/X11/TXX11ProfileProperties.h"
#include "ScreenGamma/QVColorProfileFiles.h"

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QtDebug>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <utility>

// Takes over a connection passed in: it is closed here if RandR is too old, and otherwise belongs
// to the returned server. Without one, a connection is opened by name, an empty name meaning
// $DISPLAY.
std::unique_ptr<TXX11DisplayServer> TXX11DisplayServer::open(const QString &displayName, QString *error,
                                                             _XDisplay *connection)
{
    const QByteArray name = displayName.toLocal8Bit();
    const QString shownName = displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName;
    Display *display = connection ? connection : XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display) {
        if (error)
            *error = shownName.isEmpty()
                ? QStringLiteral("cannot open the X display: DISPLAY is not set (use --display-server simulated "
                                 "without a display server)")
                : QStringLiteral("cannot open the X display \"%1\"").arg(shownName);
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // CRTCs, outputs and per-CRTC gamma came with RandR 1.2, so 1.1 is turned away while 1.2 and
    // 2.0 pass.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || major < 1 || (major == 1 && minor < 2)) {
        XCloseDisplay(display);
        if (error)
            *error = QStringLiteral("the X display \"%1\" has no RandR 1.2 or later").arg(shownName);
        return nullptr;
    }
    std::unique_ptr<TXX11DisplayServer> server(new TXX11DisplayServer(display));
    // The constructor has already queued event handling if events were waiting, but that runs only
    // from the event loop. The base must be set before then, because processEvents() tells RandR
    // events apart by their offset from it.
    server->m_randrEventBase = eventBase;
    // X errors name the failed request by its extension's major opcode, which XRRQueryExtension
    // does not give, so it is asked for separately.
    int majorOpcode = -1, firstEvent = 0, firstError = 0;
    XQueryExtension(display, "RANDR", &majorOpcode, &firstEvent, &firstError);
    server->m_gammaRequests->setRandr(majorOpcode, errorBase);
    return server;
}

// Tells only that a connection can be opened. RandR is not looked at, so open() can still fail
// after a true answer.
bool TXX11DisplayServer::canConnect(const QString &displayName)
{
    Display *display = openConnection(displayName);
    if (!display)
        return false;
    closeConnection(display);
    return true;
}

// The caller owns the result and either passes it to open() or ends it with closeConnection(). It
// is not watched until a server object takes it, so until then a break goes to whichever I/O error
// handler is installed.
_XDisplay *TXX11DisplayServer::openConnection(const QString &displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    return XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

void TXX11DisplayServer::closeConnection(_XDisplay *connection)
{
    if (connection)
        XCloseDisplay(connection);
}

TXX11DisplayServer::TXX11DisplayServer(_XDisplay *display)
    : m_display(display), m_gammaRequests(new TXX11GammaRequests), m_colord(new TXColordClient)
{
    // Both watches come before the first request of this constructor, so that a break or a refused
    // request during start-up already ends in our callbacks.
    TXX11Connection::watch(m_display, [this] { connectionLost(); });
    TXX11Connection::watchErrors(m_display, [this](const TXX11Connection::RequestError &error) {
        // Requests on a CRTC or output that has just gone: expected while the layout changes.
        ++m_errorCount;
        requestFailed(error.serial, error.majorCode, error.minorCode, error.errorCode);
    });
    m_profileProperties = std::make_unique<TXX11ProfileProperties>(m_display, [this] { return usable(); });
    for (int s = 0; s < ScreenCount(m_display); ++s) {
        XRRSelectInput(m_display, RootWindow(m_display, s),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask
                           | RROutputPropertyNotifyMask);
        // Colour-managed programs publish and read display profiles as root window properties.
        XSelectInput(m_display, RootWindow(m_display, s), PropertyChangeMask);
    }
    // colord tells when a device's profiles change; without it there is simply nothing to hear.
    // Only an event loop can deliver that, so a run that ends without one (a one-shot command)
    // never joins the system bus for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.ColorManager"),
                                                 QStringLiteral("/org/freedesktop/ColorManager"),
                                                 QStringLiteral("org.freedesktop.ColorManager"),
                                                 QStringLiteral("DeviceChanged"), this, SLOT(colordDeviceChanged()));
        },
        Qt::QueuedConnection);
    // Wakes only for bytes on the socket. Events Xlib has already read into its own queue do not
    // trigger it, which is what drainLater() is for.
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { processEvents(); });
    // One full probe at start: the cached state that later reads use may predate outputs that
    // were connected since the server last looked.
    for (int s = 0; s < ScreenCount(m_display); ++s) {
        // The reply is thrown away: the call matters for making the server look at its hardware
        // again, and a null reply needs no handling.
        if (XRRScreenResources *probed = XRRGetScreenResources(m_display, RootWindow(m_display, s)))
            XRRFreeScreenResources(probed);
    }
    refresh();
    // The starting point for processEvents(): listeners hear only of differences from this layout,
    // not of the displays present at start.
    m_reportedLayout = layout();
    drainLater();
}

TXX11DisplayServer::~TXX11DisplayServer()
{
    // A clean end: the guard is told goodbye.
    m_originals.reset();
    // Goes before the connection is closed, so that it never watches a closed descriptor.
    delete m_notifier;
    // A server gone unnoticed (the session ending as we quit) is found out before Xlib runs into it.
    if (!m_disconnected && TXX11Connection::serverHungUp(m_display))
        m_disconnected = true;
    // A cursor we hid must not stay hidden.
    while (m_cursorHidden > 0 && !m_disconnected)
        showCursor();
    // A dead connection is left open: Xlib would try to talk to the server while closing it.
    if (!m_disconnected)
        XCloseDisplay(m_display);
    // The watches last until here because closing can itself run into a broken connection. After
    // XCloseDisplay the pointer serves only as the key to remove.
    TXX11Connection::unwatch(m_display);
}

// The answer can change during any Xlib call, since the loss is reported from inside the call that
// meets it. A check made before a request therefore says nothing about the time after it.
bool TXX11DisplayServer::usable() const
{
    return !m_disconnected;
}

// Runs inside the failing Xlib call, possibly in the middle of another method here, so it sends
// nothing; DisplayString only reads a field of the connection. Pointers from outputFor() are
// dangling once this has run.
void TXX11DisplayServer::connectionLost()
{
    if (m_disconnected)
        return;
    m_disconnected = true;
    // Makes onlineDisplayList() try refresh(), which then fails, so that a lost server gives false
    // and not a successful empty list.
    m_layoutKnown = false;
    qWarning("X display server connection lost (%s): displays can no longer be read or changed",
             DisplayString(m_display));
    // The connection can break while the constructor is still running, before there is a notifier.
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_outputs.clear();
}

// Replaces both output lists, and with them every pointer outputFor() has given out. False means
// the connection is gone or the scan was incomplete; in the second case the outputs that were read
// are still stored.
bool TXX11DisplayServer::refresh()
{
    if (!usable())
        return false;
    ++m_layoutReadCount;
    // An ID's absence was established against the old layout and has to be found out anew.
    m_absentDisplays.clear();
    // Every connected output counts for the identities, switched on or not: a twin switched off
    // must not hand its identity to the other one.
    TXX11OutputScan scan = TXX11ScanOutputs(m_display, [this] { return usable(); });
    std::vector<Output> &connected = scan.outputs;
    if (!usable()) {
        m_outputs.clear();
        m_switchedOffOutputs.clear();
        return false;
    }
    // Keys are gathered for all outputs and resolved in one call, since telling identical monitors
    // apart needs the whole set. The order is kept, so identities[i] belongs to connected[i].
    std::vector<TXConnectorKey> keys;
    for (const Output &output : connected)
        keys.push_back({TXDisplayIdentityKey(output.monitor, output.name), output.name});
    const std::vector<TXDisplayIdentity> identities = TXDisplayIdentitiesMake(keys);
    m_outputs.clear();
    m_switchedOffOutputs.clear();
    for (size_t i = 0; i < connected.size(); ++i) {
        connected[i].id = identities[i].id;
        connected[i].key = identities[i].key;
        connected[i].uuid = identities[i].uuid;
        (scan.driven[i] ? m_outputs : m_switchedOffOutputs).push_back(std::move(connected[i]));
    }
    // After an incomplete scan this stays false, and the next onlineDisplayList() reads again
    // without waiting for an event.
    m_layoutKnown = scan.complete;
    // The replies may have brought the events of this very change along; whoever asked, they must
    // still be handled.
    drainLater();
    return scan.complete;
}

// Holds driven outputs only, so a display that is switched off is missing from it just like one
// that is unplugged.
TXDisplayLayout TXX11DisplayServer::layout() const
{
    std::vector<TXDisplayLayout::Display> displays;
    for (const Output &o : m_outputs)
        displays.push_back({o.id, o.x, o.y, o.width, o.height, static_cast<std::int64_t>(o.mode), 0, o.rotation, 0,
                            o.gammaSize});
    return TXDisplayLayout(std::move(displays));
}

// Looks in the list, refreshes at most once and looks again. For an unknown ID the first pass
// misses, refresh() runs, the second pass misses and the ID is noted as absent; the next question
// then returns null without a scan unless a layout event is waiting. The pointer holds only until
// the next refresh() or a lost connection.
const TXX11DisplayServer::Output *TXX11DisplayServer::outputFor(TXDisplayID display, bool refreshIfUnknown)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (const Output &output : m_outputs) {
            if (output.id == display)
                return &output;
        }
        if (!refreshIfUnknown || pass == 1)
            break;
        const bool knownAbsent =
            std::find(m_absentDisplays.begin(), m_absentDisplays.end(), display) != m_absentDisplays.end();
        if (knownAbsent && !layoutEventPending())
            return nullptr;
        if (!refresh())
            break;
    }
    // refresh() emptied the list on the way here, so an ID is not entered twice.
    if (refreshIfUnknown && usable())
        m_absentDisplays.push_back(display);
    return nullptr;
}

bool TXX11DisplayServer::layoutEventPending()
{
    if (!usable())
        return false;
    // Looks through what the server has sent without taking anything off the queue.
    struct Scan
    {
        int randrEventBase;
        bool found;
    } scan{m_randrEventBase, false};
    XEvent unused;
    // The predicate answers False for every event, so Xlib walks the whole queue, removes nothing
    // and never fills in `unused`. The finding comes back through scan.found.
    XCheckIfEvent(
        m_display, &unused,
        [](Display *, XEvent *event, XPointer argument) -> int {
            auto *scan = reinterpret_cast<Scan *>(argument);
            if (event->type == scan->randrEventBase + RRScreenChangeNotify
                || event->type == scan->randrEventBase + RRNotify)
                scan->found = true;
            return False;
        },
        reinterpret_cast<XPointer>(&scan));
    // The look may have moved events from the socket into Xlib's queue, where the notifier no
    // longer sees them.
    drainLater();
    return scan.found;
}

void TXX11DisplayServer::drainLater()
{
    // Replies may have brought events along that Xlib now holds, with nothing left on the socket to
    // wake the notifier.
    if (m_drainQueued || !usable() || XEventsQueued(m_display, QueuedAlready) == 0)
        return;
    // Keeps it to one queued call however many methods ask before the event loop runs.
    m_drainQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the events are handled, so that the drainLater() at the end of
            // processEvents() can queue another round.
            m_drainQueued = false;
            processEvents();
        },
        Qt::QueuedConnection);
}

void TXX11DisplayServer::processEvents()
{
    if (!usable())
        return;
    bool changed = false;
    // Events are only noted in this loop. One layout change usually brings several of them, and a
    // single refresh() afterwards covers them all.
    while (usable() && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_randrEventBase + RRScreenChangeNotify) {
            // Xlib keeps its own copy of the screen size and updates it only when given this
            // event.
            XRRUpdateConfiguration(&event);
            changed = true;
        } else if (event.type == m_randrEventBase + RRNotify) {
            const auto *notify = reinterpret_cast<const XRRNotifyEvent *>(&event);
            // Output properties also change for reasons that have nothing to do with profiles.
            // Those match neither branch and cause no scan and no notice.
            if (notify->subtype != RRNotify_OutputProperty)
                changed = true;
            else if (reinterpret_cast<const XRROutputPropertyNotifyEvent *>(&event)->property
                     == m_profileProperties->iccAtom())
                postColorSpaceChange();
        } else if (event.type == PropertyNotify && m_profileProperties->isProfileProperty(event.xproperty.atom)) {
            postColorSpaceChange();
        }
    }
    if (!changed || !usable())
        return;

    refresh();
    const TXDisplayLayout now = layout();
    const std::vector<TXDisplayLayout::Change> changes = m_reportedLayout.changesTo(now);
    // Stored before anyone is told, so that event handling started by a listener compares with the
    // new layout and does not report the same changes again.
    m_reportedLayout = now;
    for (const auto &[display, flags] : changes)
        notifyReconfiguration(display, flags);
    drainLater();
}

void TXX11DisplayServer::postColorSpaceChange()
{
    // One notice for a burst of changes (several outputs, or a property and colord at once).
    if (m_colorSpaceChangeQueued)
        return;
    m_colorSpaceChangeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before posting, so that a change caused by a listener gets a notice of its
            // own.
            m_colorSpaceChangeQueued = false;
            QVNotificationCenter::defaultCenter().post(TXDisplayColorSpaceDidChangeNotification, this);
        },
        Qt::QueuedConnection);
}

void TXX11DisplayServer::colordDeviceChanged()
{
    postColorSpaceChange();
}

bool TXX11DisplayServer::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    // Emptied first, so a false return leaves no old IDs behind.
    displays->clear();
    // The layout stays as read until RandR tells of a change, so a list (every catch-up, menu and
    // fade start asks for one) costs a look at what the server has sent, not a read per output.
    if ((!m_layoutKnown || layoutEventPending()) && !refresh())
        return false;
    for (const Output &output : m_outputs) {
        if (displays->size() >= static_cast<size_t>(MaxDisplays))
            break;
        displays->push_back(output.id);
    }
    drainLater();
    return true;
}

int TXX11DisplayServer::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    if (!usable())
        return ErrorFailure;
    const Output *output = outputFor(display, true);
    if (!output)
        return ErrorNoSuchDisplay;
    XRRCrtcGamma *gamma = XRRGetCrtcGamma(m_display, output->crtc);
    int result = ErrorFailure;
    // usable() is asked again because the connection may have broken during the read. A CRTC with
    // gamma size 0 also ends as ErrorFailure.
    if (gamma && gamma->size > 0 && usable()) {
        *table = TXGammaTableFromRamps(gamma->red, gamma->green, gamma->blue, static_cast<std::uint32_t>(gamma->size));
        result = 0;
    }
    if (gamma)
        XRRFreeGamma(gamma);
    drainLater();
    return result;
}

// Returns without waiting for the server, so success is not reported here. A refusal shows up
// later through requestFailed() and can be read with refusal(); settleWrites() waits for it.
void TXX11DisplayServer::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    if (!usable() || table.sampleCount == 0 || table.sampleCount > QVGammaTable::MaxSamples)
        return;
    const Output *found = outputFor(display, true);
    if (!found || found->gammaSize == 0)
        return;
    // A copy: reading the display's own profile may take the list's place.
    const Output output = *found;
    const std::vector<std::uint16_t> ramps = TXGammaRampsFromTable(table, output.gammaSize);
    // Comes before the write, so that the display's own table is on record before another one is
    // shown. It may read profiles from the server, hence the check that follows.
    willShow(output, ramps);
    if (!usable())
        return;
    XRRCrtcGamma *gamma = XRRAllocGamma(static_cast<int>(output.gammaSize));
    if (!gamma)
        return;
    unsigned short *channels[3] = {gamma->red, gamma->green, gamma->blue};
    // The ramps lie one after another as red, green, blue: with a gamma size of 256 the channels
    // are copied from offsets 0, 256 and 512.
    for (int c = 0; c < 3; ++c)
        std::copy_n(ramps.begin() + std::ptrdiff_t(c) * output.gammaSize, output.gammaSize, channels[c]);
    // May post a notification whose listeners use the connection, so it has to come before the
    // serial is taken.
    forgetAnsweredGammaRequests();
    // NextRequest is the serial the gamma request below will get. Any request sent between these
    // two lines would take that serial, and errors would be matched to the wrong write.
    m_gammaRequests->sent(NextRequest(m_display), output.crtc);
    XRRSetCrtcGamma(m_display, output.crtc, gamma);
    XRRFreeGamma(gamma);
    if (usable())
        XFlush(m_display);
    drainLater();
}

// Turns the display string into a single file name component: ":0.0" becomes "_0.0" and the file
// "x11-original-gamma-_0.0.json". Slashes are replaced too, so the string cannot add folders to
// the path.
QString TXX11DisplayServer::originalTablesFile(const QString &displayString)
{
    QString name = displayString;
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return TXOriginalTablesFile::defaultPath(QStringLiteral("x11-original-gamma-%1.json").arg(name));
}

// The original is worked out once per output key, from the display's own profile and not from what
// the CRTC shows now, which may already be an adjusted table. The keeper is created on the first
// write, so a run that only reads never makes one.
void TXX11DisplayServer::willShow(const Output &output, const std::vector<std::uint16_t> &ramps)
{
    if (!m_originals) {
        const QString displayString = QString::fromLocal8Bit(DisplayString(m_display));
        m_originals = std::make_unique<TXOriginalGammaTables>(
            originalTablesFile(displayString),
            QStringList{QStringLiteral("--x11"), displayString, QStringLiteral("--tables"),
                        originalTablesFile(displayString), QStringLiteral("--profile-memory"),
                        QVOriginalProfilesFolderPath(QVColorProfilesFolderPath())});
    }
    // The display's own table is the one its own profile asks for, as at quit.
    if (!m_originals->original(output.key))
        m_originals->firstSeen(output.key,
                               TXGammaRampsFromTable(TXGammaTableFromOwnProfile(ownProfile(output)), output.gammaSize));
    m_originals->willShow(output.key, output.name, ramps);
}

void TXX11DisplayServer::requestFailed(unsigned long serial, int majorCode, int minorCode, int errorCode)
{
    // Called from inside Xlib, which must not be called again from here.
    if (m_gammaRequests->failed(serial, majorCode, minorCode, errorCode))
        QMetaObject::invokeMethod(this, [this] { forgetAnsweredGammaRequests(); }, Qt::QueuedConnection);
}

void TXX11DisplayServer::forgetAnsweredGammaRequests()
{
    // Without a connection Xlib has no progress worth asking for, so the highest possible serial
    // is passed. The notice goes out only when settle() answers true.
    if (m_gammaRequests->settle(usable() ? LastKnownRequestProcessed(m_display) : ~0ul))
        QVNotificationCenter::defaultCenter().post(TXDisplayRefusalDidChangeNotification, this);
}

void TXX11DisplayServer::settleWrites()
{
    if (!usable())
        return;
    // XSync returns once the server has handled everything sent, with errors passed to
    // requestFailed() on the way. Settling before it would miss refusals still under way.
    XSync(m_display, False);
    forgetAnsweredGammaRequests();
    drainLater();
}

QString TXX11DisplayServer::refusal(TXDisplayID display)
{
    // Does not refresh: asking why a display refuses must not start a scan, and an unknown display
    // simply has no reason.
    const Output *output = outputFor(display, false);
    if (!output)
        return {};
    if (output->gammaSize == 0)
        return QVLocalizedString("its CRTC has no gamma table");
    // Refusals are kept per CRTC, as the gamma requests are, and not per display ID.
    if (m_gammaRequests->refused(output->crtc))
        return QVLocalizedString("the X server refused its gamma table; another program, such as a night-light tool, "
                              "may control this display's colours");
    return {};
}

void TXX11DisplayServer::restoreColorSyncSettings()
{
    if (!refresh())
        return;
    // A copy, because each write can refresh or lose the connection, and both replace the contents
    // of m_outputs during the loop.
    const std::vector<Output> outputs = m_outputs;
    for (const Output &output : outputs)
        setDisplayTransferByTable(output.id, TXGammaTableFromOwnProfile(ownProfile(output)));
}

QString TXX11DisplayServer::displayName(TXDisplayID display)
{
    const Output *output = outputFor(display, true);
    if (!output)
        return {};
    // For example "DP-1 (Studio)" when the monitor gives a name, otherwise just "DP-1".
    return output->monitorName.isEmpty() ? output->name
                                         : QStringLiteral("%1 (%2)").arg(output->name, output->monitorName);
}

QString TXX11DisplayServer::outputName(TXDisplayID display)
{
    const Output *output = outputFor(display, true);
    return output ? output->name : QString();
}

// Zero stands both for an unknown display and for one whose CRTC has no gamma table;
// setDisplayTransferByTable() ignores either.
std::uint32_t TXX11DisplayServer::gammaSize(TXDisplayID display)
{
    const Output *output = outputFor(display, true);
    return output ? output->gammaSize : 0;
}

QUuid TXX11DisplayServer::displayUUID(TXDisplayID display)
{
    const Output *output = outputFor(display, true);
    return output ? output->uuid : QUuid();
}

// The first source that has a profile wins: colord, then the output's own property, then the root
// window property for the output's index on its screen.
std::optional<QByteArray> TXX11DisplayServer::ownProfile(const Output &output)
{
    if (auto fromColord = m_colord->defaultProfileData(output.name))
        return fromColord;
    if (auto fromOutput = m_profileProperties->outputProfile(output.output))
        return fromOutput;
    return m_profileProperties->rootProfile(output.root, output.indexOnScreen);
}

std::optional<QByteArray> TXX11DisplayServer::currentProfileData(TXDisplayID display)
{
    if (!usable())
        return std::nullopt;
    const Output *found = outputFor(display, true);
    if (!found)
        return std::nullopt;
    // ownProfile() takes a reference and talks to the server, and a connection lost on the way
    // empties m_outputs, so it is given a copy.
    const Output output = *found;
    std::optional<QByteArray> profile = ownProfile(output);
    drainLater();
    return profile;
}

// No data takes the profile away, while data that is present but empty is refused.
bool TXX11DisplayServer::setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData)
{
    const QStringList places = customProfilePlaces(display);
    if (places.isEmpty() || (iccData && iccData->isEmpty()))
        return false;
    bool ok = true;
    // The write stands before `&& ok` so that a failure does not skip the remaining places. If the
    // first of two fails, the second is still written and the result is false.
    for (const QString &place : places)
        ok = writeProfilePlace(display, place, iccData) && ok;
    return ok;
}

QStringList TXX11DisplayServer::customProfilePlaces(TXDisplayID display)
{
    if (!usable())
        return {};
    const Output *output = outputFor(display, true);
    return output ? TXX11ProfileProperties::places(output->indexOnScreen) : QStringList();
}

// Gives the RandR output and root window that a place belongs to, trying driven outputs, then
// switched-off ones, then the root window alone. An output of 0 in the last case means there is
// none.
std::optional<std::pair<unsigned long, unsigned long>> TXX11DisplayServer::placeWindows(TXDisplayID display,
                                                                                        const QString &place)
{
    if (const Output *found = outputFor(display, true))
        return std::make_pair(found->output, found->root);
    // A display switched off keeps its output and that output's property.
    for (const Output &off : m_switchedOffOutputs) {
        if (off.id == display)
            return std::make_pair(off.output, off.root);
    }
    // A display that is gone (unplugged) leaves its root window atoms behind; with one screen
    // they are known to be on its root window, so that a profile of ours can still come off.
    if (TXX11ProfileProperties::isRootPlace(place) && usable() && ScreenCount(m_display) == 1)
        return std::make_pair(0ul, static_cast<unsigned long>(RootWindow(m_display, 0)));
    return std::nullopt;
}

bool TXX11DisplayServer::readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data)
{
    if (!usable())
        return false;
    const auto windows = placeWindows(display, place);
    if (!windows)
        return false;
    const bool read = m_profileProperties->readPlace(windows->first, windows->second, place, data);
    drainLater();
    return read;
}

bool TXX11DisplayServer::writeProfilePlace(TXDisplayID display, const QString &place,
                                           const std::optional<QByteArray> &data)
{
    if (!usable())
        return false;
    const auto windows = placeWindows(display, place);
    // Oversized data is turned away before anything is sent, so the property keeps its old
    // contents.
    if (!windows || (data && data->size() > TXX11ProfileProperties::MaxBytes))
        return false;
    const auto [output, root] = *windows;
    // Property requests get no reply, so failure shows only as an error counted by the handler
    // from the constructor. The XSync below brings such errors in before the comparison: if the
    // count goes from 3 to 4, setting a profile returns false, while removing one still returns
    // true.
    const int errorsBefore = m_errorCount;
    if (!m_profileProperties->setPlace(output, root, place, data))
        return false;
    if (usable())
        XSync(m_display, False);
    drainLater();
    // Deleting a property the output does not have is refused by the server, yet the output then
    // has none, as asked.
    return usable() && (!data || m_errorCount == errorsBefore);
}

void TXX11DisplayServer::hideCursor()
{
    if (!usable())
        return;
    for (int s = 0; s < ScreenCount(m_display); ++s)
        XFixesHideCursor(m_display, RootWindow(m_display, s));
    XFlush(m_display);
    // XFixes counts hides per client, so two hides need two shows. The count mirrors that and lets
    // the destructor undo what is left.
    ++m_cursorHidden;
}

void TXX11DisplayServer::showCursor()
{
    // The server answers a show without an earlier hide with an error, so surplus calls stop here.
    if (!usable() || m_cursorHidden == 0)
        return;
    for (int s = 0; s < ScreenCount(m_display); ++s)
        XFixesShowCursor(m_display, RootWindow(m_display, s));
    XFlush(m_display);
    --m_cursorHidden;
}
