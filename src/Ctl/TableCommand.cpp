/*
 * Prints the gamma table an effect produces, as text or JSON. runTable builds an effect group from
 * the command's options, runs its transforms over a 256-entry identity table, clamps the result
 * unless raw values are wanted, and hands one finished string to the output. tableText and
 * transformsText only read the group and the table, so the table has to be in its final state
 * before they run.
 */
#include "Ctl/CtlCommand.h"
#include "Ctl/EffectOptions.h"

#include <cstdio>

namespace {

// Lists the selected transforms in the order the group applies them, with settings as the effects
// read them, not as stored.
std::string transformsText(const TXEffectGroup &group)
{
    std::string text;
    char buffer[128];
    const auto add = [&](const std::string &part) { text += (text.empty() ? "" : ", ") + part; };
    if (group.invertEffect()->isSelected())
        add("invert");
    if (group.overexposureEffect()->isSelected())
        add("overexposure");
    if (group.dimEffect()->isSelected()) {
        std::snprintf(buffer, sizeof buffer, "dim (level %g)", static_cast<double>(group.dimEffect()->level()));
        add(buffer);
    }
    if (group.colorFilterEffect()->isSelected()) {
        std::snprintf(buffer, sizeof buffer, "tint (hue %g°, vividness %g)",
                      static_cast<double>(group.colorFilterEffect()->hue()),
                      static_cast<double>(group.colorFilterEffect()->vividness()));
        add(buffer);
    }
    if (group.hdtvLuminanceEffect()->isSelected())
        add("HDTV luminance");
    return text.empty() ? "none (identity)" : text;
}

std::string tableText(const TXEffectGroup &group, const QVGammaTable &table, const CtlArguments::Table &options)
{
    const bool raw = options.raw;
    std::string text = "Effect:     "
        + (options.effect.effectFile ? group.name().toStdString() + " (" + *options.effect.effectFile + ")"
                                     : std::string("from the command-line options"))
        + "\n";
    text += "Transforms: " + transformsText(group) + "\n";
    text += "Table:      " + std::to_string(table.sampleCount) + " entries per channel, "
        + (raw ? "as the transforms leave it (before the display's clamp)" : "as a display receives it (clamped to 0...1)")
        + "\n\n";
    char line[160];
    std::snprintf(line, sizeof line, "%7s  %10s  %10s  %10s\n", "input", "red", "green", "blue");
    text += line;
    // Needs at least one entry: the count is unsigned, so 0 would wrap round.
    const std::uint32_t last = table.sampleCount - 1;
    // Shows every 32nd entry and the last: for 256 entries i runs 0, 32 ... 224, then 256 is cut
    // to 255, and from 255 it steps to 256 to end the loop. Without that step min would give 255
    // for ever.
    for (std::uint32_t i = 0; i <= last; i = (i == last) ? last + 1 : std::min(i + 32, last)) {
        std::snprintf(line, sizeof line, "%7u  %10.6f  %10.6f  %10.6f\n", i, static_cast<double>(table.redTable[i]),
                      static_cast<double>(table.greenTable[i]), static_cast<double>(table.blueTable[i]));
        text += line;
    }
    return text;
}

int runTable(const CtlArguments::Table &options)
{
    std::string error;
    const std::shared_ptr<TXEffectGroup> group = ctlMakeEffectGroup(options.effect, &error);
    if (!group) {
        ctlError(error);
        return CtlExitFailure;
    }
    QVGammaTable table = QVGammaTable::identity(256);
    group->applyEffectOnGammaCurve(&table);
    // The transforms do not clamp, so raw output can hold values outside 0...1.
    if (!options.raw)
        QVGammaTableClamp(&table);

    // Built whole before anything is printed, so that a failure never leaves half a table.
    const std::string output = options.format == "json" ? CtlGammaTableJSON(table) + "\n"
                                                        : tableText(*group, table, options);
    return ctlWriteOutput(output, "the table");
}

const CtlCommandRegistration tableRegistration{
    {"table", [](const CtlArguments &arguments) { return runTable(arguments.table); }}};

} // namespace
