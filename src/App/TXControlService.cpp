/*
 * Carries out the requests that arrive over the session bus, by passing them to the controller,
 * the screen manager, the effect library, the display server and the sunrise calculator. Each
 * exported slot first asks callerAllowed, which answers a refused caller itself, so the slot just
 * returns. Slots that take an effect then resolve the text through findEffect, which likewise
 * sends its own error. The service keeps no state beyond the controller pointer. The stream
 * operators at the top fix how the two listing structures travel, and the constructor must
 * register them before a reply can carry them.
 */
#include "App/TXControlService.h"

#include "App/TXAppController.h"
#include "Displays/TXDisplayServer.h"
#include "Effects/TXEffectDocument.h"
#include "Effects/TXEffectManager.h"
#include "Foundation/QVClock.h"
#include "Foundation/QVLocalization.h"
#include "Foundation/QVUserDefaults.h"
#include "HotKeys/GKHotKey.h"
#include "HotKeys/GKStringForKeyCode.h"
#include "Preferences/TXPreferencesController.h"
#include "Screens/TXScreenController.h"
#include "Screens/TXScreenManager.h"
#include "SunsetSunrise/TXSunriseSunsetCalculator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <utility>

#include <unistd.h>

// The order of the fields is the wire format, (ssis): three strings with the state as an integer
// in third place. The reading operator below must change together with it, and so must clients
// that unpack the reply by position.
QDBusArgument &operator<<(QDBusArgument &argument, const TXControlEffectInfo &info)
{
    argument.beginStructure();
    argument << info.identifier << info.name << info.state << info.hotKey;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TXControlEffectInfo &info)
{
    argument.beginStructure();
    argument >> info.identifier >> info.name >> info.state >> info.hotKey;
    argument.endStructure();
    return argument;
}

// Travels as (usss): the display ID unsigned, then name, effect and refusal. Effect and refusal
// are sent even when empty, since a structure has no optional members.
QDBusArgument &operator<<(QDBusArgument &argument, const TXControlDisplayInfo &info)
{
    argument.beginStructure();
    argument << info.id << info.name << info.effect << info.refusal;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TXControlDisplayInfo &info)
{
    argument.beginStructure();
    argument >> info.id >> info.name >> info.effect >> info.refusal;
    argument.endStructure();
    return argument;
}

namespace {
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
const QString kUnknownEffect = QStringLiteral("org.tenebrix.Tenebrix.Error.UnknownEffect");
const QString kNotAnEffectDocument = QStringLiteral("org.tenebrix.Tenebrix.Error.NotAnEffectDocument");

// The adjustments by the names that tenebrixctl and scripts use, in the hot keys' order.
const std::pair<const char *, TXHotKeyAdjustment> kAdjustmentsByName[] = {
    {"dim-darker", TXHotKeyAdjustment::DimDarker},
    {"dim-brighter", TXHotKeyAdjustment::DimBrighter},
    {"tint-less", TXHotKeyAdjustment::TintLessVivid},
    {"tint-more", TXHotKeyAdjustment::TintMoreVivid},
    {"hue-left", TXHotKeyAdjustment::TintShiftLeft},
    {"hue-right", TXHotKeyAdjustment::TintShiftRight},
    {"invert", TXHotKeyAdjustment::ToggleInvert},
    {"overexposure", TXHotKeyAdjustment::ToggleOverexposure},
    {"hdtv", TXHotKeyAdjustment::ToggleHDTVLuminance},
    {"cycle", TXHotKeyAdjustment::CycleActiveEffects},
};
} // namespace

TXControlService::TXControlService(TXAppController *controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{
    // The lists need a registration of their own besides their elements, because ListEffects and
    // Displays return lists and Qt can only marshal types it has been told of.
    qDBusRegisterMetaType<TXControlEffectInfo>();
    qDBusRegisterMetaType<QList<TXControlEffectInfo>>();
    qDBusRegisterMetaType<TXControlDisplayInfo>();
    qDBusRegisterMetaType<QList<TXControlDisplayInfo>>();
    // Signal to signal: the controller's change is emitted again here, and the export in
    // registerObject turns that into a bus signal.
    connect(controller, &TXAppController::effectStateChanged, this, &TXControlService::EffectStateChanged);
}

// Exports by category, not by name: a public slot added to the class becomes callable from the bus
// at once, so it has to begin with callerAllowed like the others.
bool TXControlService::registerObject(QDBusConnection connection, QString *error)
{
    if (!connection.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAllSlots |
                                                                          QDBusConnection::ExportAllSignals)) {
        if (error)
            *error = connection.lastError().message();
        return false;
    }
    return true;
}

// True for a direct call from within the program, or when the bus reports that the sender's user
// ID equals ours. On false the error reply has already gone out, and Qt then ignores whatever the
// slot returns.
bool TXControlService::callerAllowed()
{
    if (!calledFromDBus())
        return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    // A failed lookup, for instance because the sender has left the bus meanwhile, gives an
    // invalid reply and counts as a refusal.
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(kAccessDenied, QStringLiteral("Only the user who runs Tenebrix Pro may control it."));
    return false;
}

void TXControlService::showRefusedDocument(const QString &fileName, const QString &reason)
{
    // Allocated on the heap because open() returns while the alert is still showing;
    // WA_DeleteOnClose frees it when the user dismisses it.
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tenebrix Pro"),
                                  QVLocalizedString("\u201c%@\u201d is not a Tenebrix effect; nothing was added.")
                                      .replace(QStringLiteral("%@"), fileName));
    alert->setInformativeText(reason);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    alert->raise();
    alert->activateWindow();
}

void TXControlService::ShowRefusedDocument(const QString &fileName, const QString &reason)
{
    if (callerAllowed())
        showRefusedDocument(fileName, reason);
}

QList<TXControlEffectInfo> TXControlService::ListEffects()
{
    QList<TXControlEffectInfo> effects;
    if (!callerAllowed())
        return effects;
    for (const auto &group : TXEffectManager::sharedEffectManager().groups()) {
        const std::shared_ptr<GKHotKey> hotKey = group->hotKey();
        effects.append({group->identifier(), group->name(),
                        TXScreenManager::sharedScreenManager().combinedStateForEffectGroup(*group),
                        hotKey ? GKStringForKeyCode(hotKey->keyCode(), hotKey->modifierFlags()) : QString()});
    }
    return effects;
}

// An identifier takes precedence over a name, so an effect named like another one's identifier is
// not reached by that name. Among effects sharing a name, the first in the library's order is
// taken. The comparison is exact, case included. Null means that the error reply has been sent.
std::shared_ptr<TXEffectGroup> TXControlService::findEffect(const QString &effect)
{
    TXEffectManager &library = TXEffectManager::sharedEffectManager();
    std::shared_ptr<TXEffectGroup> group = library.groupWithIdentifier(effect);
    if (!group) {
        for (const auto &candidate : library.groups()) {
            if (candidate->name() == effect) {
                group = candidate;
                break;
            }
        }
    }
    if (!group)
        sendErrorReply(kUnknownEffect, QStringLiteral("No effect is named or identified \"%1\".").arg(effect));
    return group;
}

// The common path of the three effect slots. The access check comes before the lookup, so a
// refused caller gets one error and learns nothing about which effects exist.
void TXControlService::changeEffect(const QString &effect, Change change)
{
    if (!callerAllowed())
        return;
    const std::shared_ptr<TXEffectGroup> group = findEffect(effect);
    if (!group)
        return;
    TXScreenManager &screens = TXScreenManager::sharedScreenManager();
    const QVDate now = QVClock::shared().now();
    switch (change) {
    case Change::Toggle: screens.toggleEffectGroup(group, TXTransitionManual, now); break;
    case Change::Activate:
        screens.activateEffectGroup(group, TXTransitionManual, now);
        // As when toggled on: an effect switched on is meant to be seen.
        if (!QVUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("EffectActive")))
            QVUserDefaults::standardUserDefaults().setBool(QStringLiteral("EffectActive"), true);
        break;
    // Unlike Activate, this writes no setting here: EffectActive concerns all effects, not just
    // this one.
    case Change::Deactivate: screens.deactivateEffectGroup(group, TXTransitionManual, now); break;
    }
}

void TXControlService::ToggleEffect(const QString &effect)
{
    changeEffect(effect, Change::Toggle);
}

void TXControlService::ActivateEffect(const QString &effect)
{
    changeEffect(effect, Change::Activate);
}

void TXControlService::DeactivateEffect(const QString &effect)
{
    changeEffect(effect, Change::Deactivate);
}

void TXControlService::SetEffectActive(bool active)
{
    if (callerAllowed())
        m_controller->setEffectActive(active, true);
}

void TXControlService::SetLocation(double latitude, double longitude)
{
    if (!callerAllowed())
        return;
    // Written as a negated "within range" so that NaN is refused too: every comparison with NaN is
    // false, while a plain "greater than 90" would let it pass. The limits themselves are
    // accepted: 90.0 passes, 90.5 does not.
    if (!(std::fabs(latitude) <= 90.0) || !(std::fabs(longitude) <= 180.0)) {
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                       QStringLiteral("A position needs a latitude between -90 and 90 degrees and a longitude between "
                                      "-180 and 180 degrees."));
        return;
    }
    TXSunriseSunsetCalculator::sharedCalculator().setLatitude(latitude, longitude, true);
}

bool TXControlService::IsEffectActive()
{
    return callerAllowed() && m_controller->effectActive();
}

// The two reference parameters are output arguments: on the bus the reply holds the list, then the
// back end, then the reason.
QList<TXControlDisplayInfo> TXControlService::Displays(QString &backEnd, QString &emptyReason)
{
    QList<TXControlDisplayInfo> displays;
    TXDisplayServer *server = TXDisplayServer::shared();
    // Without a display server the list and both strings stay empty, so an empty list can come
    // without a reason.
    if (!callerAllowed() || !server)
        return displays;
    backEnd = server->backEndName();
    TXScreenManager &screens = TXScreenManager::sharedScreenManager();
    for (TXDisplayID display : TXOnlineDisplayList()) {
        TXControlDisplayInfo info;
        info.id = display;
        info.name = server->displayName(display);
        info.refusal = server->refusal(display);
        // There may be no controllers yet; the displays are then still listed, with no effect.
        // Only an active controller that has an effect counts.
        if (screens.screenControllers()) {
            for (const auto &controller : *screens.screenControllers()) {
                if (controller->screenID() == display && controller->isActive() && controller->effect())
                    info.effect = controller->effect()->identifier();
            }
        }
        displays.append(info);
    }
    // A reason is given only for an empty list, with a general one where the server has none.
    if (displays.isEmpty()) {
        emptyReason = server->emptyListReason();
        if (emptyReason.isEmpty())
            emptyReason = QStringLiteral("no display is online");
    }
    return displays;
}

// The timer is tied to the controller, so nothing is emitted if that is destroyed first.
void TXControlService::Quit()
{
    if (!callerAllowed())
        return;
    // Answer first: the quit sequence blocks until profiles are back, which may take seconds.
    QTimer::singleShot(0, m_controller, [controller = m_controller] { emit controller->quitRequested(); });
}

void TXControlService::Reopen()
{
    if (callerAllowed())
        m_controller->applicationShouldHandleReopen();
}

// Takes the document's contents, not a path, so the caller reads the file itself.
QString TXControlService::ImportEffect(const QByteArray &document)
{
    if (!callerAllowed())
        return {};
    QString error;
    const std::shared_ptr<TXEffectGroup> group = m_controller->preferencesController()->openEffectData(document, &error);
    if (!group) {
        // The reason is put after "The file is", so openEffectData's message has to read as the
        // rest of that sentence.
        sendErrorReply(kNotAnEffectDocument, QStringLiteral("The file is %1; nothing was added.").arg(error));
        return {};
    }
    return group->identifier();
}

QByteArray TXControlService::ExportEffect(const QString &effect)
{
    if (!callerAllowed())
        return {};
    const std::shared_ptr<TXEffectGroup> group = findEffect(effect);
    // The empty array does not reach a bus caller as a result, since findEffect has already
    // answered with an error.
    return group ? QVPlistValue(TXEffectDocument::dictionaryForEffect(*group)).toXMLPlistData() : QByteArray();
}

// Searches the table for an exact match and collects the names it passes; when nothing matches,
// the collected list is complete and goes into the error. "Invert" is refused, "invert" runs.
QString TXControlService::Adjust(const QString &adjustment)
{
    if (!callerAllowed())
        return {};
    QStringList names;
    for (const auto &[name, value] : kAdjustmentsByName) {
        if (adjustment == QLatin1String(name)) {
            const std::shared_ptr<TXEffectGroup> group = m_controller->tapAdjustment(value);
            // No effect to act on is a normal reply with an empty string, unlike an unknown
            // adjustment, which is an error.
            return group ? group->identifier() : QString();
        }
        names.append(QLatin1String(name));
    }
    // Both values go into one arg() call, so a "%2" within the caller's text is left as it is and
    // not replaced by the list.
    sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                   QStringLiteral("There is no adjustment \"%1\"; there are %2.")
                       .arg(adjustment, names.join(QStringLiteral(", "))));
    return {};
}
