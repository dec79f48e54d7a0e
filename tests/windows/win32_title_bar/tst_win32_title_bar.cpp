// SPDX-License-Identifier: MIT
// The caption colour request. Wine's window manager accepts the attribute
// without drawing anything, so what is checked here is what we ask of it:
// the attribute numbers, the value, and the fall-back to the older number.
#include "TitleBar.h"

#include "../Win32Check.h"

#include <vector>

using namespace win32;

namespace {

struct Call {
    DWORD attribute;
    BOOL value;
    DWORD size;
};

} // namespace

// Guards the request itself: dark and light, the current attribute first,
// the pre-20H1 number only when the first is refused, and a plain failure
// when both are.
TEST_CASE(attributeRequests)
{
    struct Row {
        const char *name;
        bool dark;
        std::vector<HRESULT> answers; // per call, in order
        bool expectedResult;
        std::vector<DWORD> expectedAttributes;
    };
    const Row rows[] = {
        {"dark, accepted", true, {S_OK}, true, {20}},
        {"light, accepted", false, {S_OK}, true, {20}},
        {"dark, older system", true, {E_INVALIDARG, S_OK}, true, {20, 19}},
        {"light, older system", false, {E_INVALIDARG, S_OK}, true, {20, 19}},
        {"refused by both", true, {E_INVALIDARG, E_INVALIDARG}, false, {20, 19}},
    };
    const HWND someWindow = reinterpret_cast<HWND>(std::uintptr_t(0x1234));
    for (const Row &row : rows) {
        const check::Row named(row.name);
        std::vector<Call> calls;
        const bool result =
            applyDarkTitleBar(someWindow, row.dark, [&](HWND window, DWORD attribute, const void *value, DWORD size) {
                CHECK(window == someWindow);
                calls.push_back({attribute, *static_cast<const BOOL *>(value), size});
                return row.answers.at(calls.size() - 1);
            });
        CHECK_EQ(result, row.expectedResult);
        CHECK_EQ(calls.size(), row.expectedAttributes.size());
        for (std::size_t i = 0; i < calls.size() && i < row.expectedAttributes.size(); ++i) {
            CHECK_EQ(calls[i].attribute, row.expectedAttributes[i]);
            CHECK_EQ(calls[i].value, row.dark ? TRUE : FALSE);
            CHECK_EQ(calls[i].size, DWORD(sizeof(BOOL)));
        }
    }
}

// Guards against asking the window manager about no window at all.
TEST_CASE(noWindowNoRequest)
{
    int calls = 0;
    CHECK(!applyDarkTitleBar(nullptr, true, [&](HWND, DWORD, const void *, DWORD) {
        ++calls;
        return S_OK;
    }));
    CHECK_EQ(calls, 0);
    CHECK(!setDarkTitleBar(nullptr, true));
}

CHECK_MAIN
