#pragma once
#include <QString>

// Text the server sent as UTF-8. Names are nearly always plain ASCII, which
// converts as Latin-1 for less than the UTF-8 decoder costs; anything else
// goes through the decoder, so the result is always fromUtf8's.
inline QString ServerText(const char *bytes, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return QString::fromUtf8(bytes, length);
    return QString::fromLatin1(bytes, length);
}
