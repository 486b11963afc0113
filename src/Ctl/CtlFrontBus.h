#pragma once

#include <functional>
#include <memory>

struct sd_bus;
struct sd_bus_message;

// The front's connection to the running Tenebrix Pro: its control interface on the session bus,
// through sd-bus, so that a control command costs what any small bus client costs.
class CtlFrontBus
{
public:
    struct MessageUnref
    {
        void operator()(sd_bus_message *message) const;
    };
    using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

    // Connects to the session bus. Throws std::runtime_error with a message for people when it
    // cannot be reached.
    CtlFrontBus();
    ~CtlFrontBus();
    CtlFrontBus(const CtlFrontBus &) = delete;
    CtlFrontBus &operator=(const CtlFrontBus &) = delete;

    // Calls a method of the control interface and waits for its reply, after `append` has added
    // the arguments. Never starts a program to answer. Throws std::runtime_error with a message
    // for people when the application is not running or the call fails (the application's own
    // error text is passed on).
    Message call(const char *method, const std::function<int(sd_bus_message *)> &append = {});

private:
    sd_bus *m_bus = nullptr;
};
