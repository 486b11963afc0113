#pragma once

#include "Displays/TXDisplayServer.h"
#include "Platform/TXDisplayLayout.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QDBusMessage;
class QDBusServiceWatcher;
class TXGnomeNightLight;
struct TXMutterOutput;
class TXOriginalGammaTables;

// The display server of a GNOME Wayland session: Mutter's org.gnome.Mutter.DisplayConfig on the
// session bus, whose GetCrtcGamma and SetCrtcGamma read and write a CRTC's ramps. Every output
// that drives a CRTC is one display, in Mutter's order (at most MaxDisplays); its gamma size is
// the length of the ramps GetCrtcGamma gives. IDs and UUIDs come from the output's vendor,
// product, serial and connector (TXDisplayIdentitiesMake, disabled outputs counted). MonitorsChanged brings a
// new serial and is told to the callbacks like a RandR change.
//
// Mutter keeps a table after its client has gone, so a table of ours would outlive a crash. The
// table each display had when first seen is kept in a private file under $XDG_RUNTIME_DIR while a
// table of ours may be on it, and a guard program watches this one (TXOriginalGammaTables); a
// program that opens this server after a run that ended without giving the tables back puts them
// back first. restoreColorSyncSettings puts back those first tables.
//
// GNOME's Night Light writes the same tables: once it is found on (TXGnomeNightLight), a warning
// is kept (nightLightWarning) and handed to whoever listens; the programs say it where it matters,
// so that commands that leave the tables alone stay quiet. Wayland has no colour-profile
// properties here either.
class TXMutterDisplayServer : public QObject, public TXDisplayServer
{
    Q_OBJECT
public:
    static constexpr int ErrorFailure = 1000;
    static constexpr int ErrorNoSuchDisplay = 1001;

    static constexpr const char *Service = "org.gnome.Mutter.DisplayConfig";
    static constexpr const char *Path = "/org/gnome/Mutter/DisplayConfig";
    static constexpr const char *Interface = "org.gnome.Mutter.DisplayConfig";

    enum class Offer { NoService, NoGammaCalls, GammaCalls };
    // What the bus offers: Mutter's DisplayConfig, and whether it still has SetCrtcGamma.
    static Offer probe(const QDBusConnection &bus);

    // None, with a message for people in *error, when the bus has no DisplayConfig or it cannot
    // set gamma. The state file defaults to defaultStateFile().
    static std::unique_ptr<TXMutterDisplayServer> open(const QDBusConnection &bus, QString *error,
                                                       const QString &stateFile = QString());
    ~TXMutterDisplayServer() override;
    // $XDG_RUNTIME_DIR/org.tenebrix.Tenebrix.Pro/mutter-original-gamma.json
    static QString defaultStateFile();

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
    bool restoreOriginalTable(TXDisplayID display) override;
    // Mutter offers no way to hide the pointer to other programs.
    void hideCursor() override {}
    void showCursor() override {}
    bool supportsColorProfiles() const override { return false; }
    // GNOME's Wayland session places every window itself.
    bool canPlaceOverlayWindows() const override { return false; }
    QString refusal(TXDisplayID display) override;
    QString backEndName() const override { return QStringLiteral("GNOME, Mutter display configuration"); }
    QString emptyListReason() override;

    QString outputName(TXDisplayID display);
    // The warning about Night Light, once it has been found on; empty before.
    QString nightLightWarning() const;
    // Reads the resources again now, as MonitorsChanged does.
    void refreshNow();

    // Words for the user when the bus has no DisplayConfig that can set gamma.
    static QString unavailableMessage(Offer offer);

signals:
    // Emitted once, when Night Light is first found on (at start or later).
    void nightLightFound(const QString &warning);

private slots:
    void monitorsChanged();
    void serviceGone();
    void serviceBack();

private:
    using Output = TXMutterOutput;
    TXMutterDisplayServer(const QDBusConnection &bus, const QString &stateFile);

    bool readResources(std::vector<Output> *outputs, std::uint32_t *serial, QString *error);
    // Fetches the resources and tells the callbacks what changed. False when Mutter did not answer.
    bool refresh(bool notify);
    bool readRamps(std::uint32_t crtc, std::vector<std::uint16_t> *ramps, QString *error);
    QDBusMessage setCrtcGamma(std::uint32_t crtc, const std::vector<std::uint16_t> &ramps);
    // One SetCrtcGamma; a stale serial makes it read the resources and try once more.
    bool writeRamps(TXDisplayID display, const std::vector<std::uint16_t> &ramps);
    static TXDisplayLayout layoutOf(const std::vector<Output> &outputs);
    Output *find(TXDisplayID display);
    void setRefusal(TXDisplayID display, const QString &refusal);
    void repairAfterUncleanEnd();

    QDBusConnection m_bus;
    std::vector<Output> m_outputs;
    std::uint32_t m_serial = 0;
    bool m_serviceGone = false;
    // Each display's own table, by identity key.
    std::unique_ptr<TXOriginalGammaTables> m_originals;
    QDBusServiceWatcher *m_watcher = nullptr;
    TXGnomeNightLight *m_nightLight = nullptr;
};
