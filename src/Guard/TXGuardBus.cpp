/*
 * Talks to two services on the user's session bus through sd-bus: it puts saved gamma tables back
 * on the outputs that Mutter reports, and calls the profile applicator for each display that has a
 * file in a given folder. Each job opens its own connection, goes on to the next display when one
 * fails, and returns what succeeded. The connection, replies and errors sit in owners that free
 * them on early returns too.
 */
#include "Guard/TXGuardBus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace {

// Five seconds, applied to each call separately, so a service that hangs delays the work but does
// not hold it forever.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;

struct BusUnref
{
    void operator()(sd_bus *bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref
{
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct CallError
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~CallError() { sd_bus_error_free(&error); }
    const char *text() const { return error.message ? error.message : (error.name ? error.name : "no answer"); }
};

Bus openSessionBus()
{
    sd_bus *bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        std::fprintf(stderr, "tenebrix-guard: cannot reach the session bus\n");
        return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    return Bus(bus);
}

constexpr const char *kMutter = "org.gnome.Mutter.DisplayConfig";
constexpr const char *kMutterPath = "/org/gnome/Mutter/DisplayConfig";

struct MutterOutput
{
    std::string connector;
    std::uint32_t crtc;
};

// The outputs that drive a CRTC, with the serial the gamma calls need.
bool readMutterOutputs(sd_bus *bus, std::uint32_t *serial, std::vector<MutterOutput> *outputs)
{
    CallError error;
    sd_bus_message *answered = nullptr;
    if (sd_bus_call_method(bus, kMutter, kMutterPath, kMutter, "GetResources", &error.error, &answered, "") < 0) {
        std::fprintf(stderr, "tenebrix-guard: GetResources error: %s\n", error.text());
        return false;
    }
    const Message reply(answered);
    sd_bus_message *m = reply.get();
    // A message is read strictly in order: the serial comes first, the CRTC array is skipped
    // whole, and the outputs follow.
    if (sd_bus_message_read(m, "u", serial) < 0 || sd_bus_message_skip(m, "a(uxiiiiiuaua{sv})") < 0
        || sd_bus_message_enter_container(m, 'a', "(uxiausauaua{sv})") < 0)
        return false;
    // Gives 0 at the end of the array. Each struct must be read or skipped to its last field
    // before it can be left, so unneeded fields are skipped explicitly.
    while (sd_bus_message_enter_container(m, 'r', "uxiausauaua{sv}") > 0) {
        std::uint32_t id = 0;
        std::int64_t winsys = 0;
        std::int32_t crtc = -1;
        const char *name = nullptr;
        if (sd_bus_message_read(m, "uxi", &id, &winsys, &crtc) < 0 || sd_bus_message_skip(m, "au") < 0
            || sd_bus_message_read(m, "s", &name) < 0 || sd_bus_message_skip(m, "auaua{sv}") < 0
            || sd_bus_message_exit_container(m) < 0)
            return false;
        // A negative CRTC means that none drives the output. The name points into the reply, so it
        // is copied into a std::string while the reply lives.
        if (crtc >= 0 && name)
            outputs->push_back({name, static_cast<std::uint32_t>(crtc)});
    }
    return true;
}

bool restoreMutterCrtc(sd_bus *bus, std::uint32_t serial, std::uint32_t crtc, const TXGuardTable &table)
{
    CallError error;
    sd_bus_message *answered = nullptr;
    if (sd_bus_call_method(bus, kMutter, kMutterPath, kMutter, "GetCrtcGamma", &error.error, &answered, "uu", serial,
                           crtc)
        < 0) {
        std::fprintf(stderr, "tenebrix-guard: GetCrtcGamma error for %s: %s\n", table.connector.c_str(), error.text());
        return false;
    }
    const Message current(answered);
    const void *red = nullptr;
    size_t bytes = 0;
    // The first ramp is read just for its length: with 16-bit entries, 512 bytes mean a ramp of
    // 256, the size the saved ramps are then fitted to.
    if (sd_bus_message_read_array(current.get(), 'q', &red, &bytes) < 0 || bytes < 2)
        return false;
    const std::uint32_t size = static_cast<std::uint32_t>(bytes / 2);
    const std::vector<std::uint16_t> ramps = TXGuardFitRamps(table.ramps, size);
    // The three ramps lie one after another, at 0, 256 and 512 for a size of 256. With fewer
    // entries the loop below would read past the end.
    if (ramps.size() != 3 * static_cast<std::size_t>(size))
        return false;

    sd_bus_message *created = nullptr;
    int result = sd_bus_message_new_method_call(bus, &created, kMutter, kMutterPath, kMutter, "SetCrtcGamma");
    const Message call(created);
    // The first failure stays in result, so the later steps are skipped and the one check after
    // the call reports it.
    if (result >= 0)
        result = sd_bus_message_append(call.get(), "uu", serial, crtc);
    for (std::size_t c = 0; c < 3 && result >= 0; ++c)
        result = sd_bus_message_append_array(call.get(), 'q', ramps.data() + c * size, size * sizeof(std::uint16_t));
    CallError setError;
    sd_bus_message *setReply = nullptr;
    // A timeout of 0 takes the one set on the connection.
    if (result >= 0)
        result = sd_bus_call(bus, call.get(), 0, &setError.error, &setReply);
    sd_bus_message_unref(setReply);
    if (result < 0) {
        std::fprintf(stderr, "tenebrix-guard: SetCrtcGamma error for %s: %s\n", table.connector.c_str(),
                     setError.text());
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> TXGuardRestoreMutter(const std::vector<TXGuardTable> &tables)
{
    std::vector<std::string> restored;
    const Bus bus = openSessionBus();
    std::uint32_t serial = 0;
    std::vector<MutterOutput> outputs;
    if (!bus || !readMutterOutputs(bus.get(), &serial, &outputs))
        return restored;
    for (const MutterOutput &output : outputs) {
        const auto table = std::find_if(tables.begin(), tables.end(),
                                         [&](const TXGuardTable &t) { return t.connector == output.connector; });
        if (table != tables.end() && restoreMutterCrtc(bus.get(), serial, output.crtc, *table))
            restored.push_back(output.connector);
    }
    return restored;
}

int TXGuardGiveBackProfiles(const std::string &memoryFolder)
{
    // The applicator keeps one file per display while a profile of ours is on it.
    std::vector<std::uint32_t> displays;
    if (DIR *folder = ::opendir(memoryFolder.c_str())) {
        while (const dirent *entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            const std::string prefix = "Display ", suffix = ".json";
            // At least one character must stand between prefix and suffix, so hex below is not
            // empty.
            if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
                || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string hex = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
            char *end = nullptr;
            const unsigned long id = std::strtoul(hex.c_str(), &end, 16);
            // strtoul skips leading spaces, takes signs and stops at the first bad character, so
            // the first digit, the end and the length are all checked. "Display 1A.json" gives 26,
            // while "Display -1.json" is passed over.
            if (hex.size() <= 8 && end && *end == 0 && std::isxdigit(static_cast<unsigned char>(hex[0])))
                displays.push_back(static_cast<std::uint32_t>(id));
        }
        ::closedir(folder);
    }
    if (displays.empty())
        return 0;
    const Bus bus = openSessionBus();
    if (!bus)
        return 0;
    int given = 0;
    for (std::uint32_t display : displays) {
        CallError error;
        sd_bus_message *answered = nullptr;
        const int result = sd_bus_call_method(bus.get(), "org.tenebrix.Tenebrix.ProfileApplicator.bypass",
                                              "/org/tenebrix/Tenebrix/ProfileApplicator",
                                              "org.tenebrix.Tenebrix.ProfileApplicatorProtocol", "applyProfileAtURL",
                                              &error.error, &answered, "su", "", display);
        const Message reply(answered);
        // sd-bus stores a boolean through an int pointer; a C++ bool here would be too small.
        int ok = 0;
        // A failed call leaves the reply null, so result is tested before anything is read from
        // it.
        if (result < 0 || sd_bus_message_read(reply.get(), "b", &ok) < 0 || !ok)
            std::fprintf(stderr, "tenebrix-guard: the profile applicator did not give display %x its profile back: %s\n",
                         display, result < 0 ? error.text() : "refused");
        else
            ++given;
    }
    return given;
}
