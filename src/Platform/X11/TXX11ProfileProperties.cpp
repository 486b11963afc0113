/*
 * Moves ICC profile bytes between Qt byte arrays and X properties on RandR outputs and root
 * windows. The tolerant reads, outputProfile and rootProfile, return none for anything unusable,
 * while the exact reads go through readExactly, which tells an unset property from a failed read.
 * The place functions turn a text name into one of these property calls, and root atom names are
 * checked before any exact read or write. Writes only issue the request, so success here does not
 * mean that the server accepted it.
 */
#include "Platform/X11/TXX11ProfileProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>

namespace {

// The bytes of an 8-bit property just read, freeing Xlib's copy; none when nothing usable came.
std::optional<QByteArray> takePropertyBytes(bool read, Atom type, int format, unsigned long count,
                                            unsigned char *data)
{
    // With format 8 an item is one byte, so count is also the length in bytes. The bytes are
    // copied before XFree, and the buffer is freed even when its content is rejected.
    std::optional<QByteArray> result;
    if (read && type != None && format == 8 && count > 0 && data)
        result = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
    if (data)
        XFree(data);
    return result;
}

const QString kOutputPlace = QStringLiteral("output");
// Places on the root window are named after their atom.
const QString kRootPlacePrefix = QStringLiteral("root ");

} // namespace

// Passing False creates the atom if the server does not have it yet, so the later property calls
// have an atom to name even before any program has published a profile.
TXX11ProfileProperties::TXX11ProfileProperties(_XDisplay *display, std::function<bool()> usable)
    : m_display(display)
    , m_usable(std::move(usable))
    , m_iccAtom(XInternAtom(display, "_ICC_PROFILE", False))
{
}

bool TXX11ProfileProperties::isProfileProperty(unsigned long atom)
{
    // The first output's root property uses the same atom as the output property, so this test
    // covers both without asking the server.
    if (atom == m_iccAtom)
        return true;
    // The window manager changes root properties on every focus change: ask for each name once.
    if (auto known = m_profileAtoms.find(atom); known != m_profileAtoms.end())
        return known->second;
    char *name = XGetAtomName(m_display, atom);
    const bool profile = name && std::strncmp(name, "_ICC_PROFILE_", 13) == 0;
    if (name)
        XFree(name);
    // A lookup on a lost connection yields no name. Caching that would record a profile atom as
    // something else, so the answer is kept only while the connection is usable. Cached entries
    // need no expiry, because an atom keeps its name for the server's lifetime.
    if (m_usable())
        m_profileAtoms.emplace(atom, profile);
    return profile;
}

std::optional<QByteArray> TXX11ProfileProperties::outputProfile(unsigned long output)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is given in 32-bit units, hence MaxBytes / 4: 16777216 units are 64 MiB.
    // m_usable() comes after the request because the connection can be lost during the round trip.
    const bool read = XRRGetOutputProperty(m_display, output, m_iccAtom, 0, MaxBytes / 4, False, False,
                                           AnyPropertyType, &type, &format, &count, &after, &data)
                          == Success
                      && m_usable();
    return takePropertyBytes(read, type, format, count, data);
}

std::optional<QByteArray> TXX11ProfileProperties::rootProfile(unsigned long root, int indexOnScreen)
{
    // True asks for an existing atom only. If the name was never interned, no window can carry the
    // property, and the lookup leaves no new atom behind.
    const Atom atom = XInternAtom(m_display, rootAtomName(indexOnScreen).constData(), True);
    if (atom == None || !m_usable())
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const bool read = XGetWindowProperty(m_display, root, atom, 0, MaxBytes / 4, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data)
                          == Success
                      && m_usable();
    return takePropertyBytes(read, type, format, count, data);
}

void TXX11ProfileProperties::setOutputProfile(unsigned long output, const std::optional<QByteArray> &iccData)
{
    // An empty array is not the same as none: it leaves a property of zero length set, whereas
    // none removes the property.
    if (iccData)
        XRRChangeOutputProperty(m_display, output, m_iccAtom, XA_CARDINAL, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(iccData->constData()),
                                static_cast<int>(iccData->size()));
    else
        XRRDeleteOutputProperty(m_display, output, m_iccAtom);
}

QByteArray TXX11ProfileProperties::rootAtomName(int indexOnScreen)
{
    return indexOnScreen == 0 ? QByteArray("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(indexOnScreen);
}

bool TXX11ProfileProperties::isRootAtomName(const QByteArray &name)
{
    if (name == "_ICC_PROFILE")
        return true;
    // The size test is needed because all_of accepts an empty range: "_ICC_PROFILE_" alone would
    // pass without it. "_ICC_PROFILE_12" is accepted, "_ICC_PROFILE_1a" is not.
    return name.startsWith("_ICC_PROFILE_") && name.size() > 13
        && std::all_of(name.begin() + 13, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TXX11ProfileProperties::readExactly(bool read, unsigned long type, int format, unsigned long after,
                                         unsigned char *bytes, unsigned long count, std::optional<QByteArray> *data)
{
    // A nonzero after means that bytes remain beyond the requested length, so the value is
    // incomplete. Type None is a successful read of an unset property, whose format is not 8 and
    // must not count against it.
    const bool whole = read && m_usable() && after == 0 && (type == None || format == 8);
    // Runs before the failure return so that Xlib's buffer is freed on that path too. It gives
    // none for a zero-length property, which value_or below turns back into an empty array.
    const std::optional<QByteArray> value = takePropertyBytes(read, type, format, count, bytes);
    if (!whole)
        return false;
    *data = type == None ? std::nullopt : std::optional<QByteArray>(value.value_or(QByteArray()));
    return true;
}

bool TXX11ProfileProperties::readOutputProperty(unsigned long output, std::optional<QByteArray> *data)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *bytes = nullptr;
    const bool read = XRRGetOutputProperty(m_display, output, m_iccAtom, 0, MaxBytes / 4, False, False,
                                           AnyPropertyType, &type, &format, &count, &after, &bytes)
        == Success;
    return readExactly(read, type, format, after, bytes, count, data);
}

bool TXX11ProfileProperties::readRootProperty(unsigned long root, const QByteArray &atomName,
                                              std::optional<QByteArray> *data)
{
    if (!isRootAtomName(atomName))
        return false;
    // False makes sure there is a valid atom to query. A name new to the server then reads as an
    // unset property, which is a success with none, rather than as an error.
    const Atom atom = XInternAtom(m_display, atomName.constData(), False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *bytes = nullptr;
    const bool read = XGetWindowProperty(m_display, root, atom, 0, MaxBytes / 4, False, AnyPropertyType, &type,
                                         &format, &count, &after, &bytes)
        == Success;
    return readExactly(read, type, format, after, bytes, count, data);
}

void TXX11ProfileProperties::setRootProfile(unsigned long root, const QByteArray &atomName,
                                            const std::optional<QByteArray> &data)
{
    if (!isRootAtomName(atomName))
        return;
    const Atom atom = XInternAtom(m_display, atomName.constData(), False);
    if (data)
        XChangeProperty(m_display, root, atom, XA_CARDINAL, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(data->constData()), static_cast<int>(data->size()));
    else
        XDeleteProperty(m_display, root, atom);
}

QStringList TXX11ProfileProperties::places(int indexOnScreen)
{
    // For index 2 this gives "output" and "root _ICC_PROFILE_2".
    return {kOutputPlace, kRootPlacePrefix + QString::fromLatin1(rootAtomName(indexOnScreen))};
}

bool TXX11ProfileProperties::isRootPlace(const QString &place)
{
    return place.startsWith(kRootPlacePrefix) && isRootAtomName(place.mid(kRootPlacePrefix.size()).toLatin1());
}

bool TXX11ProfileProperties::readPlace(unsigned long output, unsigned long root, const QString &place,
                                       std::optional<QByteArray> *data)
{
    if (place == kOutputPlace)
        return readOutputProperty(output, data);
    // Only the prefix is tested here; readRootProperty checks the rest, so "root WM_NAME" still
    // returns false.
    if (place.startsWith(kRootPlacePrefix))
        return readRootProperty(root, place.mid(kRootPlacePrefix.size()).toLatin1(), data);
    return false;
}

bool TXX11ProfileProperties::setPlace(unsigned long output, unsigned long root, const QString &place,
                                      const std::optional<QByteArray> &data)
{
    if (place == kOutputPlace) {
        setOutputProfile(output, data);
        return true;
    }
    // The name is checked here although setRootProfile checks it again, because that function
    // returns nothing and could not report a rejected place. The text cut off here is used only
    // once the prefix is confirmed.
    const QByteArray atom = place.mid(kRootPlacePrefix.size()).toLatin1();
    if (!place.startsWith(kRootPlacePrefix) || !isRootAtomName(atom))
        return false;
    setRootProfile(root, atom, data);
    return true;
}
