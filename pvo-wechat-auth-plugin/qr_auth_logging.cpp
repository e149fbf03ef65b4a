#include "qr_auth_logging.h"

Q_LOGGING_CATEGORY(PVO_QR_ATUH, "org.orvane.kal.shell.qr-auth")

QString maskedKey(const QString& key)
{
    return key.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<hidden>");
}

QString pageText(const QString& text)
{
    constexpr int LoggedChars = 200;
    if (text.size() <= LoggedChars)
        return text;
    return text.left(LoggedChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}
