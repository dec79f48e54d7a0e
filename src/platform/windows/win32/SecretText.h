// SPDX-License-Identifier: MIT
// A wide-character buffer for a password or a user name that is wiped before
// its memory is released. Never copied, never logged.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <vector>

namespace win32 {

class SecretText {
public:
    SecretText() = default;
    ~SecretText() { wipe(); }
    SecretText(const SecretText &) = delete;
    SecretText &operator=(const SecretText &) = delete;

    // Room for count characters, zeroed; what was there is wiped first.
    void allocate(std::size_t count)
    {
        wipe();
        m_text.assign(count, L'\0');
    }
    // Overwrites every character with zero; the size stays.
    void wipe()
    {
        if (!m_text.empty())
            SecureZeroMemory(m_text.data(), m_text.size() * sizeof(wchar_t));
    }

    wchar_t *data() { return m_text.data(); }
    const wchar_t *c_str() const { return m_text.empty() ? L"" : m_text.data(); }
    std::size_t capacity() const { return m_text.size(); }
    // Characters before the first terminator.
    std::size_t length() const
    {
        std::size_t n = 0;
        while (n < m_text.size() && m_text[n] != L'\0')
            ++n;
        return n;
    }
    bool empty() const { return length() == 0; }

private:
    std::vector<wchar_t> m_text;
};

} // namespace win32
