/*
 * Walks the bytes once, copying plain ones and replacing control characters with escapes, so the
 * result may outgrow the input.
 */
#include "ShownText.h"

#include <cstdio>

namespace {

void AppendByte(std::string& shown, unsigned char byte)
{
    // Four characters and the terminating zero: 0x1B gives \x1B.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    shown += escape;
}

}  // namespace

std::string ShownText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A signed char from 0x80 up would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n')
            shown += "\\n";
        else if (byte == '\r')
            shown += "\\r";
        else if (byte == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            AppendByte(shown, byte);
        else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
                 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // A C1 control in UTF-8: CSI (U+009B) would start a terminal's escape sequence.
            AppendByte(shown, byte);
            // Takes the second byte too: C2 9B becomes \xC2\x9B.
            AppendByte(shown, static_cast<unsigned char>(text[++i]));
        } else
            shown += text[i];
    }
    return shown;
}
