/*
 * Drives the gamma table of one display and the colour profile that records it. retriveGammaCurve
 * reads the base table; setActivation notes the wanted group and the start of a fade;
 * updateEffectForDate builds the table for a given moment, sends it to the display server and
 * returns the delay to the next fade step, or 0 once settled. Only then is a profile written, and
 * its completion checks a version number so that a later change or restore overtakes it.
 * restoreGamma puts the base back.
 */
#include "Screens/TXScreenController.h"

#include "Effects/TXEffectGroup.h"
#include "Foundation/QVAssert.h"
#include "Foundation/QVClock.h"
#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"
#include "Screens/TXOverlay.h"

#include <algorithm>
#include <cmath>

namespace {
// The name our profiles carry, as colour tools list them.
const char *const kProfileName = "Tenebrix Pro";
} // namespace

std::shared_ptr<TXScreenController> TXScreenController::screenControllerForScreen(TXDisplayID screen)
{
    return std::make_shared<TXScreenController>(screen);
}

TXScreenController::TXScreenController(TXDisplayID screen)
    : _screen(screen)
{
    retriveGammaCurve();
}

TXScreenController::~TXScreenController() = default;

void TXScreenController::retriveGammaCurve()
{
    // Cleared first so that nothing of an earlier profile remains when none can be read now.
    _baseProfileURL.reset();
    _baseProfile.reset();
    _mutableProfile.reset();
    _gammaCurve = QVGammaTable();
    TXDisplayServer *server = TXDisplayServer::shared();
    if (std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithDisplayID(server, _screen)) {
        _gammaCurve = QVColorProfileGetBaseGammaTable(*profile);
        _baseProfileURL = QVColorProfileGetBaseProfileURL(*profile);
        _baseProfile = std::move(profile);
    }

    // What the display shows now may differ from its base, and a fade has to start from what is
    // shown.
    if (!server || server->getDisplayTransferByTable(_screen, &_lastGammaCurve) != 0)
        _lastGammaCurve = _gammaCurve;
}

void TXScreenController::screenDidAppear()
{
    if (_gammaCurve.sampleCount != 0)
        return;
    retriveGammaCurve();
    if (_transitionStartGammaCurve.sampleCount == 0)
        _transitionStartGammaCurve = _lastGammaCurve;
}

void TXScreenController::setActivation(bool active, const std::shared_ptr<TXEffectGroup> &effect, double duration,
                                       QVDate targetDate)
{
    // A late switch-off for one group must not end another that has taken over; a null group
    // switches off whatever is on.
    if (!active && effect && effect != _effect)
        return;
    if (active == _isActive && effect == _effect)
        return;
    _isActive = active;
    _effect = effect;
    _transitionDuration = duration;
    _targetDate = targetDate;
    // Starts from the last known table, so a change in mid-fade goes on without a jump.
    _transitionStartGammaCurve = _lastGammaCurve;
    _markProfileStale();
}

double TXScreenController::updateEffectForDate(QVDate date)
{
    if (_gammaCurve.sampleCount == 0)
        return 0;
    // Each update starts from the base, so that effects do not pile up from one update to the
    // next.
    QVGammaTable table = _gammaCurve;
    if (_isActive && _effect) {
        const auto screens = _effect->affectedScreenIDs();
        if (screens.empty() || std::find(screens.begin(), screens.end(), _screen) != screens.end())
            _effect->applyEffectOnGammaCurve(&table);
    }

    double delay = 0;
    if (_targetDate && date < *_targetDate) {
        // The share of the fade still left: 4 s to go out of 10 gives 0.4. A date before the fade
        // began would give more than 1 and is capped.
        double share = (*_targetDate - date) / _transitionDuration;
        share = std::min(1.0, share);
        share = std::max(0.0, share);
        const float fraction = static_cast<float>(share);
        QV_ASSERT_TEXT(fraction >= 0.0 && fraction <= 1.0, "fraction >= 0.0 && fraction <= 1.0",
                       "Screens/TXScreenController");
        QVGammaTableMixTowardTable(&_transitionStartGammaCurve, &table, fraction);
        // One 256th of the fade: 10 s gives steps of about 0.039 s.
        delay = _transitionDuration * 0.00390625;
    }

    QVGammaTableClamp(&table);
    _lastGammaCurve = table;
    if (TXDisplayServer *server = TXDisplayServer::shared())
        server->setDisplayTransferByTable(_screen, table);

    if (delay == 0) {
        if (_profileInvalidationDate && *_profileInvalidationDate < QVClock::shared().now()) {
            _profileInvalidationDate.reset();
            _markProfileStale();
        }
        // _makeMutableProfile comes last because it uses up the base profile, which should wait
        // until profiles are applied at all.
        if (_profileNeedsUpdate && (_mutableProfile || _baseProfile)
            && TXProfileManager::sharedProfileManager().applyEnabled() && _makeMutableProfile())
            _writeProfileForTable(table);
    }
    return delay;
}

void TXScreenController::_markProfileStale()
{
    // A write still running was made for what the display showed before: its completion must
    // not count as this change's profile.
    _profileNeedsUpdate = true;
    ++_profileVersion;
}

bool TXScreenController::_makeMutableProfile()
{
    if (_mutableProfile)
        return true;
    const std::unique_ptr<QVColorProfile> base = std::move(_baseProfile);
    if (!base)
        return false;
    _mutableProfile = base->createMutableCopy();
    if (!_mutableProfile)
        return false;
    QVColorProfileSetName(_mutableProfile.get(), kProfileName);
    // With these two tags, reading our own profile back yields the original table and URL instead
    // of ours.
    QVColorProfileSetBaseProfileURL(_mutableProfile.get(), _baseProfileURL);
    QVColorProfileSetBaseGammaTable(_mutableProfile.get(), _gammaCurve);
    return true;
}

void TXScreenController::_writeProfileForTable(const QVGammaTable &table)
{
    // If this write is 6 and a change then marks 7, the completion of 6 is overtaken and clears
    // the marker; had a write 8 begun, it would leave the marker to that one.
    const qint64 version = ++_profileVersion;
    _latestWriteVersion = version;
    TXProfileManager::sharedProfileManager().waitProfileURLForScreen(_screen);
    QVColorProfileSetGammaTable(_mutableProfile.get(), table);
    // The completion keeps the controller (when shared) and the profile alive until it has run.
    std::shared_ptr<TXScreenController> keepAlive = weak_from_this().lock();
    QVColorProfileWrite(_mutableProfile.get(), _screen,
                        [this, keepAlive, profile = _mutableProfile, version](const std::optional<QUrl> &url) {
                            if (!_profileNeedsUpdate || _profileVersion != version) {
                                // Overtaken: its marker would hold back every display's profile
                                // until this one writes again. A later write owns the marker.
                                if (_latestWriteVersion == version)
                                    TXProfileManager::sharedProfileManager().forgetProfileWriteForScreen(_screen);
                                return;
                            }
                            TXProfileManager::sharedProfileManager().setProfileURL(url, _screen);
                            _profileNeedsUpdate = false;
                        });
}

void TXScreenController::invalidateProfileAfterTimeInterval(double seconds)
{
    if (seconds <= 0) {
        _markProfileStale();
        return;
    }
    // The next settled update is due to write a profile anyway.
    if (_profileNeedsUpdate)
        return;
    _profileInvalidationDate = QVClock::shared().now() + seconds;
}

void TXScreenController::wallClockDidJump(double seconds, QVDate before)
{
    // A pending date moves with the clock to keep the time left: 10 s to go stays 10 s when the
    // clock is set an hour ahead. Dates already past stay.
    if (_targetDate && *_targetDate > before)
        *_targetDate += seconds;
    if (_profileInvalidationDate && *_profileInvalidationDate > before)
        *_profileInvalidationDate += seconds;
}

void TXScreenController::restoreGamma()
{
    TXDisplayServer *server = TXDisplayServer::shared();
    if (server && _gammaCurve.sampleCount > 0)
        server->setDisplayTransferByTable(_screen, _gammaCurve);
    restoreProfile();
    // Dropped so that a later update does not, by itself, write a profile over the restored one.
    _profileNeedsUpdate = false;
    _profileInvalidationDate.reset();
}

void TXScreenController::restoreProfile()
{
    // Goes out even during a fade or at quit: the display must not keep our profile. Where programs
    // cannot set profiles none of ours can be on it, and the applicator is left asleep.
    const TXDisplayServer *server = TXDisplayServer::shared();
    if (!server || server->supportsColorProfiles())
        TXProfileManager::sharedProfileManager().setBaseProfileURL(_baseProfileURL, _screen);
    QVColorProfileDelete(_screen);
    // Makes a write still running count as overtaken, so its completion cannot set our profile
    // again.
    ++_profileVersion;
}

void TXScreenController::displayOverlayMessage(const QString &message, const QString &title,
                                               std::optional<double> value)
{
    // Made on first use; if none came back, the next message tries again.
    if (!_overlayController)
        _overlayController = TXOverlay::create(_screen);
    if (_overlayController)
        _overlayController->show(title, message, value);
}

void TXScreenController::hideOverlay()
{
    if (_overlayController)
        _overlayController->close();
}
