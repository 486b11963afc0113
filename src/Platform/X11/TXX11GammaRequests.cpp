#include "Platform/X11/TXX11GammaRequests.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

void TXX11GammaRequests::setRandr(int majorOpcode, int errorBase)
{
    m_majorOpcode = majorOpcode;
    m_errorBase = errorBase;
}

void TXX11GammaRequests::sent(unsigned long serial, unsigned long crtc)
{
    // Without events read for long the answers are not known; the oldest are given up on.
    if (m_requests.size() >= 256)
        m_requests.pop_front();
    m_requests.push_back({serial, crtc});
}

bool TXX11GammaRequests::failed(unsigned long serial, int majorCode, int minorCode, int errorCode)
{
    // A CRTC that has just gone is a layout change, not a refusal.
    if (majorCode != m_majorOpcode || minorCode != X_RRSetCrtcGamma || errorCode == m_errorBase + BadRRCrtc)
        return false;
    bool ours = false;
    for (Request &request : m_requests) {
        if (request.serial == serial) {
            request.failed = true;
            ours = true;
        }
    }
    return ours;
}

bool TXX11GammaRequests::settle(unsigned long processed)
{
    bool changed = false;
    while (!m_requests.empty() && m_requests.front().serial <= processed) {
        const Request request = m_requests.front();
        m_requests.pop_front();
        const bool wasRefused = refused(request.crtc);
        if (request.failed && !wasRefused)
            m_refusedCrtcs.insert(request.crtc);
        else if (!request.failed && wasRefused)
            m_refusedCrtcs.erase(request.crtc);
        changed = changed || request.failed != wasRefused;
    }
    return changed;
}
