// Times what a user sees of the running application from outside it: launch to the first table
// on screen, and a hot key (typed through XTest) to the table. Polls the first active CRTC's
// gamma ramp in a tight loop, so the figures are the application's and the X server's alone.
//
//   tenebrix-app-probe launch LOG PROGRAM [ARGS...]   prints "PID MILLISECONDS"
//   tenebrix-app-probe hotkey KEYSYM [KEYSYM...]      prints "MILLISECONDS"
//   tenebrix-app-probe locate NAME                    prints "X Y WIDTH HEIGHT" of an accessible object
//   tenebrix-app-probe drag X Y TO_X STEPS INTERVAL_MS SETTINGS_FILE
//       drags with the mouse from (X, Y) to (TO_X, Y) in STEPS moves INTERVAL_MS apart, timing each
//       move until the ramp changes, and counts the writes of SETTINGS_FILE meanwhile
#include "AccessibleLookup.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <algorithm>
#include <string>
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

// Writes of one file, as atomic renames into its folder or writes closed on it.
class WriteCounter
{
public:
    explicit WriteCounter(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        m_name = slash == std::string::npos ? path : path.substr(slash + 1);
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, slash == std::string::npos ? "." : path.substr(0, slash).c_str(),
                              IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~WriteCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Takes in what happened so far, noting when.
    void poll(Clock::time_point now)
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    m_writes.push_back(now);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    // The most writes that fell within any one second.
    int mostPerSecond() const
    {
        int most = 0;
        for (size_t i = 0; i < m_writes.size(); ++i) {
            int count = 0;
            for (size_t j = i; j < m_writes.size() && m_writes[j] - m_writes[i] < std::chrono::seconds(1); ++j)
                ++count;
            most = std::max(most, count);
        }
        return most;
    }
    size_t count() const { return m_writes.size(); }

private:
    int m_fd = -1;
    std::string m_name;
    std::vector<Clock::time_point> m_writes;
};

int drag(Display *display, RRCrtc crtc, int x, int y, int toX, int steps, int intervalMs, const char *settings)
{
    WriteCounter writes(settings);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int last = middleRed(display, crtc);
    std::vector<double> latencies;
    int unchanged = 0;
    const Clock::time_point dragStart = Clock::now();
    for (int step = 1; step <= steps; ++step) {
        const Clock::time_point due = dragStart + std::chrono::milliseconds(intervalMs * step);
        std::this_thread::sleep_until(due);
        XTestFakeMotionEvent(display, -1, x + (toX - x) * step / steps, y, CurrentTime);
        XFlush(display);
        const Clock::time_point start = Clock::now();
        // Any change of the ramp: a step of the slider is a small one.
        for (;;) {
            const int now = middleRed(display, crtc);
            const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (now >= 0 && now != last) {
                latencies.push_back(elapsed);
                last = now;
                break;
            }
            if (elapsed > intervalMs * 0.9) {
                ++unchanged;  // the move did not change the value (same slider position)
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        writes.poll(Clock::now());
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const double dragMs = std::chrono::duration<double, std::milli>(Clock::now() - dragStart).count();
    const size_t writesDuringDrag = writes.count();
    const int mostDuringDrag = writes.mostPerSecond();
    // The settings are written once things are quiet again.
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writes.poll(Clock::now());
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) {
        return latencies.empty() ? -1.0 : latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * latencies.size()))];
    };
    std::printf("moves %d changed %zu unchanged %d drag_ms %.0f\n", steps, latencies.size(), unchanged, dragMs);
    std::printf("move_to_ramp_ms median %.2f p95 %.2f max %.2f\n", at(0.5), at(0.95), latencies.empty() ? -1.0 : latencies.back());
    std::printf("settings_writes during_drag %zu most_per_second %d after_release %zu\n", writesDuringDrag, mostDuringDrag,
                writes.count() - writesDuringDrag);
    return latencies.empty() ? 1 : 0;
}

int usage()
{
    std::fprintf(stderr, "usage: tenebrix-app-probe launch LOG PROGRAM [ARGS...] | hotkey KEYSYM [KEYSYM...] | "
                         "locate NAME | drag X Y TO_X STEPS INTERVAL_MS SETTINGS_FILE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    if (std::strcmp(argv[1], "locate") == 0) {
        QCoreApplication application(argc, argv);
        const auto rect = tenebrixAccessibleExtents(QString::fromLocal8Bit(argv[2]));
        if (!rect) {
            std::fprintf(stderr, "tenebrix-app-probe: no accessible object named %s\n", argv[2]);
            return 1;
        }
        std::printf("%d %d %d %d\n", (*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
        return 0;
    }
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
    if (std::strcmp(argv[1], "drag") == 0 && argc == 8)
        return drag(display, crtc, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]), argv[7]);
    return usage();
}
