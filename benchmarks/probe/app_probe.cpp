// Times what a user sees of the running application from outside it: launch to the first table
// on screen, and a hot key (typed through XTest) to the table. Polls the first active CRTC's
// gamma ramp in a tight loop, so the figures are the application's and the X server's alone.
//
//   tenebrix-app-probe launch LOG PROGRAM [ARGS...]   prints "PID MILLISECONDS"
//   tenebrix-app-probe hotkey KEYSYM [KEYSYM...]      prints "MILLISECONDS"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

RRCrtc firstActiveCrtc(Display *display)
{
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    RRCrtc found = 0;
    for (int i = 0; resources && i < resources->ncrtc && !found; ++i) {
        if (XRRCrtcInfo *info = XRRGetCrtcInfo(display, resources, resources->crtcs[i])) {
            if (info->mode != None && info->noutput > 0)
                found = resources->crtcs[i];
            XRRFreeCrtcInfo(info);
        }
    }
    if (resources)
        XRRFreeScreenResources(resources);
    return found;
}

// Middle entry of the red ramp: moves for every effect that changes the picture.
int middleRed(Display *display, RRCrtc crtc)
{
    XRRCrtcGamma *gamma = XRRGetCrtcGamma(display, crtc);
    if (!gamma)
        return -1;
    const int value = gamma->size > 0 ? gamma->red[gamma->size / 2] : -1;
    XRRFreeGamma(gamma);
    return value;
}

// Milliseconds until the ramp moves by more than a hundredth; negative after the timeout.
double waitForChange(Display *display, RRCrtc crtc, int before, Clock::time_point start, double timeoutSeconds)
{
    for (;;) {
        const int now = middleRed(display, crtc);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (now >= 0 && std::abs(now - before) > 655)
            return elapsed;
        if (elapsed > timeoutSeconds * 1000)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int usage()
{
    std::fprintf(stderr, "usage: tenebrix-app-probe launch LOG PROGRAM [ARGS...] | hotkey KEYSYM [KEYSYM...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tenebrix-app-probe: cannot open the X display\n");
        return 1;
    }
    const RRCrtc crtc = firstActiveCrtc(display);
    const int before = crtc ? middleRed(display, crtc) : -1;
    if (before < 0) {
        std::fprintf(stderr, "tenebrix-app-probe: no active CRTC with a gamma ramp\n");
        return 1;
    }

    if (std::strcmp(argv[1], "launch") == 0 && argc >= 4) {
        const Clock::time_point start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (log >= 0) {
                dup2(log, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
            }
            execv(argv[3], argv + 3);
            _exit(127);
        }
        if (child < 0)
            return 1;
        const double ms = waitForChange(display, crtc, before, start, 20);
        std::printf("%d %.1f\n", static_cast<int>(child), ms);
        return ms < 0 ? 1 : 0;
    }
    if (std::strcmp(argv[1], "hotkey") == 0) {
        std::vector<KeyCode> keys;
        for (int i = 2; i < argc; ++i) {
            const KeySym sym = XStringToKeysym(argv[i]);
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (!code) {
                std::fprintf(stderr, "tenebrix-app-probe: no key for %s\n", argv[i]);
                return 1;
            }
            keys.push_back(code);
        }
        for (KeyCode code : keys)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            XTestFakeKeyEvent(display, *it, False, CurrentTime);
        XFlush(display);
        const Clock::time_point start = Clock::now();
        const double ms = waitForChange(display, crtc, before, start, 10);
        std::printf("%.1f\n", ms);
        return ms < 0 ? 1 : 0;
    }
    return usage();
}
