/*
 * Reads the JSON file of saved gamma tables into memory and resamples a table to another length.
 * Each display's ramps pass through one chain: a bounded file read, the JSON parse, base64
 * decoding, then pairs of bytes joined into 16-bit values. An unreadable file or bad JSON yields
 * no result at all, while a bad entry costs just that display. The resampling stands apart from
 * the reading and expects three equal channels laid end to end.
 */
#include "Guard/TXGuardTables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As large as the writer ever makes it: three ramps of the longest hardware tables for ten displays.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
// Counts 16-bit values over the three channels together, so the longest table accepted is 393216
// bytes once decoded.
constexpr std::size_t kMaxRampEntries = 3 * 65536;

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Spaces and line breaks end up here too, so base64 wrapped over several lines is refused.
    return -1;
}

bool decodeBase64(const std::string &text, std::string *bytes)
{
    bytes->clear();
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const int value = base64Value(c);
        if (value < 0)
            return false;
        // Six bits come in per character and a byte leaves once eight are waiting. For "TW" the
        // values 19 and 22 make 1238 with count 12; count drops to 4 and 1238 >> 4 = 77, the
        // letter M. Bits already used move up and fall off the unsigned value, which is well
        // defined.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes->push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return true;
}

bool rampsFromBytes(const std::string &bytes, std::vector<std::uint16_t> *ramps)
{
    // Six is three channels of two bytes, so a length that passes splits evenly into red, green
    // and blue: 1536 bytes give 768 values, 256 per channel.
    if (bytes.empty() || bytes.size() % 6 != 0 || bytes.size() / 2 > kMaxRampEntries)
        return false;
    ramps->resize(bytes.size() / 2);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // The low byte comes first whatever the machine's own byte order: 0x34 0x12 becomes 0x1234.
    for (std::size_t i = 0; i < ramps->size(); ++i)
        (*ramps)[i] = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return true;
}

bool readWholeFile(const std::string &path, std::string *text, std::string *error)
{
    // O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps the open
    // from hanging on a FIFO before fstat can turn it down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info{};
    // Only a plain file of the user's own: anything else placed there is not ours to believe.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() || info.st_size > kMaxFileSize) {
        ::close(fd);
        *error = path + " is not a plain file of this user's, or too large";
        return false;
    }
    text->resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // One read may return less than asked for, so the loop goes on until the size seen by fstat is
    // reached or the file ends early.
    while (done < text->size()) {
        const ssize_t got = ::read(fd, text->data() + done, text->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text->resize(done);
    return true;
}

} // namespace

std::optional<TXGuardTablesFile> TXGuardReadTablesFile(const std::string &path, std::string *error)
{
    std::string text;
    if (!readWholeFile(path, &text, error))
        return std::nullopt;
    // With exceptions switched off, bad text gives a discarded value; an empty file ends that way
    // too.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        *error = path + " is damaged";
        return std::nullopt;
    }
    TXGuardTablesFile file;
    const auto owner = root.find("owner");
    if (owner != root.end() && owner->is_object()) {
        const auto pid = owner->find("pid");
        // Without a numeric pid ownerPid stays empty, and an empty optional equals no process id
        // when the caller compares.
        if (pid != owner->end() && pid->is_number())
            file.ownerPid = pid->get<long long>();
    }
    const auto displays = root.find("displays");
    // No displays is a valid answer with an empty table list, not an error.
    if (displays == root.end() || !displays->is_object())
        return file;
    for (const auto &[key, entry] : displays->items()) {
        TXGuardTable table;
        std::string bytes;
        // An entry that is no object gets end() for both lookups, so the test below rejects it
        // before either iterator is dereferenced.
        const auto connector = entry.is_object() ? entry.find("connector") : entry.end();
        const auto ramps = entry.is_object() ? entry.find("ramps") : entry.end();
        if (connector == entry.end() || !connector->is_string() || ramps == entry.end() || !ramps->is_string()
            || !decodeBase64(ramps->get<std::string>(), &bytes) || !rampsFromBytes(bytes, &table.ramps)) {
            *error = path + " holds a damaged table for " + key;
            continue;
        }
        table.connector = connector->get<std::string>();
        file.tables.push_back(std::move(table));
    }
    return file;
}

std::vector<std::uint16_t> TXGuardFitRamps(const std::vector<std::uint16_t> &ramps, std::uint32_t size)
{
    const std::size_t from = ramps.size() / 3;
    // Unusable input comes back unchanged, as does a table that already fits; callers must check
    // the length they get.
    if (from == 0 || ramps.size() % 3 != 0 || size == 0 || from == size)
        return ramps;
    std::vector<std::uint16_t> fitted(3 * static_cast<std::size_t>(size));
    for (std::size_t c = 0; c < 3; ++c) {
        const std::uint16_t *in = ramps.data() + c * from;
        for (std::uint32_t j = 0; j < size; ++j) {
            // Spreads the new entries so that the first and last fall on the old first and last.
            // From 3 entries to 5, j = 1 gives x = 0.5, halfway between entries 0 and 1, and j = 4
            // gives x = 2, where next is held at 2 to stay inside the channel.
            const double x = size == 1 ? 0.0 : static_cast<double>(j) * static_cast<double>(from - 1) / (size - 1);
            const std::size_t i = std::min(static_cast<std::size_t>(x), from - 1);
            const std::size_t next = std::min(i + 1, from - 1);
            const double value = in[i] + (x - static_cast<double>(i)) * (in[next] - in[i]);
            fitted[c * size + j] = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 65535.0)));
        }
    }
    return fitted;
}
