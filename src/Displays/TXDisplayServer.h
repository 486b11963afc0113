#pragma once

#include "Effects/QVGammaTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using TXDisplayID = std::uint32_t;

// Posted on the default notification centre, with the server as object, when a display's colour
// profile may have changed (set by another program, by colord, or by our own applicator).
extern const QString TXDisplayColorSpaceDidChangeNotification;

// Posted on the default notification centre, with the server as object, when a display starts or
// stops refusing the tables written to it (refusal()).
extern const QString TXDisplayRefusalDidChangeNotification;

// What the engine needs of the window server, for gamma and for the displays' colour profiles.
// The X11 back end (Platform/X11) serves real sessions; the simulated one (Platform/Simulated)
// serves tests and machines without a display server. Everything is called on the main thread.
class TXDisplayServer
{
public:
    static constexpr int MaxDisplays = 10;

    // Flags of a reconfiguration event.
    enum ReconfigurationFlag : std::uint32_t {
        BeginConfiguration = 1u << 0,
        Moved = 1u << 1,
        SetMain = 1u << 2,
        SetMode = 1u << 3,   // the display's mode (resolution, refresh) changed
        Added = 1u << 4,
        Removed = 1u << 5,
        Enabled = 1u << 8,
        Disabled = 1u << 9,
    };
    using ReconfigurationCallback = std::function<void(TXDisplayID display, std::uint32_t flags)>;

    virtual ~TXDisplayServer();

    // Connected, active or mirrored displays, at most MaxDisplays, in the server's order.
    // False when the server cannot be asked.
    virtual bool onlineDisplayList(std::vector<TXDisplayID> *displays) = 0;
    // The display's current table, at most 256 entries per channel. 0 on success, else an error code.
    virtual int getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table) = 0;
    // Replaces the table at once. A display that has gone away ignores it; nothing is reported.
    virtual void setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table) = 0;
    // Puts back every display's table as its own colour profile defines it.
    virtual void restoreColorSyncSettings() = 0;
    // Puts back the table the display had before a program of ours changed it, where the back end
    // keeps one because its server does not restore tables by itself. False when it keeps none:
    // then the display's base table is what gives it back.
    virtual bool restoreOriginalTable(TXDisplayID) { return false; }

    // Why the display does not take the tables written to it, in words for people (the likely
    // cause included); empty while it takes them, or where nothing tells otherwise.
    virtual QString refusal(TXDisplayID) { return {}; }
    // Waits until the server has answered every table sent so far, so that refusal() tells of
    // them all.
    virtual void settleWrites() {}
    // The back end in words for people, e.g. "X11 RandR".
    virtual QString backEndName() const { return {}; }
    // Why the display list is empty, where the back end knows more than that nothing is connected.
    virtual QString emptyListReason() { return {}; }

    // Words people see for a display (output name and monitor), and its table length.
    virtual QString displayName(TXDisplayID display) = 0;
    virtual std::uint32_t gammaSize(TXDisplayID display) = 0;
    virtual QUuid displayUUID(TXDisplayID display) = 0;

    // The display's current colour profile as ICC bytes; none when it has no profile of its own.
    virtual std::optional<QByteArray> currentProfileData(TXDisplayID display) = 0;
    // Makes the ICC data the display's custom profile; none removes it. Used by the applicator.
    virtual bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) = 0;

    // The places where setCustomProfile publishes the display's profile, each named as the back
    // end understands it; empty for an unknown display. The applicator reads and writes them one
    // by one so that it can put back exactly what each held before ours. By default there is one,
    // "custom", read with currentProfileData and written with setCustomProfile: back ends that
    // read a display's profile from more than the places they write override all three.
    virtual QStringList customProfilePlaces(TXDisplayID display);
    // What the place holds now, byte for byte (none: nothing). False when it cannot be read.
    virtual bool readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data);
    // Puts exactly these bytes into the place; none empties it. False when that failed.
    virtual bool writeProfilePlace(TXDisplayID display, const QString &place, const std::optional<QByteArray> &data);

    // Reconfiguration events arrive on the main thread. Returns an id for removal.
    virtual int addReconfigurationCallback(ReconfigurationCallback callback);
    virtual void removeReconfigurationCallback(int id);

    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;

    // Whether a table stays on its display after the program that set it has ended. Wayland
    // compositors give each output its own table back when the client goes.
    virtual bool tablesOutliveProgram() const { return true; }
    // Whether displays have colour profiles that programs can set; without, profile management is
    // off whatever the settings say.
    virtual bool supportsColorProfiles() const { return true; }
    // Whether a window of ours can be laid over a display where we choose (the hot-key overlay).
    // Wayland compositors place windows themselves, and Xwayland's screens are not their displays.
    virtual bool canPlaceOverlayWindows() const { return true; }

    // The server the programs use: chosen at start from --display-server / TENEBRIX_DISPLAY_SERVER
    // ("x11" or "simulated"), X11 by default.
    static TXDisplayServer *shared();
    static void setShared(TXDisplayServer *server);

protected:
    // Back ends report events here. A callback may remove callbacks, its own included.
    void notifyReconfiguration(TXDisplayID display, std::uint32_t flags);
    int reconfigurationCallbackCount() const { return static_cast<int>(m_reconfigurationCallbacks.size()); }

private:
    std::map<int, ReconfigurationCallback> m_reconfigurationCallbacks;
    int m_nextReconfigurationCallbackId = 1;
};
