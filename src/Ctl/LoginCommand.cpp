/*
 * Tells whether the application is launched at login, or switches that; any state other than
 * "status" and "on" switches it off.
 */
#include "Ctl/CtlCommand.h"

#include "LoginItem/TXLoginItem.h"

#include <string>

namespace {
const CtlCommandRegistration loginRegistration{{"login", [](const CtlArguments &arguments) {
    const std::string &state = arguments.loginState;
    if (state == "status")
        return ctlWriteOutput(TXLoginItemIsEnabled() ? "on\n" : "off\n", "the state");
    const bool enable = state == "on";
    QString error;
    if (!TXLoginItemSetEnabled(enable, TXLoginItemLauncherPath(), &error)) {
        ctlError("cannot switch launch at login " + state + ": " + error.toStdString());
        // The casts give all returns one type, which the lambda's deduced return type requires.
        return static_cast<int>(CtlExitFailure);
    }
    return static_cast<int>(CtlExitOK);
}}};
} // namespace
