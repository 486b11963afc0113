#include "Ctl/CtlCommand.h"

#include <QCoreApplication>

#include <iostream>

std::vector<CtlCommand> &ctlCommands()
{
    static std::vector<CtlCommand> commands;
    return commands;
}

void ctlError(const std::string &message)
{
    std::cerr << "tenebrixctl: " << message << std::endl;
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tenebrixctl"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tenebrix.org"));

    CLI::App app{"Tenebrix Pro command line: see what an effect does, when the sun schedule fires, and "
                 "control the displays",
                 "tenebrixctl"};
    app.require_subcommand(1);
    std::vector<std::pair<CLI::App *, std::function<int()>>> runners;
    for (const CtlCommand &command : ctlCommands()) {
        std::function<int()> run;
        CLI::App *subcommand = command.setup(app, run);
        runners.emplace_back(subcommand, std::move(run));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        ctlError(e.what());
        std::cerr << "Run 'tenebrixctl --help' for the commands and their options." << std::endl;
        return CtlExitUsage;
    }
    for (auto &[subcommand, run] : runners) {
        if (subcommand->parsed()) {
            try {
                return run();
            } catch (const std::exception &e) {
                ctlError(e.what());
                return CtlExitFailure;
            }
        }
    }
    return CtlExitUsage;
}
