/*
 * Runs a small Wayland compositor in a thread of its own, with outputs and, if wanted, the wlroots
 * gamma control, and records the gamma tables clients set. start() makes the display, its socket
 * and the thread. From then until the destructor joins it, that thread alone handles the outputs
 * and the protocol objects. Public methods reach them by passing a function to call(), which
 * queues it, wakes the loop and waits until it has run. Protocol handlers find their output in the
 * resource's user data, which is set to null when the output goes first.
 */
#include "TestCompositor.h"

#include "wlr-gamma-control-unstable-v1-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held by unique_ptr in State, so its address stays the same: the global and the resources keep
// plain pointers to it.
struct Output
{
    TestCompositor::State *state = nullptr;
    TestCompositor::OutputSpec setup;
    wl_global *global = nullptr;
    // One for each bind by a client. libwayland owns them; outputResourceDestroyed() takes out
    // those that end.
    std::vector<wl_resource *> resources;
    // The one control in force, or null. While it is set, further requests for this output are
    // refused.
    wl_resource *control = nullptr;
    // Empty while the output's own table is in force: before a client sets one, and again after a
    // restore.
    std::optional<std::vector<std::uint16_t>> current;
    int restores = 0;
};

} // namespace

struct TestCompositor::State
{
    wl_display *display = nullptr;
    wl_event_loop *loop = nullptr;
    wl_global *manager = nullptr;
    wl_event_source *wakeSource = nullptr;
    int wakeFd = -1;
    QString socket;
    std::thread thread;
    // Needs no lock: it is set through call() and read by the loop, both in the compositor's
    // thread.
    bool stopping = false;

    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    // The function to run and the flag its caller waits for. The flag is a local of call(), which
    // does not return before it is set.
    mutable std::deque<std::pair<std::function<void()>, bool *>> work;

    // These three lists are used in the compositor's thread only while it runs; the mutex above
    // guards just the queue and the flags.
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<Table> tables;
    std::vector<QString> errors;

    Output *find(const QString &name)
    {
        for (const auto &o : outputs)
            if (o->setup.name == name)
                return o.get();
        return nullptr;
    }
};

namespace {

using State = TestCompositor::State;

// Reached when a control's resource is destroyed and from failControl(). The comparison makes a
// second call for the same control do nothing, and keeps an old control from ending a newer one.
void controlGone(Output *output, wl_resource *control)
{
    if (!output || output->control != control)
        return;
    output->control = nullptr;
    // As a wlroots compositor does: the output's own table is back once the control ends.
    if (output->current) {
        // Counted only when a table had been set: a control that ends without one has nothing to
        // restore.
        output->current.reset();
        ++output->restores;
    }
}

// libwayland calls this both when the client destroys the control and when its connection ends.
void controlDestroyed(wl_resource *resource)
{
    controlGone(static_cast<Output *>(wl_resource_get_user_data(resource)), resource);
}

void setGamma(wl_client *, wl_resource *resource, int32_t fd)
{
    auto *output = static_cast<Output *>(wl_resource_get_user_data(resource));
    // The control has failed or its output is gone. The descriptor belongs to this handler all the
    // same, and would leak if it were not closed.
    if (!output || output->control != resource) {
        close(fd);
        return;
    }
    const std::uint32_t size = output->setup.gammaSize;
    // Three ramps in a row, 16 bits an entry: a gamma size of 256 makes 3 * 256 * 2 = 1536 bytes.
    const size_t bytes = 3 * static_cast<size_t>(size) * sizeof(std::uint16_t);
    const int seals = fcntl(fd, F_GET_SEALS);
    struct stat info{};
    std::vector<std::uint16_t> ramps(3 * static_cast<size_t>(size));
    const bool sized = fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) == bytes;
    // pread() starts at offset 0 wherever the client's writing has left the file position. A file
    // of the wrong size is not read at all.
    const ssize_t got = sized ? pread(fd, ramps.data(), bytes, 0) : -1;
    close(fd);
    if (got != static_cast<ssize_t>(bytes)) {
        // Gives the file's size when that is wrong, otherwise what the read returned. With a gamma
        // size of 256, a file of 512 bytes gives "ramps of 512 bytes, not 1536".
        output->state->errors.push_back(QStringLiteral("%1: ramps of %2 bytes, not %3")
                                            .arg(output->setup.name)
                                            .arg(static_cast<long long>(sized ? got : info.st_size))
                                            .arg(bytes));
        // A protocol error is final: libwayland disconnects the client, and its control ends with
        // it.
        wl_resource_post_error(resource, ZWLR_GAMMA_CONTROL_V1_ERROR_INVALID_GAMMA, "the gamma ramps have the wrong size");
        return;
    }
    const int wanted = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    // A failed F_GET_SEALS gives -1, which has every bit set and would pass the mask, hence the
    // test for seals >= 0. The ramps are copied here before the next line moves them away.
    output->state->tables.push_back({output->setup.name, ramps, seals >= 0 && (seals & wanted) == wanted});
    output->current = std::move(ramps);
}

void destroyResource(wl_client *, wl_resource *resource)
{
    wl_resource_destroy(resource);
}

const struct zwlr_gamma_control_v1_interface controlImplementation = {setGamma, destroyResource};

void getGammaControl(wl_client *client, wl_resource *manager, uint32_t id, wl_resource *outputResource)
{
    // Made even when the request will be refused: the client has already given the id to a new
    // object, and the refusal is an event of that object.
    wl_resource *control = wl_resource_create(client, &zwlr_gamma_control_v1_interface, 1, id);
    if (!control) {
        wl_client_post_no_memory(client);
        return;
    }
    auto *output = static_cast<Output *>(wl_resource_get_user_data(outputResource));
    if (!output || output->setup.refuseControl || output->control) {
        // Null user data marks a dead control: setGamma() then only closes the descriptor. It
        // needs no destroy callback, as it never held the output.
        wl_resource_set_implementation(control, &controlImplementation, nullptr, nullptr);
        zwlr_gamma_control_v1_send_failed(control);
        return;
    }
    wl_resource_set_implementation(control, &controlImplementation, output, controlDestroyed);
    output->control = control;
    // The client needs this size before it can make ramps of the right length.
    zwlr_gamma_control_v1_send_gamma_size(control, output->setup.gammaSize);
}

const struct zwlr_gamma_control_manager_v1_interface managerImplementation = {getGammaControl, destroyResource};

void bindManager(wl_client *client, void *data, uint32_t version, uint32_t id)
{
    wl_resource *resource = wl_resource_create(client, &zwlr_gamma_control_manager_v1_interface, 1, id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &managerImplementation, data, nullptr);
}

// Keeps moveOutput() from sending to a dead resource. The pointer is null once removeOutput() has
// cut the resource off.
void outputResourceDestroyed(wl_resource *resource)
{
    auto *output = static_cast<Output *>(wl_resource_get_user_data(resource));
    if (!output)
        return;
    auto &list = output->resources;
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

const struct wl_output_interface outputImplementation = {destroyResource};

// Sends the whole state, on bind and again after a move. A client must not get events newer than
// its version, hence the tests: scale and done from 2, name and description from 4. The done event
// comes last, as it tells the client that the set is complete.
void sendOutputState(Output *output, wl_resource *resource)
{
    const QByteArray make = output->setup.make.toUtf8();
    const QByteArray model = output->setup.model.toUtf8();
    wl_output_send_geometry(resource, output->setup.x, 0, 600, 340, WL_OUTPUT_SUBPIXEL_UNKNOWN, make.constData(),
                            model.constData(), WL_OUTPUT_TRANSFORM_NORMAL);
    // The refresh rate is in mHz, so 60000 is 60 Hz.
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1920, 1080, 60000);
    const int version = wl_resource_get_version(resource);
    if (version >= 2)
        wl_output_send_scale(resource, 1);
    if (version >= 4) {
        wl_output_send_name(resource, output->setup.name.toUtf8().constData());
        wl_output_send_description(resource, (output->setup.make + QLatin1Char(' ') + output->setup.model).toUtf8().constData());
    }
    if (version >= 2)
        wl_output_send_done(resource);
}

void bindOutput(wl_client *client, void *data, uint32_t version, uint32_t id)
{
    auto *output = static_cast<Output *>(data);
    // Takes the lower of the two versions, so an output set to version 3 never sends a name or
    // description.
    wl_resource *resource = wl_resource_create(client, &wl_output_interface,
                                               static_cast<int>(std::min(version, output->setup.outputVersion)), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &outputImplementation, output, outputResourceDestroyed);
    output->resources.push_back(resource);
    sendOutputState(output, resource);
}

// Runs the queued functions in the compositor's thread. The read sets the eventfd back to zero so
// that the loop can sleep again. Several writes may come as one wake-up, so it goes on until the
// queue is empty.
int wake(int fd, uint32_t, void *data)
{
    auto *state = static_cast<State *>(data);
    std::uint64_t count;
    (void)!read(fd, &count, sizeof count);
    for (;;) {
        std::pair<std::function<void()>, bool *> item;
        {
            std::lock_guard lock(state->mutex);
            if (state->work.empty())
                break;
            // Moved out so that the function runs without the lock and other threads can queue
            // more meanwhile.
            item = std::move(state->work.front());
            state->work.pop_front();
        }
        item.first();
        // Comes before the flag is set, so the events a function raised have been flushed towards
        // the clients when call() returns.
        wl_display_flush_clients(state->display);
        {
            // The waiter tests the flag under this same lock, so it cannot miss the change. Once
            // the lock is released the flag may be gone with its caller, and it is not touched
            // again.
            std::lock_guard lock(state->mutex);
            *item.second = true;
        }
        // Wakes every waiter, as they share one condition and each looks at its own flag.
        state->condition.notify_all();
    }
    return 0;
}

} // namespace

TestCompositor::TestCompositor() : m_state(std::make_unique<State>()) {}

TestCompositor::~TestCompositor()
{
    State &s = *m_state;
    if (s.thread.joinable()) {
        // Going through call() also wakes the loop, which otherwise sleeps without limit and would
        // not look at the flag.
        call([&s] { s.stopping = true; });
        s.thread.join();
    }
    // Only after the join, as nothing else uses the display now. Ending the clients runs the
    // destroy callbacks, which still need the outputs; those are freed later, with m_state.
    if (s.display) {
        wl_display_destroy_clients(s.display);
        wl_display_destroy(s.display);
    }
    if (s.wakeFd >= 0)
        close(s.wakeFd);
}

// On failure it fills *error and returns before the thread exists; the destructor frees whatever
// was made up to then.
bool TestCompositor::start(QString *error, bool offerGammaControl)
{
    State &s = *m_state;
    s.display = wl_display_create();
    if (!s.display) {
        *error = QStringLiteral("wl_display_create failed");
        return false;
    }
    const char *socket = wl_display_add_socket_auto(s.display);
    if (!socket) {
        *error = QStringLiteral("no Wayland socket could be made in XDG_RUNTIME_DIR (%1)")
                     .arg(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        return false;
    }
    s.socket = QString::fromUtf8(socket);
    s.loop = wl_display_get_event_loop(s.display);
    if (offerGammaControl)
        s.manager = wl_global_create(s.display, &zwlr_gamma_control_manager_v1_interface, 1, &s, bindManager);
    // Set up before the thread starts, so the first call() already finds a descriptor that wakes
    // the loop.
    s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.wakeSource = wl_event_loop_add_fd(s.loop, s.wakeFd, WL_EVENT_READABLE, wake, &s);
    s.thread = std::thread([&s] {
        while (!s.stopping) {
            // Waits without a time limit for a client or the eventfd. The flush after it sends the
            // events that the handlers have only buffered.
            wl_event_loop_dispatch(s.loop, -1);
            wl_display_flush_clients(s.display);
        }
    });
    return true;
}

QString TestCompositor::socketName() const
{
    return m_state->socket;
}

// Blocks until the function has run, so it may refer to the caller's locals. It needs a successful
// start(), and must not be used from within the compositor's thread, which would then wait for
// itself.
void TestCompositor::call(const std::function<void()> &work) const
{
    State &s = *m_state;
    bool done = false;
    {
        std::lock_guard lock(s.mutex);
        s.work.emplace_back(work, &done);
    }
    const std::uint64_t one = 1;
    (void)!write(s.wakeFd, &one, sizeof one);
    std::unique_lock lock(s.mutex);
    // The test on done covers both a function that finished before the wait began and a wake-up
    // meant for another caller.
    s.condition.wait(lock, [&done] { return done; });
}

void TestCompositor::addOutput(const OutputSpec &setup)
{
    State *s = m_state.get();
    call([s, setup] {
        auto output = std::make_unique<Output>();
        output->state = s;
        output->setup = setup;
        // The pointer given to the global stays good after the move below, which moves the
        // unique_ptr and not the Output.
        output->global = wl_global_create(s->display, &wl_output_interface, static_cast<int>(setup.outputVersion),
                                          output.get(), bindOutput);
        s->outputs.push_back(std::move(output));
    });
}

void TestCompositor::removeOutput(const QString &name)
{
    State *s = m_state.get();
    call([s, name] {
        Output *output = s->find(name);
        if (!output)
            return;
        // As wlroots does: the control fails as its output goes, then the global goes.
        if (output->control) {
            zwlr_gamma_control_v1_send_failed(output->control);
            // Cuts the control off from the Output freed below: a late setGamma() or the destroy
            // callback then finds null. No restore is counted here.
            wl_resource_set_user_data(output->control, nullptr);
            output->control = nullptr;
        }
        // Clients may keep their wl_output after the global has gone, so these too must lose their
        // pointer to the Output.
        for (wl_resource *resource : output->resources)
            wl_resource_set_user_data(resource, nullptr);
        wl_global_destroy(output->global);
        s->outputs.erase(std::find_if(s->outputs.begin(), s->outputs.end(),
                                      [output](const auto &o) { return o.get() == output; }));
    });
}

void TestCompositor::failControl(const QString &name)
{
    State *s = m_state.get();
    call([s, name] {
        Output *output = s->find(name);
        if (!output || !output->control)
            return;
        wl_resource *control = output->control;
        zwlr_gamma_control_v1_send_failed(control);
        // Must come while the control is still the output's own, or it would do nothing. Unlike
        // removeOutput(), this counts a restore if a table was set; the output then is free for a
        // new control.
        controlGone(output, control);
        wl_resource_set_user_data(control, nullptr);
    });
}

void TestCompositor::moveOutput(const QString &name, std::int32_t x)
{
    State *s = m_state.get();
    call([s, name, x] {
        Output *output = s->find(name);
        if (!output)
            return;
        // Stored as well as sent, so clients that bind later get the new position too.
        output->setup.x = x;
        for (wl_resource *resource : output->resources)
            sendOutputState(output, resource);
    });
}

// Copied in the compositor's thread, so a table arriving at that moment cannot change the list
// during the copy.
std::vector<TestCompositor::Table> TestCompositor::tables() const
{
    std::vector<Table> result;
    State *s = m_state.get();
    call([s, &result] { result = s->tables; });
    return result;
}

// Empty for an unknown name as well as for an output that shows its own table.
std::optional<std::vector<std::uint16_t>> TestCompositor::currentRamps(const QString &name) const
{
    std::optional<std::vector<std::uint16_t>> result;
    State *s = m_state.get();
    call([s, &result, name] {
        if (Output *output = s->find(name))
            result = output->current;
    });
    return result;
}

// -1 means an unknown name, 0 a known output that never had a table to take back.
int TestCompositor::restoreCount(const QString &name) const
{
    int result = -1;
    State *s = m_state.get();
    call([s, &result, name] {
        if (Output *output = s->find(name))
            result = output->restores;
    });
    return result;
}

// At most 1, as an output holds one control at a time; -1 for an unknown name.
int TestCompositor::controlCount(const QString &name) const
{
    int result = -1;
    State *s = m_state.get();
    call([s, &result, name] {
        if (Output *output = s->find(name))
            result = output->control ? 1 : 0;
    });
    return result;
}

// Filled by setGamma() only, with one entry for each set of ramps it turned down for size.
std::vector<QString> TestCompositor::protocolErrors() const
{
    std::vector<QString> result;
    State *s = m_state.get();
    call([s, &result] { result = s->errors; });
    return result;
}

int TestCompositor::connectedClients() const
{
    int result = 0;
    State *s = m_state.get();
    // Counted in the compositor's thread, because the list changes there as clients come and go.
    call([s, &result] {
        wl_list *clients = wl_display_get_client_list(s->display);
        wl_client *client;
        wl_client_for_each(client, clients) ++result;
    });
    return result;
}
