/*
 * Prints the gamma table that a display has now, read back from the display server. JSON carries
 * the table's entries in full, the text form a sample of the rows. The output is gathered in one
 * string first, so that both forms leave through the same writing call.
 */
#include "Ctl/CtlCommand.h"
#include "Ctl/CtlDisplays.h"
#include "Ctl/EffectOptions.h"

#include <cstdio>
#include <stdexcept>

namespace {

int runGamma(const CtlArguments::Gamma &options)
{
    TXDisplayServer &server = ctlDisplayServer();
    const TXDisplayID display = ctlResolveDisplays(CtlDisplayOptions{{options.display}}, server).front();
    QVGammaTable table;
    const int result = server.getDisplayTransferByTable(display, &table);
    // An empty table is an error even when the call reports 0; without this test, `last` below
    // would wrap round.
    if (result != 0 || table.sampleCount == 0)
        throw std::runtime_error("cannot read the table of display " + std::to_string(display) + " (error " +
                                 std::to_string(result) + ")");
    std::string output;
    if (options.format == "json") {
        output = CtlGammaTableJSON(table) + "\n";
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "Display %u (%s): %u entries per channel\n\n", display,
                      server.displayName(display).toUtf8().constData(), table.sampleCount);
        output = line;
        std::snprintf(line, sizeof line, "%7s  %10s  %10s  %10s\n", "input", "red", "green", "blue");
        output += line;
        const std::uint32_t last = table.sampleCount - 1;
        // Every 32nd row, and always the last one: 256 entries give 0, 32, ... 224, then 255, as
        // 256 is cut to `last`. The step from `last` to `last + 1` ends the loop; the cut alone
        // would stay at 255 for good.
        for (std::uint32_t i = 0; i <= last; i = (i == last) ? last + 1 : std::min(i + 32, last)) {
            std::snprintf(line, sizeof line, "%7u  %10.6f  %10.6f  %10.6f\n", i,
                          static_cast<double>(table.redTable[i]), static_cast<double>(table.greenTable[i]),
                          static_cast<double>(table.blueTable[i]));
            output += line;
        }
    }
    return ctlWriteOutput(output, "the table");
}

const CtlCommandRegistration gammaRegistration{
    {"gamma", [](const CtlArguments &arguments) { return runGamma(arguments.gamma); }}};

} // namespace
