/*
 * Turns the IDs given with --display into displays that are online, and shields the others from
 * changes. ctlResolveDisplays() parses and checks the whole request before it returns, so a bad ID
 * stops a command before it has a list to work on. CtlDisplaySubset wraps a server with such a
 * list: it narrows the listing and the per-display writes, and forwards reads unfiltered.
 */
#include "Ctl/CtlDisplays.h"

#include "Ctl/CtlApplication.h"

#include <algorithm>
#include <stdexcept>

std::optional<TXDisplayID> ctlParseDisplayID(const std::string &text)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Checking each character first matters because stoull would accept a sign or leading blanks,
    // and turns "-1" into a huge value. The unsigned char parameter keeps the character tests
    // defined for bytes above 127.
    const bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](unsigned char c) {
        return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
    });
    unsigned long long value = 0;
    // Twenty digits are the most a 64-bit decimal can have. Longer input leaves value at 0, and so
    // does an overflow caught below; 0 is refused as an ID, so it doubles as the failure mark.
    // "0x1F" gives 31, while "4294967296" exceeds 32 bits and gives nothing.
    if (valid && digits.size() <= 20) {
        try {
            value = std::stoull(digits, nullptr, hex ? 16 : 10);
        } catch (const std::exception &) {
            value = 0;
        }
    }
    if (!valid || value == 0 || value > 0xffffffffULL)
        return std::nullopt;
    return static_cast<TXDisplayID>(value);
}

std::vector<TXDisplayID> ctlResolveDisplays(const CtlDisplayOptions &options, TXDisplayServer &server)
{
    std::vector<TXDisplayID> wanted;
    for (const std::string &text : options.displays) {
        const std::optional<TXDisplayID> display = ctlParseDisplayID(text);
        if (!display)
            throw std::runtime_error("'" + text + "' is not a display ID (see 'tenebrixctl displays')");
        wanted.push_back(*display);
    }
    std::vector<TXDisplayID> online;
    if (!server.onlineDisplayList(&online))
        throw std::runtime_error("the display server cannot list its displays");
    // Displays beyond the limit are cut off here and then count as not online.
    if (online.size() > static_cast<size_t>(TXDisplayServer::MaxDisplays))
        online.resize(TXDisplayServer::MaxDisplays);
    if (wanted.empty()) {
        if (online.empty())
            throw std::runtime_error("no display is online");
        return online;
    }
    std::vector<TXDisplayID> chosen;
    for (TXDisplayID display : wanted) {
        if (std::find(online.begin(), online.end(), display) == online.end())
            throw std::runtime_error("display " + std::to_string(display) +
                                     " is not online (see 'tenebrixctl displays'); nothing was changed");
        // Drops repeats but keeps the typed order: 5 and 0x5 become one entry.
        if (std::find(chosen.begin(), chosen.end(), display) == chosen.end())
            chosen.push_back(display);
    }
    return chosen;
}

void ctlRefuseWhileApplicationRuns(const char *command)
{
    if (ctlApplicationIsRunning())
        throw std::runtime_error(std::string("Tenebrix Pro is running and manages the displays, so '") + command +
                                 "' leaves them alone; use 'tenebrixctl activate', 'deactivate' or 'off', or "
                                 "quit it with 'tenebrixctl quit' first");
}

// Keeps a reference, so the server must outlive this object.
CtlDisplaySubset::CtlDisplaySubset(TXDisplayServer &server, std::vector<TXDisplayID> displays)
    : m_server(server)
    , m_displays(std::move(displays))
{
}

bool CtlDisplaySubset::chosen(TXDisplayID display) const
{
    return std::find(m_displays.begin(), m_displays.end(), display) != m_displays.end();
}

// The caller's list is left untouched when the server fails; otherwise it is replaced with the
// chosen displays that are online now.
bool CtlDisplaySubset::onlineDisplayList(std::vector<TXDisplayID> *displays)
{
    std::vector<TXDisplayID> online;
    if (!m_server.onlineDisplayList(&online))
        return false;
    displays->clear();
    for (TXDisplayID display : online) {
        if (chosen(display))
            displays->push_back(display);
    }
    return true;
}

int CtlDisplaySubset::getDisplayTransferByTable(TXDisplayID display, QVGammaTable *table)
{
    return m_server.getDisplayTransferByTable(display, table);
}

void CtlDisplaySubset::setDisplayTransferByTable(TXDisplayID display, const QVGammaTable &table)
{
    // Writes to other displays are dropped silently.
    if (chosen(display))
        m_server.setDisplayTransferByTable(display, table);
}

void CtlDisplaySubset::restoreColorSyncSettings()
{
    // Only the chosen displays: each gets the table its own profile defines, through the engine.
}

bool CtlDisplaySubset::restoreOriginalTable(TXDisplayID display)
{
    // False means either not chosen or not restored by the server.
    return chosen(display) && m_server.restoreOriginalTable(display);
}

QString CtlDisplaySubset::displayName(TXDisplayID display)
{
    return m_server.displayName(display);
}

std::uint32_t CtlDisplaySubset::gammaSize(TXDisplayID display)
{
    return m_server.gammaSize(display);
}

QUuid CtlDisplaySubset::displayUUID(TXDisplayID display)
{
    return m_server.displayUUID(display);
}

std::optional<QByteArray> CtlDisplaySubset::currentProfileData(TXDisplayID display)
{
    return m_server.currentProfileData(display);
}

bool CtlDisplaySubset::setCustomProfile(TXDisplayID display, const std::optional<QByteArray> &iccData)
{
    return chosen(display) && m_server.setCustomProfile(display, iccData);
}

int CtlDisplaySubset::addReconfigurationCallback(ReconfigurationCallback callback)
{
    // The id belongs to the wrapped server, so removal has to go there too.
    return m_server.addReconfigurationCallback(std::move(callback));
}

void CtlDisplaySubset::removeReconfigurationCallback(int id)
{
    m_server.removeReconfigurationCallback(id);
}

void CtlDisplaySubset::hideCursor()
{
    m_server.hideCursor();
}

void CtlDisplaySubset::showCursor()
{
    m_server.showCursor();
}
