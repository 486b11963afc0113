#include "Platform/X11/TXX11GammaRequests.h"

#include <gtest/gtest.h>

#include <X11/extensions/randr.h>

namespace {

constexpr int kRandr = 140;      // the extension's major opcode, as the server gives it
constexpr int kErrorBase = 147;  // its first error code

} // namespace

// The server answers a refused table only with an error for its request, later; a request it has
// gone past without one was taken. The dummy driver never refuses, so this is where it is shown.
TEST(X11GammaRequests, RefusalsFollowTheAnswersOfEachCrtcsLastTable)
{
    TXX11GammaRequests requests;
    requests.setRandr(kRandr, kErrorBase);
    requests.sent(10, 0x41);
    requests.sent(11, 0x42);
    EXPECT_TRUE(requests.failed(11, kRandr, X_RRSetCrtcGamma, 8 /* BadMatch */));
    // Not ours: another request, another extension, a serial never sent, a CRTC that has gone.
    EXPECT_FALSE(requests.failed(10, kRandr, X_RRSetCrtcGamma + 1, 8));
    EXPECT_FALSE(requests.failed(10, kRandr + 1, X_RRSetCrtcGamma, 8));
    EXPECT_FALSE(requests.failed(99, kRandr, X_RRSetCrtcGamma, 8));
    EXPECT_FALSE(requests.failed(10, kRandr, X_RRSetCrtcGamma, kErrorBase + BadRRCrtc));

    // Nothing is settled before the server has gone past the request.
    EXPECT_FALSE(requests.settle(9));
    EXPECT_FALSE(requests.refused(0x42));
    EXPECT_TRUE(requests.settle(11));
    EXPECT_FALSE(requests.refused(0x41));
    EXPECT_TRUE(requests.refused(0x42));
    EXPECT_FALSE(requests.settle(11));

    // Refused again: no change; then taken: no longer refused.
    requests.sent(12, 0x42);
    EXPECT_TRUE(requests.failed(12, kRandr, X_RRSetCrtcGamma, 8));
    EXPECT_FALSE(requests.settle(12));
    requests.sent(13, 0x42);
    EXPECT_TRUE(requests.settle(13));
    EXPECT_FALSE(requests.refused(0x42));
}

// Without events read for long, the oldest requests are given up on rather than kept forever.
TEST(X11GammaRequests, AtMost256RequestsWaitForAnAnswer)
{
    TXX11GammaRequests requests;
    requests.setRandr(kRandr, kErrorBase);
    for (unsigned long serial = 1; serial <= 300; ++serial)
        requests.sent(serial, 0x41);
    EXPECT_FALSE(requests.failed(44, kRandr, X_RRSetCrtcGamma, 8));
    EXPECT_TRUE(requests.failed(45, kRandr, X_RRSetCrtcGamma, 8));
    EXPECT_TRUE(requests.settle(45));
    EXPECT_TRUE(requests.refused(0x41));
}
