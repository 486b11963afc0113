// tenebrix-guard: watches a program of ours that shows an effect on displays whose server keeps
// a table after the program that set it has ended (X11, GNOME). The program starts it with one
// end of a socket as standard input and writes "q" there before it ends cleanly. Should the socket
// close without that goodbye (the program was killed, crashed, or the OOM killer took it), every
// display gets its own table back from the file the program keeps them in, and the profile
// applicator gives every display its own profile back.
//
//   tenebrix-guard --owner PID --tables FILE (--x11 DISPLAY | --gnome) [--profile-memory FOLDER]
//
// It waits in one blocking read: no timers, no wake-ups while the program runs.
#include "Guard/TXGuardBus.h"
#include "Guard/TXGuardTables.h"
#include "Guard/TXGuardX11.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Options
{
    long long owner = 0;
    std::string tables;
    bool x11 = false;
    bool gnome = false;
    std::string x11Display;
    std::string profileMemory;
};

int usage(const char *problem)
{
    std::fprintf(stderr,
                 "tenebrix-guard: %s\nusage: tenebrix-guard --owner PID --tables FILE (--x11 DISPLAY | --gnome) "
                 "[--profile-memory FOLDER]\nIt is started by Tenebrix Pro and tenebrixctl, with a socket as "
                 "standard input.\n",
                 problem);
    return 2;
}

bool parse(int argc, char **argv, Options *options, std::string *problem)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--gnome") {
            options->gnome = true;
            continue;
        }
        if (i + 1 >= argc) {
            *problem = option + " needs a value";
            return false;
        }
        const char *value = argv[++i];
        if (option == "--owner") {
            char *end = nullptr;
            options->owner = std::strtoll(value, &end, 10);
            if (!end || *end || options->owner <= 0) {
                *problem = std::string("not a process id: ") + value;
                return false;
            }
        } else if (option == "--tables") {
            options->tables = value;
        } else if (option == "--x11") {
            options->x11 = true;
            options->x11Display = value;
        } else if (option == "--profile-memory") {
            options->profileMemory = value;
        } else {
            *problem = "unknown option " + option;
            return false;
        }
    }
    if (options->owner == 0 || options->tables.empty() || options->x11 == options->gnome) {
        *problem = "--owner, --tables and one of --x11 and --gnome are needed";
        return false;
    }
    return true;
}

// True when the program said goodbye; false when the socket closed without it.
bool waitForGoodbye()
{
    char byte = 0;
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1 && byte == 'q')
            return true;
        if (got == 0 || (got < 0 && errno != EINTR))
            return false;
    }
}

void repair(const Options &options)
{
    std::string error;
    const std::optional<TXGuardTablesFile> file = TXGuardReadTablesFile(options.tables, &error);
    if (!error.empty())
        std::fprintf(stderr, "tenebrix-guard: %s\n", error.c_str());
    // Another program of ours may have taken the displays over since, or the program had already
    // given them back and let the file go.
    if (file && file->ownerPid == options.owner && !file->tables.empty()) {
        const std::vector<std::string> restored =
            options.x11 ? TXGuardRestoreX11(options.x11Display, file->tables) : TXGuardRestoreMutter(file->tables);
        for (const std::string &connector : restored)
            std::fprintf(stderr, "tenebrix-guard: display %s got its own gamma table back: process %lld ended "
                         "without giving it back\n", connector.c_str(), options.owner);
        // Every display shows its own table again: nothing is left for the next start to repair.
        if (restored.size() == file->tables.size())
            ::unlink(options.tables.c_str());
    }
    if (!options.profileMemory.empty())
        TXGuardGiveBackProfiles(options.profileMemory);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string problem;
    if (!parse(argc, argv, &options, &problem))
        return usage(problem.c_str());
    struct stat input{};
    if (::fstat(STDIN_FILENO, &input) != 0 || !(S_ISSOCK(input.st_mode) || S_ISFIFO(input.st_mode)))
        return usage("standard input is not the socket of the program to watch");
    // Nothing else of the program that started us may stay open here.
    ::close_range(3, ~0U, 0);
    // Messages may go to a terminal or pipe that has closed by then.
    std::signal(SIGPIPE, SIG_IGN);
    if (waitForGoodbye())
        return 0;
    repair(options);
    return 0;
}
