#pragma once

// Stand-ins for the profile manager's transport and queue, for tests and benchmarks that
// never set profiles and must not reach the session bus.
#include "ProfileManager/TXProfileApplicatorConnection.h"
#include "ProfileManager/TXTaskQueue.h"

#include <memory>

// Answers every request at once, as accepted.
class AcceptingApplicator : public TXProfileApplicatorConnection
{
public:
    void resume() override {}
    void suspend() override {}
    void applyProfileAtURL(const std::optional<QUrl> &, TXDisplayID, ReplyHandler reply, ErrorHandler) override
    {
        reply(true);
    }
};

// Runs queued work at once, on the caller's thread.
class InlineQueue : public TXTaskQueue
{
public:
    void async(Task task) override { task(); }
};
