/*
 * Accepts an address only if it is valid, names a host and uses https; a refusal writes the reason
 * to *error, which must not be null.
 */
#include "Updates/QVFeedAddress.h"

bool QVIsUsableFeedURL(const QUrl &url, QString *error)
{
    if (!url.isValid() || url.host().isEmpty()) {
        *error = QStringLiteral("the update feed address \"%1\" is not a web address").arg(url.toString());
        return false;
    }
    if (url.scheme() != QLatin1String("https")) {
        *error = QStringLiteral("the update feed address \"%1\" is not HTTPS; only HTTPS feeds are read")
                     .arg(url.toString());
        return false;
    }
    return true;
}
