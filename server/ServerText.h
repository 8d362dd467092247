#pragma once
#include <QString>
#include <cstdint>
#include <cstring>

// Text the server sent as UTF-8, always exactly what QString::fromUtf8 makes
// of it. Names are plain ASCII or carry two-byte letters (Polish ones among
// them): both are widened here in one pass into a string of the right size,
// for less than the general decoder costs on such short texts; anything
// else (three- and four-byte letters, broken sequences) goes to the decoder.
inline QString ServerText(const char *bytes, qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    // Plain ASCII eight bytes at a time: most names are nothing else.
    qsizetype n = 0;
    for (; n + 8 <= length; n += 8) {
        uint64_t word;
        std::memcpy(&word, in + n, 8);
        if (word & 0x8080808080808080u)
            break;
        for (int k = 0; k < 8; ++k)
            out[n + k] = in[n + k];
    }
    for (qsizetype i = n; i < length; ++i) {
        const unsigned char c = in[i];
        if (c < 0x80) {
            out[n++] = c;
            continue;
        }
        // A lead byte of C2..DF and one continuation byte: never overlong.
        if (c < 0xC2 || c > 0xDF || i + 1 == length || (in[i + 1] & 0xC0) != 0x80)
            return QString::fromUtf8(bytes, length);
        out[n++] = static_cast<char16_t>(((c & 0x1F) << 6) | (in[++i] & 0x3F));
    }
    if (n != length)
        text.truncate(n);
    return text;
}
