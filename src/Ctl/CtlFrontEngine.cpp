#include "Ctl/CtlFrontEngine.h"

#include "Ctl/CtlCommandLine.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace {
constexpr const char *kEngineName = "tenebrixctl-engine";

// The folder of the program file this process runs, as the kernel knows it.
std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/'));
}

// folder/relative, each leading "../" of relative taking a folder off, so that messages name
// the path plainly.
std::string below(std::string folder, std::string relative)
{
    while (relative.rfind("../", 0) == 0 && folder.rfind('/') != std::string::npos) {
        folder.erase(folder.rfind('/'));
        relative.erase(0, 3);
    }
    return folder + "/" + relative;
}
} // namespace

std::string ctlEnginePath()
{
    const std::string folder = ownFolder();
    const std::string installed = below(folder, TENEBRIX_ENGINE_FROM_BIN) + "/" + kEngineName;
    const std::string beside = folder + "/" + kEngineName;
    for (const std::string &candidate : {installed, beside}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return installed;
}

int ctlHandOffToEngine(char **argv)
{
    const std::string engine = ctlEnginePath();
    ::execv(engine.c_str(), argv);
    ctlError("cannot start " + engine + ": " + std::strerror(errno));
    return CtlExitFailure;
}
