#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// What the service takes from its caller's environment: the service is started once by the bus
// with the environment of whoever started the bus, while each caller may run with its own cache
// folder, home and X display. The caller's profiles folder and display server are used, never
// the service's own.
struct TXCallerEnvironment
{
    // Environments larger than this are not read (the kernel's own limit for a program's
    // arguments and environment together is of this order).
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;

    QString profilesFolder;  // from XDG_CACHE_HOME and HOME, as the caller computes it
    QString displayServer;   // TENEBRIX_DISPLAY_SERVER; empty: the default
    QString x11Display;      // DISPLAY
    QString xAuthority;      // XAUTHORITY, else HOME/.Xauthority, as Xlib looks for it
    QString simulatedState;  // TENEBRIX_SIMULATED_STATE

    // From the NAME=value entries of a process's environ, each ending with a zero byte. The first
    // of repeated names counts, as getenv() has it.
    static TXCallerEnvironment fromEnvironBlock(const QByteArray &block);
};

// Who may ask the applicator for what. The service changes a setting of the user's displays, so it
// answers only the product's own programs (same user, the program file next to the service's own)
// and takes only ICC profiles that lie in the caller's profiles folder, both the user's own.
class TXApplicatorPolicy
{
public:
    // Display profiles are a few kilobytes; anything this large is not one of ours.
    static constexpr qint64 MaxProfileSize = 4 * 1024 * 1024;

    // The programs that may call: the application and the command-line tool.
    static QStringList allowedProgramNames();
    // The policy of the running service: its user, its own program folder, its own profiles
    // folder (for requests that do not come over the bus); beside the programs there, the
    // command-line tool's engine and the guard in the package's private folder (beside them in the build).
    static TXApplicatorPolicy forThisProcess();

    // privatePrograms: the full paths of programs of ours outside programFolder that may call too.
    TXApplicatorPolicy(uid_t uid, QString programFolder, QStringList programNames, QString profilesFolder,
                       QStringList privatePrograms = {});

    // Whether the bus peer with this user and process may call. *reason tells why not. With
    // environment, the caller's environment is read from the same process that was checked.
    bool allowsCaller(uid_t uid, pid_t pid, QString *reason, TXCallerEnvironment *environment = nullptr) const;

    // Checks one requested location: the empty string (removal) gives true and no data; a file URL
    // of an ICC profile file directly in the profiles folder gives true and its bytes; anything
    // else false with *reason. The folder and the file must be the user's own and no symbolic
    // links; the file is read through the folder, so nothing can lead out of it.
    bool readRequestedProfile(const QString &url, const QString &profilesFolder, std::optional<QByteArray> *profile,
                              QString *reason) const;
    // The same in this policy's own profiles folder.
    bool readRequestedProfile(const QString &url, std::optional<QByteArray> *profile, QString *reason) const
    {
        return readRequestedProfile(url, m_profilesFolder, profile, reason);
    }

    const QString &programFolder() const { return m_programFolder; }
    const QString &profilesFolder() const { return m_profilesFolder; }

private:
    uid_t m_uid;
    QString m_programFolder;
    QStringList m_programNames;
    QStringList m_privatePrograms;
    QString m_profilesFolder;
};
