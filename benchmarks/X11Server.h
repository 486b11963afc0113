#pragma once

#include "Platform/X11/TXX11DisplayServer.h"

#include <benchmark/benchmark.h>

#include <memory>

// The session's X server, or null with the benchmark skipped and the reason given.
inline std::unique_ptr<TXX11DisplayServer> openX11ServerOrSkip(benchmark::State &state)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return nullptr;
    }
    QString error;
    auto server = TXX11DisplayServer::open(QString(), &error);
    if (!server)
        state.SkipWithError(error.toStdString().c_str());
    return server;
}
