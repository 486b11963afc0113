#pragma once

#include <QString>
#include <QUrl>

// An address people typed or stored: must be https with a host. Shared by the checker and the
// program that fetches the feed, which checks again what it is handed.
bool QVIsUsableFeedURL(const QUrl &url, QString *error);
