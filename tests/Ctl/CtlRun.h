#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

// What a run of tenebrixctl gave.
struct CtlRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs tenebrixctl to its end in this process's environment with the variables set; a run that
// does not end normally fails the test.
inline CtlRun runCtl(const QStringList &arguments, const std::map<QString, QString> &variables)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TENEBRIXCTL_PATH), arguments);
    CtlRun result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "tenebrixctl did not finish normally";
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
