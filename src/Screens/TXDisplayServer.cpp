/*
 * Holds the one display server pointer the program shares, without owning it; null until set.
 */
#include "Screens/TXDisplayServer.h"

namespace {
TXDisplayServer *g_shared = nullptr;
}

TXDisplayServer::~TXDisplayServer() = default;

TXDisplayServer *TXDisplayServer::shared()
{
    return g_shared;
}

void TXDisplayServer::setShared(TXDisplayServer *server)
{
    g_shared = server;
}
