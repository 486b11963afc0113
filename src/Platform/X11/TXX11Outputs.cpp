/*
 * Reads the RandR state of each X screen into a flat list of outputs, with the monitor facts
 * parsed from each output's EDID. For each screen it fetches the resources, then each output's
 * info, then the CRTC driving it, if there is one. Outputs that are neither connected nor driven
 * are left out. The caller's usable() is asked again before each screen and output, so a scan
 * stops early once it returns false.
 */
#include "Platform/X11/TXX11Outputs.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

std::optional<TXMonitorFacts> monitorFacts(Display *display, RROutput output, Atom edidAtom)
{
    // The atom is looked up without being created, so None means that no client or driver has ever
    // named an EDID property on this server.
    if (edidAtom == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<TXMonitorFacts> facts;
    // The length counts 32-bit units: 64 of them read at most 256 bytes, the 128-byte base block
    // and one extension.
    if (XRRGetOutputProperty(display, output, edidAtom, 0, 64, False, False, AnyPropertyType, &type, &format, &count,
                             &after, &data)
            == Success
        && data && format == 8) {
        facts = TXMonitorFactsFromEdid(QByteArray(reinterpret_cast<char *>(data), static_cast<qsizetype>(count)));
    }
    if (data)
        XFree(data);
    return facts;
}

} // namespace

TXX11OutputScan TXX11ScanOutputs(_XDisplay *display, const std::function<bool()> &usable)
{
    TXX11OutputScan scan;
    const Atom edidAtom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    for (int s = 0; s < ScreenCount(display) && usable(); ++s) {
        const Window root = RootWindow(display, s);
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
        if (!resources) {
            scan.complete = false;
            continue;
        }
        // Counts driven outputs only and restarts on each screen: for one switched off followed by
        // two driven, the driven ones get 0 and 1.
        int index = 0;
        for (int o = 0; o < resources->noutput && usable(); ++o) {
            XRROutputInfo *info = XRRGetOutputInfo(display, resources, resources->outputs[o]);
            if (!info)
                continue;
            // An output driven by a CRTC is a display whatever its connection says: the server
            // updates that only when a client probes every output (which can take long), so that an
            // output switched on for the first time can still read as disconnected. Forced outputs
            // without a monitor read so too, and are driven all the same.
            if (info->connection != RR_Connected && !info->crtc) {
                XRRFreeOutputInfo(info);
                continue;
            }
            TXX11Output output;
            output.name = QString::fromLocal8Bit(info->name, info->nameLen);
            output.output = resources->outputs[o];
            output.root = root;
            bool driven = false;
            if (info->crtc) {
                XRRCrtcInfo *crtc = XRRGetCrtcInfo(display, resources, info->crtc);
                if (crtc && crtc->mode != None) {
                    driven = true;
                    output.crtc = info->crtc;
                    output.indexOnScreen = index++;
                    // Clamped before the cast, since a negative size would become a huge unsigned
                    // one.
                    output.gammaSize = static_cast<std::uint32_t>(std::max(0, XRRGetCrtcGammaSize(display, info->crtc)));
                    output.mode = crtc->mode;
                    output.x = crtc->x;
                    output.y = crtc->y;
                    output.width = crtc->width;
                    output.height = crtc->height;
                    output.rotation = crtc->rotation;
                }
                if (crtc)
                    XRRFreeCrtcInfo(crtc);
            }
            // Reached when the CRTC could not be read or has no mode: without a connection either,
            // nothing is left to list.
            if (!driven && info->connection != RR_Connected) {
                XRRFreeOutputInfo(info);
                continue;
            }
            output.monitor = monitorFacts(display, output.output, edidAtom);
            if (output.monitor)
                output.monitorName = output.monitor->monitorName;
            // Both lists grow together, so driven[i] belongs to outputs[i].
            scan.outputs.push_back(std::move(output));
            scan.driven.push_back(driven);
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
    }
    return scan;
}
