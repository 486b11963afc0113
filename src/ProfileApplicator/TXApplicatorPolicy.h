#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// Who may ask the applicator for what. The service changes a setting of the user's displays, so it
// answers only the product's own programs (same user, the program file next to the service's own)
// and takes only ICC profiles that lie in the application's profiles folder.
class TXApplicatorPolicy
{
public:
    // Display profiles are a few kilobytes; anything this large is not one of ours.
    static constexpr qint64 MaxProfileSize = 4 * 1024 * 1024;

    // The programs that may call: the application and the command-line tool.
    static QStringList allowedProgramNames();
    // The policy of the running service: its user, its own program folder, the profiles folder.
    static TXApplicatorPolicy forThisProcess();

    TXApplicatorPolicy(uid_t uid, QString programFolder, QStringList programNames, QString profilesFolder);

    // Whether the bus peer with this user and process may call. *reason tells why not.
    bool allowsCaller(uid_t uid, pid_t pid, QString *reason) const;

    // Checks one requested location: the empty string (removal) gives true and no data; a file URL
    // of an ICC profile file in the profiles folder gives true and its bytes; anything else false
    // with *reason.
    bool readRequestedProfile(const QString &url, std::optional<QByteArray> *profile, QString *reason) const;

    const QString &programFolder() const { return m_programFolder; }
    const QString &profilesFolder() const { return m_profilesFolder; }

private:
    uid_t m_uid;
    QString m_programFolder;
    QStringList m_programNames;
    QString m_profilesFolder;
};
