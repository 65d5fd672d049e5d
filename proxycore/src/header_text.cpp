/*
 * Tests header names and values byte by byte, changing nothing and leaving the refusal to the
 * caller.
 */
#include "header_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace HeaderText {

bool isName(QByteArrayView name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
    });
}

bool isValue(QByteArrayView value)
{
    // An empty value passes, and so do bytes from 0x80 up.
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

} // namespace HeaderText
