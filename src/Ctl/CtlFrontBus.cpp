/*
 * Calls methods of the running application over the user's session bus with sd-bus. The
 * constructor opens the connection, call() builds one request, sends it and blocks for the reply,
 * and the destructor closes the connection. Failures surface as std::runtime_error with text for
 * people.
 */
#include "Ctl/CtlFrontBus.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
constexpr const char *kServiceName = "org.tenebrix.Tenebrix.Pro";
constexpr const char *kObjectPath = "/org/tenebrix/Tenebrix/Pro";
constexpr const char *kInterfaceName = "org.tenebrix.Tenebrix.Control";
// Long enough for a quit, which answers before it restores the displays.
constexpr std::uint64_t kCallTimeoutMicroseconds = 10'000'000;

std::string systemError(int code)
{
    // sd-bus reports failures as negative errno values, while strerror needs the positive one.
    return std::strerror(code < 0 ? -code : code);
}

// sd_bus_error frees its strings only when told.
struct CallError
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~CallError() { sd_bus_error_free(&error); }
};
} // namespace

void CtlFrontBus::MessageUnref::operator()(sd_bus_message *message) const
{
    sd_bus_message_unref(message);
}

CtlFrontBus::CtlFrontBus()
{
    const int result = sd_bus_open_user(&m_bus);
    if (result < 0) {
        m_bus = nullptr;
        throw std::runtime_error("cannot reach the session bus, so Tenebrix Pro cannot be asked: " +
                                 (result == -ENOMEDIUM ? std::string("no session bus address is set")
                                                       : systemError(result)));
    }
}

CtlFrontBus::~CtlFrontBus()
{
    sd_bus_flush_close_unref(m_bus);
}

CtlFrontBus::Message CtlFrontBus::call(const char *method, const std::function<int(sd_bus_message *)> &append)
{
    sd_bus_message *created = nullptr;
    int result = sd_bus_message_new_method_call(m_bus, &created, kServiceName, kObjectPath, kInterfaceName, method);
    // Owned before the result is checked, so the message is released on each path, exceptions
    // included.
    const Message request(created);
    // Without this the bus could start the application just to answer; now the call fails and is
    // reported as not running.
    if (result >= 0)
        result = sd_bus_message_set_auto_start(request.get(), 0);
    // An empty append means the method takes no arguments.
    if (result >= 0 && append)
        result = append(request.get());
    if (result < 0)
        throw std::runtime_error(std::string("cannot make the call ") + method + ": " + systemError(result));
    CallError error;
    sd_bus_message *answered = nullptr;
    result = sd_bus_call(m_bus, request.get(), kCallTimeoutMicroseconds, &error.error, &answered);
    Message reply(answered);
    if (result >= 0)
        return reply;
    if (sd_bus_error_has_names(&error.error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
        throw std::runtime_error("Tenebrix Pro is not running");
    // Falls back to the error's name when its message is missing or empty.
    if (sd_bus_error_is_set(&error.error))
        throw std::runtime_error(error.error.message && *error.error.message ? error.error.message : error.error.name);
    throw std::runtime_error("Tenebrix Pro did not answer: " + systemError(result));
}
