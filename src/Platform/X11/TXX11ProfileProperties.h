#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

struct _XDisplay;

// The X properties that carry display profiles: _ICC_PROFILE on a RandR output, and on a screen's
// root window _ICC_PROFILE for its first output and _ICC_PROFILE_n for the n-th after it, as
// colour-managed programs publish them. Nothing is read once `usable` says the connection is gone.
class TXX11ProfileProperties
{
public:
    // Largest property read or written, in bytes (profiles with big look-up tables reach a few
    // megabytes).
    static constexpr long MaxBytes = 64L * 1024 * 1024;

    TXX11ProfileProperties(_XDisplay *display, std::function<bool()> usable);

    unsigned long iccAtom() const { return m_iccAtom; }
    // Whether a root window property (by atom) holds a display's profile.
    bool isProfileProperty(unsigned long atom);
    std::optional<QByteArray> outputProfile(unsigned long output);
    std::optional<QByteArray> rootProfile(unsigned long root, int indexOnScreen);
    // Sets or (with none) deletes the output's property; the caller syncs and checks for errors.
    void setOutputProfile(unsigned long output, const std::optional<QByteArray> &iccData);

    // The root window atom for the output at that position on its screen.
    static QByteArray rootAtomName(int indexOnScreen);
    // Whether the name is one of those atoms ("_ICC_PROFILE", "_ICC_PROFILE_<n>").
    static bool isRootAtomName(const QByteArray &name);
    // Exact reads, to be put back later: false when the property cannot be read whole (or is not
    // 8-bit); *data none when it is not set, empty for a set but empty property.
    bool readOutputProperty(unsigned long output, std::optional<QByteArray> *data);
    bool readRootProperty(unsigned long root, const QByteArray &atomName, std::optional<QByteArray> *data);
    // Sets or (with none) deletes a root window atom of isRootAtomName; the caller syncs and checks.
    void setRootProfile(unsigned long root, const QByteArray &atomName, const std::optional<QByteArray> &data);

    // A display's profile places, as the display server names them: "output" for the output's
    // property, "root _ICC_PROFILE", "root _ICC_PROFILE_1", ... for the atom of its position.
    static QStringList places(int indexOnScreen);
    // Whether the place is one of the root window's atoms, which stay when the output goes.
    static bool isRootPlace(const QString &place);
    // An exact read of a place, as readOutputProperty and readRootProperty; false for a place that
    // is none of those.
    bool readPlace(unsigned long output, unsigned long root, const QString &place, std::optional<QByteArray> *data);
    // Sets or (with none) deletes the place's property; false, with nothing done, for a place that
    // is none of those: this is no way to write any root property. The caller syncs and checks.
    bool setPlace(unsigned long output, unsigned long root, const QString &place, const std::optional<QByteArray> &data);

private:
    bool readExactly(bool read, unsigned long type, int format, unsigned long after, unsigned char *bytes,
                     unsigned long count, std::optional<QByteArray> *data);

    _XDisplay *m_display;
    std::function<bool()> m_usable;
    unsigned long m_iccAtom = 0;
    std::map<unsigned long, bool> m_profileAtoms;  // root property atom → is a display profile
};
