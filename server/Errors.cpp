#include "server/Errors.h"
#include <QStringList>

QString StatusMessage(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join('\n');
}

void CheckStatus(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0)
        throw EIBError(StatusMessage(status), isc_sqlcode(status));
}
