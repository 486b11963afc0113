/*
 * Builds the command line from the list in ctlCommands(), parses it and runs the command that was
 * chosen. Each command's setup adds a subcommand and fills in a run function; after parsing, main
 * calls the one whose subcommand was parsed and returns its status. The display server is made on
 * the first ctlDisplayServer() call, so a command that asks for none runs without one. It must not
 * be asked for before parsing, which fills in the name it is chosen by.
 */
#include "Ctl/CtlCommand.h"

#include "Platform/Gnome/TXMutterDisplayServer.h"
#include "Platform/TXDisplayServerFactory.h"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {
std::string g_displayServerName;
std::unique_ptr<TXDisplayServer> g_displayServer;
// The first word on the command line when it names no command; global options are passed over.
std::optional<std::string> unknownCommand(const CLI::App &app, int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        // The option's value is the next word and must not be taken for a command. The form
        // "--display-server=x11" is a single word, which the dash test below passes over.
        if (argument == "--display-server") {
            ++i;
            continue;
        }
        if (argument.empty() || argument[0] == '-')
            continue;
        // The filter accepts all subcommands; without one, CLI11 would list only those already
        // parsed.
        for (const CLI::App *command : app.get_subcommands([](const CLI::App *) { return true; })) {
            if (command->check_name(argument))
                return std::nullopt;
        }
        return argument;
    }
    return std::nullopt;
}

} // namespace

// Creates the server once and owns it until main ends. On failure it throws, which main turns into
// an error line, and the pointer stays null, so a later call would try again.
TXDisplayServer &ctlDisplayServer()
{
    if (!g_displayServer) {
        const QString name = g_displayServerName.empty() ? TXDisplayServerFactory::chosenName({})
                                                         : QString::fromStdString(g_displayServerName);
        QString error;
        g_displayServer = TXDisplayServerFactory::create(name, &error);
        if (!g_displayServer)
            throw std::runtime_error(error.toStdString());
        TXDisplayServer::setShared(g_displayServer.get());
    }
    return *g_displayServer;
}

// Creates the server if none exists yet, so it can throw just as ctlDisplayServer does.
void ctlWarnAboutDisplayServer()
{
    if (const auto *mutter = dynamic_cast<const TXMutterDisplayServer *>(&ctlDisplayServer()))
        if (!mutter->nightLightWarning().isEmpty())
            ctlError(mutter->nightLightWarning().toStdString());
}

// A function-local static is built on the first call, so the list is ready even for
// namespace-scope objects in other files, whose order of initialisation is unspecified.
std::vector<CtlCommand> &ctlCommands()
{
    static std::vector<CtlCommand> commands;
    return commands;
}

void ctlError(const std::string &message)
{
    std::cerr << "tenebrixctl: " << message << std::endl;
}

int ctlWriteOutput(const std::string &output, const char *what)
{
    // Flushing before the test brings out write errors, such as a full disk, that would otherwise
    // stay hidden in the buffer.
    std::cout << output << std::flush;
    if (!std::cout) {
        ctlError(std::string("cannot write ") + what + " to standard output");
        return CtlExitFailure;
    }
    return CtlExitOK;
}

int main(int argc, char **argv)
{
    CLI::App app{"Tenebrix Pro command line: see what an effect does, when the sun schedule fires, and "
                 "control the displays",
                 "tenebrixctl"};
    // Exactly one command is required, which is why the loop at the end may stop at the first one
    // parsed.
    app.require_subcommand(1);
    // Lets --display-server stand after the command as well. Subcommands inherit this setting when
    // they are created, so it comes before the setup calls.
    app.fallthrough();
    app.set_version_flag("--version", std::function<std::string()>(ctlVersionLine), "Print the version and exit");
    app.add_option("--display-server", g_displayServerName,
                   "Display server to use: x11, wayland, gnome or simulated (default: $TENEBRIX_DISPLAY_SERVER, else "
                   "the session's: where WAYLAND_DISPLAY names a running compositor, wayland when it offers wlroots "
                   "gamma control, else gnome when GNOME's display service can set gamma; x11 otherwise)");
    std::vector<std::pair<CLI::App *, std::function<int()>>> runners;
    for (const CtlCommand &command : ctlCommands()) {
        std::function<int()> run;
        CLI::App *subcommand = command.setup(app, run);
        runners.emplace_back(subcommand, std::move(run));
    }
    // CLI11 derives the help and version requests from ParseError, so they must be caught first;
    // otherwise --help would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // git-style tools name the word they did not know rather than what they missed.
        if (const std::optional<std::string> unknown = unknownCommand(app, argc, argv))
            ctlError("unknown command '" + *unknown + "'");
        else
            ctlError(e.what());
        std::cerr << "Run 'tenebrixctl --help' for the commands and their options." << std::endl;
        return CtlExitUsage;
    }
    // Only a command that runs gets Qt's application object: help and usage errors answer without it.
    // Our waits need sockets and timers only, which Qt's own dispatcher serves without GLib's main
    // context being set up for this thread and the bus thread. Read by each thread as it starts.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tenebrixctl"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tenebrix.org"));
    int status = CtlExitUsage;
    for (auto &[subcommand, run] : runners) {
        if (subcommand->parsed()) {
            // Commands may throw, for instance when no display server can be opened; here that
            // becomes a message and the failure code.
            try {
                status = run();
            } catch (const std::exception &e) {
                ctlError(e.what());
                status = CtlExitFailure;
            }
            break;
        }
    }
    // The shared pointer is cleared before the object it points to is destroyed. Both happen here,
    // while the application object still exists, rather than during static destruction after main.
    TXDisplayServer::setShared(nullptr);
    g_displayServer.reset();
    return status;
}
