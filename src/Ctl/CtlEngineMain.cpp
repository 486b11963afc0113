// tenebrixctl's engine: runs the commands that the front (tenebrixctl) hands over with the same
// command line. It lies in the package's private folder, or beside tenebrixctl in the build.
#include "Ctl/CtlCommand.h"

#include "Foundation/QVBundleInfo.h"
#include "Platform/Gnome/TXMutterDisplayServer.h"
#include "Platform/TXDisplayServerFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <stdexcept>

namespace {
std::string g_displayServerName;
std::unique_ptr<TXDisplayServer> g_displayServer;

// The folder of the public programs (tenebrixctl, tenebrix-launcher …) that the commands name or
// start: beside this program in the build, else where the package puts them.
QString programFolder()
{
    const QString own = QCoreApplication::applicationDirPath();
    if (QFileInfo(own + QStringLiteral("/tenebrixctl")).isExecutable())
        return own;
    return QDir::cleanPath(own + QStringLiteral("/" TENEBRIX_BIN_FROM_ENGINE));
}
} // namespace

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

void ctlWarnAboutDisplayServer()
{
    if (const auto *mutter = dynamic_cast<const TXMutterDisplayServer *>(&ctlDisplayServer()))
        if (!mutter->nightLightWarning().isEmpty())
            ctlError(mutter->nightLightWarning().toStdString());
}

std::vector<CtlCommand> &ctlCommands()
{
    static std::vector<CtlCommand> commands;
    return commands;
}

int main(int argc, char **argv)
{
    CtlCommandLine commandLine;
    if (const std::optional<int> status = commandLine.parse(argc, argv))
        return *status;
    const CtlArguments &arguments = commandLine.arguments();
    const CtlCommand *command = nullptr;
    for (const CtlCommand &candidate : ctlCommands())
        if (arguments.commandName() == candidate.name)
            command = &candidate;
    if (!command) {
        ctlError("'" + arguments.commandName() + "' is run by tenebrixctl itself");
        return CtlExitUsage;
    }
    g_displayServerName = arguments.displayServer;
    // Our waits need sockets and timers only, which Qt's own dispatcher serves without GLib's main
    // context being set up for this thread and the bus thread. Read by each thread as it starts.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tenebrixctl"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tenebrix.org"));
    QVBundleInfo::setProgramFolder(programFolder());
    int status = CtlExitFailure;
    try {
        status = command->run(arguments);
    } catch (const std::exception &e) {
        ctlError(e.what());
        status = CtlExitFailure;
    }
    TXDisplayServer::setShared(nullptr);
    g_displayServer.reset();
    return status;
}
