#pragma once

#include "Displays/TXDisplayServer.h"

#include <QString>

#include <map>
#include <memory>

// A display server without hardware. Tests choose the displays (IDs, names, ramp sizes), read
// back every table written, inject failures and fire reconfiguration events; programs started
// with TENEBRIX_DISPLAY_SERVER=simulated get two default displays. Given a state file, the
// displays, their ramps and profiles live in that file, so that separate processes (the
// application, the applicator, tenebrixctl) see one set of displays and tables persist between
// runs.
class TXSimulatedDisplayServer : public TXDisplayServer
{
public:
    // Errors reported by getDisplayTransferByTable.
    static constexpr int ErrorFailure = 1000;
    static constexpr int ErrorNoSuchDisplay = 1001;

    // The default displays.
    static constexpr TXDisplayID DefaultDisplayA = 0x5E1A0001;
    static constexpr TXDisplayID DefaultDisplayB = 0x5E1A0002;

    // The one place a custom profile goes. Like an X11 output's _ICC_PROFILE it holds whatever
    // program set it last, a calibration loader's profile as well as ours; the display profile
    // (setDisplayProfile) stands for the one colord keeps.
    static constexpr const char *CustomProfilePlace = "custom";

    // The environment variable naming the state file.
    static constexpr const char *StateFileVariable = "TENEBRIX_SIMULATED_STATE";
    // Set to "none" in the environment: the displays take no overlay windows, as under a Wayland
    // compositor.
    static constexpr const char *OverlayVariable = "TENEBRIX_SIMULATED_OVERLAY";

    struct DisplayDescription
    {
        TXDisplayID id = 0;
        QString name;
        std::uint32_t gammaSize = 256;
        // Not empty: the display takes no table, for this reason (as a compositor that refuses).
        QString refusal;
    };
    struct Write
    {
        TXDisplayID display;
        QVGammaTable table;
    };

    // No displays at all.
    TXSimulatedDisplayServer();
    ~TXSimulatedDisplayServer() override;

    static std::vector<DisplayDescription> defaultDisplays();
    // Over the state file at path, which is created with the default displays when missing. A file
    // that cannot be read as a state is left untouched and reported.
    static std::unique_ptr<TXSimulatedDisplayServer> createWithStateFile(const QString &path, QString *error);
    // What programs use: the state file from TENEBRIX_SIMULATED_STATE, else the default displays
    // in memory.
    static std::unique_ptr<TXSimulatedDisplayServer> createFromEnvironment(QString *error);

    // --- The port
    bool onlineDisplayList(std::vector<TXDisplayID> *displays) override;
    int getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table) override;
    void setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table) override;
    void restoreColorSyncSettings() override;
    QString displayName(TXDisplayID display) override;
    std::uint32_t gammaSize(TXDisplayID display) override;
    QUuid displayUUID(TXDisplayID display) override;
    std::optional<QByteArray> currentProfileData(TXDisplayID display) override;
    bool setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData) override;
    QStringList customProfilePlaces(TXDisplayID display) override;
    bool readProfilePlace(TXDisplayID display, const QString &place, std::optional<QByteArray> *data) override;
    bool writeProfilePlace(TXDisplayID display, const QString &place, const std::optional<QByteArray> &data) override;
    void hideCursor() override;
    void showCursor() override;
    bool supportsColorProfiles() const override { return m_colorProfiles; }
    bool canPlaceOverlayWindows() const override { return m_overlayWindows; }
    QString refusal(TXDisplayID display) override;
    QString backEndName() const override { return QStringLiteral("simulated displays"); }

    // --- For tests
    // Adds a display (online, identity ramp, no profile) after the others; replaces one with the
    // same ID. No event is sent: tests fire the ones they want with postReconfiguration.
    void addDisplay(const DisplayDescription &description);
    // The display vanishes: it leaves the list, reads fail, writes are ignored.
    void removeDisplay(TXDisplayID display);
    // Monitors on connectors, as an X11 server has them: each display's ID comes from its
    // monitor's EDID (empty: a monitor that tells nothing, known by its connector's name) as the
    // X11 back end makes it, a monitor switched off still counting for its twin's. Replaces every
    // display, in this order; one whose ID stays keeps its ramps and profiles. Answers each
    // connector's ID, switched off or not. No event is sent.
    struct Connector
    {
        QString name;
        QByteArray edid;
        bool on = true;
        std::uint32_t gammaSize = 256;
    };
    std::vector<TXDisplayID> setConnectors(const std::vector<Connector> &connectors);
    // The profile the display has of its own (what it shows without a custom profile).
    void setDisplayProfile(TXDisplayID display, const std::optional<QByteArray> &iccData);
    std::optional<QByteArray> customProfile(TXDisplayID display);
    // Not empty: the display refuses every table from now on, for this reason; empty heals it.
    void setRefusal(TXDisplayID display, const QString &refusal);
    // Non-zero makes every read of that display fail with the code; 0 heals it.
    void setReadError(TXDisplayID display, int error);
    // The display list cannot be asked.
    void setListFails(bool fails);
    // Makes setCustomProfile fail.
    void setCustomProfileFails(bool fails);
    // Off: a server like Wayland's, whose displays have no profiles that programs can set.
    void setSupportsColorProfiles(bool supported) { m_colorProfiles = supported; }
    void setCanPlaceOverlayWindows(bool can) { m_overlayWindows = can; }
    // Calls the reconfiguration callbacks at once, in the order they were added.
    void postReconfiguration(TXDisplayID display, std::uint32_t flags);

    // Every table handed to setDisplayTransferByTable for a display that was there, in order.
    const std::vector<Write> &writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }
    // The table the display shows now, read as getDisplayTransferByTable would, ignoring
    // injected read errors; sampleCount 0 when the display is not there.
    QVGammaTable shownTable(TXDisplayID display);
    int restoreCount() const { return m_restoreCount; }
    int cursorHideCount() const { return m_cursorHideCount; }
    int cursorShowCount() const { return m_cursorShowCount; }
    int callbackCount() const { return reconfigurationCallbackCount(); }

private:
    struct Display
    {
        DisplayDescription description;
        std::vector<double> ramp[3];
        std::optional<QByteArray> profile;
        std::optional<QByteArray> customProfile;
        int readError = 0;
    };

    Display *find(TXDisplayID display);
    static Display makeDisplay(const DisplayDescription &description);
    static QVGammaTable shown(const Display &display);
    // With a state file: re-read it before a step and write it after a change, under a lock.
    bool load(QString *error);
    bool save();
    class StateScope;

    std::vector<Display> m_displays;
    QString m_statePath;
    bool m_listFails = false;
    bool m_customProfileFails = false;
    bool m_colorProfiles = true;
    bool m_overlayWindows = true;
    std::vector<Write> m_writes;
    int m_restoreCount = 0;
    int m_cursorHideCount = 0;
    int m_cursorShowCount = 0;
};
