// tenebrix-test-compositor: the tests' compositor as a program of its own, for tests that run
// our programs against it. Outputs are given as --output NAME:GAMMASIZE[:refuse], and
// --no-gamma-control makes it a compositor that offers none; it prints
// "socket NAME" once it listens, then takes one command a line on its standard input:
//   add NAME GAMMASIZE [refuse] | remove NAME | fail NAME | state | quit
// "state" prints "output NAME restores N current own|V,V,..." for each output, then "end".
#include "TestCompositor.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool parseOutput(const QString &text, TestCompositor::OutputSpec *setup)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    setup->name = parts[0];
    setup->gammaSize = parts[1].toUInt(&ok);
    setup->refuseControl = parts.size() == 3 && parts[2] == QLatin1String("refuse");
    return ok && !setup->name.isEmpty() && (parts.size() == 2 || setup->refuseControl);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool offerGammaControl = !arguments.removeOne(QStringLiteral("--no-gamma-control"));
    TestCompositor compositor;
    QString error;
    if (!compositor.start(&error, offerGammaControl)) {
        std::fprintf(stderr, "tenebrix-test-compositor: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<QString> names;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        TestCompositor::OutputSpec setup;
        if (arguments[i] != QLatin1String("--output") || i + 1 >= arguments.size() || !parseOutput(arguments[++i], &setup)) {
            std::fprintf(stderr, "usage: tenebrix-test-compositor [--no-gamma-control] [--output NAME:GAMMASIZE[:refuse]]...\n");
            return 2;
        }
        compositor.addOutput(setup);
        names.push_back(setup.name);
    }
    std::printf("socket %s\n", qPrintable(compositor.socketName()));
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words[0];
        if (command == QLatin1String("quit"))
            break;
        if (command == QLatin1String("add") && words.size() >= 3) {
            TestCompositor::OutputSpec setup;
            if (parseOutput(words[1] + QLatin1Char(':') + words.mid(2).join(QLatin1Char(':')), &setup)) {
                compositor.addOutput(setup);
                names.push_back(setup.name);
            }
        } else if (command == QLatin1String("remove") && words.size() == 2) {
            compositor.removeOutput(words[1]);
            std::erase(names, words[1]);
        } else if (command == QLatin1String("fail") && words.size() == 2) {
            compositor.failControl(words[1]);
        } else if (command == QLatin1String("state")) {
            for (const QString &name : names) {
                const auto ramps = compositor.currentRamps(name);
                QStringList values;
                if (ramps)
                    for (std::uint16_t v : *ramps)
                        values << QString::number(v);
                std::printf("output %s restores %d current %s\n", qPrintable(name), compositor.restoreCount(name),
                            ramps ? qPrintable(values.join(QLatin1Char(','))) : "own");
            }
        } else {
            std::printf("error unknown command\n");
        }
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
