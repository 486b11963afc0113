#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"

#include "ProfileManager/TXProfileManager.h"
#include "ScreenGamma/QVColorProfile.h"
#include "ScreenGamma/QVColorProfileFiles.h"
#include "ScreenGamma/QVColorProfileTags.h"

#include <iostream>
#include <stdexcept>

namespace {

// A profile of ours carries the display's own base table.
const std::uint32_t kBaseTableTag = QVTagSignature("TX^b");

int runReset(const CtlDisplayOptions &options)
{
    ctlRefuseWhileApplicationRuns("reset");
    TXDisplayServer &server = ctlDisplayServer();
    const std::vector<TXDisplayID> displays = ctlResolveDisplays(options, server);

    // Tables first: they need nothing but the display server.
    std::vector<std::pair<TXDisplayID, std::optional<QUrl>>> ownProfiles;
    for (TXDisplayID display : displays) {
        const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithDisplayID(&server, display);
        if (!profile)
            throw std::runtime_error("cannot read the colour profile of display " + std::to_string(display));
        // Where the server keeps no table of its own (GNOME), the one it had before ours goes back.
        if (!server.restoreOriginalTable(display)) {
            QVGammaTable base = QVColorProfileGetBaseGammaTable(*profile);
            if (base.sampleCount == 0)
                base = QVGammaTable::identity(256);
            server.setDisplayTransferByTable(display, base);
        }
        // A profile of ours left behind (the application did not get to quit): the display's own
        // profile goes back through the applicator, as the application would do.
        if (profile->hasTag(kBaseTableTag))
            ownProfiles.emplace_back(display, QVColorProfileGetBaseProfileURL(*profile));
    }
    if (ownProfiles.empty())
        return CtlExitOK;

    TXProfileManager &profiles = TXProfileManager::sharedProfileManager();
    profiles.setApplyEnabled(true);
    for (const auto &[display, url] : ownProfiles)
        profiles.setProfileURL(url, display);
    profiles.waitUntilNoPendingProfile();
    profiles.setApplyEnabled(false);
    profiles.shutDown();

    int status = CtlExitOK;
    for (const auto &[display, url] : ownProfiles) {
        const std::unique_ptr<QVColorProfile> profile = QVColorProfile::createWithDisplayID(&server, display);
        if (profile && profile->hasTag(kBaseTableTag)) {
            ctlError("display " + std::to_string(display) +
                     " still has a Tenebrix Pro profile: the profile applicator did not take it back");
            status = CtlExitFailure;
            continue;
        }
        QVColorProfileDelete(display);
    }
    return status;
}

const CtlCommandRegistration resetRegistration{
    {"reset", [](const CtlArguments &arguments) { return runReset(arguments.reset); }}};

} // namespace
