#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The guard program (tenebrix-guard) of one display server back end whose tables outlive the
// program that set them. While it runs it waits on one end of a socket; the program tells it
// goodbye before it ends cleanly. Should the program end any other way (killed, crashed), the
// socket closes and the guard gives the displays their own tables back. It runs only while a
// table of ours is on a display. Main thread only.
class TXGammaGuard
{
public:
    // `arguments` tell the guard where to find the tables and the displays; "--owner <our pid>"
    // comes first.
    explicit TXGammaGuard(QStringList arguments);
    // Says goodbye: a program that ends cleanly leaves what it left on purpose.
    ~TXGammaGuard();
    TXGammaGuard(const TXGammaGuard &) = delete;
    TXGammaGuard &operator=(const TXGammaGuard &) = delete;

    // Starts the guard unless it runs. False when it cannot be started (warned once per process).
    bool watch();
    // Tells the guard goodbye and waits for it to end.
    void dismiss();
    bool isWatching() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Where the guard is: in the package's private folder beside the programs' folder, else (in the
    // build) beside the programs themselves.
    static QString program();
    // Tests: the guard to start instead; empty goes back to program().
    static void setProgram(const QString &path);

private:
    QStringList m_arguments;
    int m_socket = -1;
    pid_t m_pid = 0;
};
