#pragma once

#include "Displays/TXDisplayServer.h"
#include "Effects/QVGammaTable.h"
#include "Foundation/QVDate.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class TXEffectGroup;
class TXOverlay;
class QVColorProfile;

// What one display shows: its base table (from its colour profile), the table last written, and
// the fade from the one to the other. Once no fade runs, the same table goes into a custom colour
// profile for the display. Main thread only.
class TXScreenController : public std::enable_shared_from_this<TXScreenController>
{
public:
    static std::shared_ptr<TXScreenController> screenControllerForScreen(TXDisplayID screen);

    explicit TXScreenController(TXDisplayID screen);
    ~TXScreenController();
    TXScreenController(const TXScreenController &) = delete;
    TXScreenController &operator=(const TXScreenController &) = delete;

    // (Re)captures the display's base table, its own profile and what it shows now.
    void retriveGammaCurve();
    // The display is (back) online. A controller made while it was away has no base table yet and
    // takes it now; a fade ordered meanwhile runs on from what the display shows.
    void screenDidAppear();

    TXDisplayID screenID() const { return _screen; }
    const std::shared_ptr<TXEffectGroup> &effect() const { return _effect; }
    bool isActive() const { return _isActive; }
    QVOptionalDate targetDate() const { return _targetDate; }
    double transitionDuration() const { return _transitionDuration; }
    const QVGammaTable &gammaCurve() const { return _gammaCurve; }
    const QVGammaTable &lastGammaCurve() const { return _lastGammaCurve; }
    const QVGammaTable &transitionStartGammaCurve() const { return _transitionStartGammaCurve; }
    bool profileNeedsUpdate() const { return _profileNeedsUpdate; }
    std::optional<QUrl> baseProfileURL() const { return _baseProfileURL; }
    qint64 profileVersion() const { return _profileVersion; }

    // An order; the next update draws it. Ignored when it changes nothing, or when it switches off
    // a group other than the one the display holds.
    void setActivation(bool active, const std::shared_ptr<TXEffectGroup> &effect, double duration,
                       QVDate targetDate);
    // Draws the display's table for `date`; returns when to call again, 0 when no fade runs.
    double updateEffectForDate(QVDate date);
    void invalidateProfileAfterTimeInterval(double seconds);
    // The wall clock jumped by `seconds` after `before`: a fade still running then, and a pending
    // profile invalidation, keep the time they had left.
    void wallClockDidJump(double seconds, QVDate before);

    // Base table and own profile back on the display.
    void restoreGamma();
    // Own profile back on the display.
    void restoreProfile();

    void displayOverlayMessage(const QString &message, const QString &title, std::optional<double> value);
    void hideOverlay();

private:
    void _markProfileStale();
    void _writeProfileForTable(const QVGammaTable &table);
    bool _makeMutableProfile();

    TXDisplayID _screen;
    std::shared_ptr<TXEffectGroup> _effect;
    bool _isActive = false;
    QVOptionalDate _targetDate;
    double _transitionDuration = 0;
    QVGammaTable _gammaCurve;
    QVGammaTable _lastGammaCurve;
    QVGammaTable _transitionStartGammaCurve;
    std::optional<QUrl> _baseProfileURL;
    // The display's own profile as captured; our tagged copy of it is made by the first write, as
    // most runs (tenebrixctl, profiles switched off) never write one.
    std::unique_ptr<QVColorProfile> _baseProfile;
    // Shared with a write in flight, which must outlive a later recapture.
    std::shared_ptr<QVColorProfile> _mutableProfile;
    qint64 _profileVersion = 0;
    qint64 _latestWriteVersion = 0;  // the version of the last write started
    bool _profileNeedsUpdate = false;
    QVOptionalDate _profileInvalidationDate;
    std::unique_ptr<TXOverlay> _overlayController;
};
