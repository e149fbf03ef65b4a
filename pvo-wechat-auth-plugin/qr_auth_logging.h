#pragma once

#include <QLoggingCategory>

// The plugin's one logging category, "org.orvane.kal.shell.qr-auth".
Q_DECLARE_LOGGING_CATEGORY(PVO_QR_ATUH)
