#pragma once

#include <deque>
#include <set>

// The gamma tables sent to the X server, and the CRTCs whose last table it refused. The server
// answers a refused request only with an error for its serial number, after the call has
// returned; a request it has gone past without one was taken (errors come in order).
class TXX11GammaRequests
{
public:
    void setRandr(int majorOpcode, int errorBase);
    void sent(unsigned long serial, unsigned long crtc);
    // An error from the server: marks the request with that serial when it is one of ours.
    // Returns whether it was. Safe to call from inside Xlib's error handler.
    bool failed(unsigned long serial, int majorCode, int minorCode, int errorCode);
    // Settles every request up to `processed`; whether a CRTC was refused or taken again.
    bool settle(unsigned long processed);
    bool refused(unsigned long crtc) const { return m_refusedCrtcs.count(crtc) != 0; }

private:
    struct Request
    {
        unsigned long serial;
        unsigned long crtc;
        bool failed = false;
    };
    int m_majorOpcode = -1;
    int m_errorBase = 0;
    std::deque<Request> m_requests;  // oldest first
    std::set<unsigned long> m_refusedCrtcs;
};
