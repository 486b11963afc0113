#pragma once

#include "Displays/TXDisplayServer.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

// What each display held, before ours, in the places where our profile goes (on X11 the output's
// _ICC_PROFILE and the root window's atom for it), so that it can be put back byte for byte. It is
// kept on disk, one file per display, so that it outlives the service's idle exits and a crash of
// the application: a profile of ours found on a display is never taken for the display's own.
//
// Per place it keeps the original contents and a digest of the profile we put there last. Giving
// back touches only places that still hold that profile: what another program put there since
// (a calibration loader, colord's session helper) is the display's own and stays.
class TXOriginalProfiles
{
public:
    // The folder beside the profiles folder ("<cache>/org.tenebrix.Tenebrix.Pro/Original Profiles"):
    // the application deletes its profiles folder at quit before the displays get their own back.
    static QString folderBesideProfilesFolder(const QString &profilesFolder);

    explicit TXOriginalProfiles(QString folder);

    // Puts our profile into every place of the display, remembering first what each held unless
    // that is a profile of ours. Nothing is changed when that cannot be remembered. False, with
    // *reason, on failure.
    bool setOurProfile(TXDisplayServer &server, TXDisplayID display, const QByteArray &profile, QString *reason);
    // Puts back what each place held before ours, where ours still is; a place of ours without a
    // memory (it was lost) is emptied. The memory goes once everything is back. False, with
    // *reason, on failure; the memory then stays for the next attempt. A display that is gone gets
    // back what can still be reached of its places; the memory keeps the rest.
    bool giveBack(TXDisplayServer &server, TXDisplayID display, QString *reason);

    QString pathForDisplay(TXDisplayID display) const;

private:
    struct Place
    {
        std::optional<QByteArray> original;
        QByteArray ours;  // SHA-256 of the profile we put there last
    };
    using Memory = std::map<QString, Place>;

    // The display's memory; empty when there is none. A damaged file is set aside and reported.
    Memory load(TXDisplayID display) const;
    bool save(TXDisplayID display, const Memory &memory, QString *reason) const;

    QString m_folder;
};
