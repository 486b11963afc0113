/*
 * Copies gamma ramps into an anonymous memory file, rewinds it and seals it, so that its
 * descriptor can be handed to a compositor.
 */
#include "Platform/Wayland/TXGammaMemfd.h"

#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

int TXGammaMemfdWithRamps(const std::vector<std::uint16_t> &ramps)
{
    // Without MFD_ALLOW_SEALING the file would be born sealed against further seals, and
    // F_ADD_SEALS below would fail.
    const int fd = memfd_create("tenebrix-gamma", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        qWarning("memfd_create error: %s", std::strerror(errno));
        return -1;
    }
    const auto *next = reinterpret_cast<const char *>(ramps.data());
    std::size_t left = ramps.size() * sizeof(std::uint16_t);
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        // write() may take only part of the data, hence the loop; a result of 0 ends it too, as it
        // would otherwise never finish.
        if (written <= 0) {
            qWarning("write to the gamma memfd error: %s", std::strerror(errno));
            ::close(fd);
            return -1;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // Compositors that read() rather than pread() start at the file offset.
    if (::lseek(fd, 0, SEEK_SET) < 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) < 0) {
        qWarning("sealing the gamma memfd error: %s", std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}
