/*
 * Lists the online displays with their gamma size and UUID, as JSON or as a table, and says which
 * of them refuse gamma tables. Both formats ask the same display server, after its pending writes
 * have settled. A failed listing is thrown as an exception, while an empty list is a normal answer
 * with a success status.
 */
#include "Ctl/CtlCommand.h"

#include "Displays/TXDisplayServer.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace {

int listDisplays(const std::string &format)
{
    TXDisplayServer &server = ctlDisplayServer();
    ctlWarnAboutDisplayServer();
    std::vector<TXDisplayID> displays;
    if (!server.onlineDisplayList(&displays))
        throw std::runtime_error("the display server cannot list its displays");
    // What the server answers once it has heard of every display (a compositor refuses on sight).
    server.settleWrites();
    if (format == "json") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (TXDisplayID id : displays) {
            nlohmann::ordered_json display{{"id", id},
                                           {"name", server.displayName(id).toStdString()},
                                           {"gammaSize", server.gammaSize(id)},
                                           {"uuid", server.displayUUID(id).toString(QUuid::WithoutBraces).toStdString()}};
            const QString refusal = server.refusal(id);
            // The key is present just for a display that refuses, so a reader tests for the key
            // and not for an empty text.
            if (!refusal.isEmpty())
                display["refusal"] = refusal.toStdString();
            list.push_back(display);
        }
        std::cout << list.dump(2) << std::endl;
        return CtlExitOK;
    }
    std::printf("Back end: %s\n", server.backEndName().toUtf8().constData());
    // JSON prints an empty array in this case; the text form gives the server's reason, or a
    // general one when the server has none.
    if (displays.empty()) {
        const QString why = server.emptyListReason();
        std::printf("No display is listed: %s.\n", why.isEmpty() ? "none is online" : why.toUtf8().constData());
        return CtlExitOK;
    }
    std::printf("%-10s  %-10s  %-5s  %-36s  %s\n", "ID", "HEX", "GAMMA", "UUID", "NAME");
    for (TXDisplayID id : displays) {
        // The ID appears in decimal and in hexadecimal: 10 gives "10" and "0x0000000a", whose ten
        // characters fill the column.
        std::printf("%-10u  0x%08x  %-5u  %-36s  %s\n", id, id, server.gammaSize(id),
                    server.displayUUID(id).toString(QUuid::WithoutBraces).toUtf8().constData(),
                    server.displayName(id).toUtf8().constData());
    }
    for (TXDisplayID id : displays) {
        const QString refusal = server.refusal(id);
        if (!refusal.isEmpty())
            std::printf("%s refuses gamma tables: %s\n", server.displayName(id).toUtf8().constData(),
                        refusal.toUtf8().constData());
    }
    return CtlExitOK;
}

const CtlCommandRegistration displaysRegistration{
    {"displays", [](const CtlArguments &arguments) { return listDisplays(arguments.format); }}};

} // namespace
