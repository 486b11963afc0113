/*
 * Turns effects into property-list documents and back. Reading goes from readFromFile, which
 * fetches a bounded number of bytes, to readFromData, which checks size, format and top-level type
 * in that order; the values inside are passed on unchecked. Writing takes two calls:
 * dictionaryForEffect completes the settings and writeToFile saves them. Failures come back as an
 * empty result or false, with a message only if the caller gave a pointer for it.
 */
#include "Effects/TXEffectDocument.h"

#include "Effects/TXColorFilterEffect.h"
#include "Effects/TXDimEffect.h"
#include "Effects/TXEffectGroup.h"
#include "Foundation/QVLocalization.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TXEffectDocument {

QVPlistDictionary dictionaryForEffect(const TXEffectGroup &group)
{
    QVPlistDictionary dictionary = group.dictionary();
    const TXTimeOfDay activation = group.activationTime();
    const TXTimeOfDay deactivation = group.deactivationTime();
    // Flags are read with boolForKey, not isSelected(), which for dim and tint also depends on the
    // strength: a Dim flag that is on with level 0 would read as off.
    const std::pair<const char *, QVPlistValue> settings[] = {
        {"TXEffectName", group.name()},
        {"InvertScreen", group.boolForKey(QStringLiteral("InvertScreen"))},
        {"Overexposure", group.boolForKey(QStringLiteral("Overexposure"))},
        {"HDTVLuminance", group.boolForKey(QStringLiteral("HDTVLuminance"))},
        {"Dim", group.boolForKey(QStringLiteral("Dim"))},
        {"DimLevel", static_cast<double>(group.dimEffect()->level())},
        {"ColorFilter", group.boolForKey(QStringLiteral("ColorFilter"))},
        {"ColorFilterHue", static_cast<double>(group.colorFilterEffect()->hue())},
        {"ColorFilterVividness", static_cast<double>(group.colorFilterEffect()->vividness())},
        {"AffectedScreenSet", group.affectedScreenSet()},
        {"TXClearEffectOnOtherScreens", group.clearEffectOnOtherScreens()},
        {"UseHotKey", group.boolForKey(QStringLiteral("UseHotKey"))},
        {"HotKeyCode", group.integerForKey(QStringLiteral("HotKeyCode"))},
        {"HotKeyModifiers", group.integerForKey(QStringLiteral("HotKeyModifiers"))},
        {"TXTimerActivationKind", static_cast<qint64>(group.activationTimerKind())},
        {"TXTimerActivationHour", activation.hour},
        {"TXTimerActivationMinute", activation.minute},
        {"TXTimerDeactivationKind", static_cast<qint64>(group.deactivationTimerKind())},
        {"TXTimerDeactivationHour", deactivation.hour},
        {"TXTimerDeactivationMinute", deactivation.minute},
        {"TXManualTransitionDuration", group.manualTransitionDuration()},
        {"TXTimerTransitionDuration", group.timerTransitionDuration()},
    };
    for (const auto &[key, value] : settings) {
        const QString name = QString::fromLatin1(key);
        // Stored values win over those read above. With Dim off, level() reads 0, so writing it
        // regardless would lose a stored DimLevel of -0.5.
        if (!dictionary.contains(name))
            dictionary.insert(name, value);
    }
    return dictionary;
}

std::optional<QVPlistDictionary> readFromData(const QByteArray &data, QString *error)
{
    if (data.size() > MaxSize) {
        if (error)
            *error = QVLocalizedString("it is larger than an effect document can be");
        return std::nullopt;
    }
    QString plistError;
    const std::optional<QVPlistValue> value = QVPlistValue::fromPlistData(data, &plistError);
    if (!value) {
        if (error)
            *error = QVLocalizedString("it is not a property list");
        return std::nullopt;
    }
    if (!value->isDictionary()) {
        if (error)
            *error = QVLocalizedString("its property list holds no dictionary");
        return std::nullopt;
    }
    return value->toDictionary();
}

std::optional<QVPlistDictionary> readFromFile(const QString &path, QString *error)
{
    QFile file(path);
    // isFile() comes first, so a directory or named pipe is never opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QVLocalizedString("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte over the limit lets readFromData see that the file is too large: a 5 MB file yields
    // 1048577 bytes and is refused. Reading just MaxSize would make it look like a document that
    // fits.
    const QByteArray data = file.read(MaxSize + 1);
    QString why;
    std::optional<QVPlistDictionary> dictionary = readFromData(data, &why);
    if (!dictionary && error)
        *error = QVLocalizedString("%1 is not an effect document: %2").arg(path, why);
    return dictionary;
}

bool writeToFile(const QString &path, const QVPlistDictionary &dictionary, QString *error)
{
    // QSaveFile writes to a temporary file that replaces the target only in commit(). If opening
    // or writing fails, commit() is skipped and the old document stays in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QVPlistValue(dictionary).toXMLPlistData()) < 0
        || !file.commit()) {
        if (error)
            *error = QVLocalizedString("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace TXEffectDocument
