/*
 * Writes saved gamma tables to the CRTCs behind the outputs of an X display through RandR. Outputs
 * on all screens are matched by name to the tables, and each match is resampled to its CRTC's
 * gamma size before it is sent. A display that cannot be served is skipped and left out of the
 * returned names.
 */
#include "Guard/TXGuardX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>

namespace {

// A CRTC or output that goes away while we work is no reason to end: that display is skipped.
int ignoreXError(Display *, XErrorEvent *)
{
    // Returning is enough to carry on; Xlib's default handler would end the process.
    return 0;
}

bool restoreOutput(Display *display, XRRScreenResources *resources, RROutput output, const TXGuardTable &table)
{
    XRROutputInfo *info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return false;
    const RRCrtc crtc = info->crtc;
    XRRFreeOutputInfo(info);
    // An output that is switched off has no CRTC and so no gamma to set.
    if (!crtc)
        return false;
    const int size = XRRGetCrtcGammaSize(display, crtc);
    if (size <= 0)
        return false;
    const std::vector<std::uint16_t> ramps = TXGuardFitRamps(table.ramps, static_cast<std::uint32_t>(size));
    // The fit can hand back its input unchanged, so this check is what keeps the three copies
    // below within bounds.
    if (ramps.size() != 3 * static_cast<std::size_t>(size))
        return false;
    XRRCrtcGamma *gamma = XRRAllocGamma(size);
    if (!gamma)
        return false;
    std::copy_n(ramps.begin(), size, gamma->red);
    std::copy_n(ramps.begin() + size, size, gamma->green);
    std::copy_n(ramps.begin() + 2 * size, size, gamma->blue);
    XRRSetCrtcGamma(display, crtc, gamma);
    XRRFreeGamma(gamma);
    return true;
}

} // namespace

std::vector<std::string> TXGuardRestoreX11(const std::string &displayName, const std::vector<TXGuardTable> &tables)
{
    std::vector<std::string> restored;
    // A null name makes Xlib use the DISPLAY environment variable.
    Display *display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) {
        std::fprintf(stderr, "tenebrix-guard: cannot open the X display \"%s\"\n", displayName.c_str());
        return restored;
    }
    XSetErrorHandler(ignoreXError);
    for (int s = 0; s < ScreenCount(display); ++s) {
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, RootWindow(display, s));
        if (!resources)
            continue;
        for (int o = 0; o < resources->noutput; ++o) {
            XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[o]);
            if (!info)
                continue;
            const std::string name(info->name, static_cast<std::size_t>(info->nameLen));
            XRRFreeOutputInfo(info);
            const auto table = std::find_if(tables.begin(), tables.end(),
                                             [&](const TXGuardTable &t) { return t.connector == name; });
            if (table != tables.end() && restoreOutput(display, resources, resources->outputs[o], *table))
                restored.push_back(name);
        }
        XRRFreeScreenResources(resources);
    }
    // Waits until the server has handled the gamma requests, so that late errors still reach the
    // handler.
    XSync(display, False);
    XCloseDisplay(display);
    return restored;
}
