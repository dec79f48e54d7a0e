// SPDX-License-Identifier: MIT
// Needs the Windows SDK (10.0.22000 or later for the window-owned prompt):
// compiled only when CMake finds its C++/WinRT headers, see CMakeLists.txt.
#include "WindowsHello.h"

#include <UserConsentVerifierInterop.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Security.Credentials.UI.h>

namespace win32::hello {

namespace {

namespace ui = winrt::Windows::Security::Credentials::UI;

// A multithreaded apartment for the duration of one call: blocking on an
// IAsyncOperation is only allowed outside a single-threaded one.
class Apartment {
public:
    Apartment() { winrt::init_apartment(winrt::apartment_type::multi_threaded); }
    ~Apartment() { winrt::uninit_apartment(); }
    Apartment(const Apartment &) = delete;
    Apartment &operator=(const Apartment &) = delete;
};

HelloAvailability fromWinRt(ui::UserConsentVerifierAvailability availability)
{
    switch (availability) {
    case ui::UserConsentVerifierAvailability::Available:
        return HelloAvailability::Available;
    case ui::UserConsentVerifierAvailability::DeviceNotPresent:
        return HelloAvailability::DeviceNotPresent;
    case ui::UserConsentVerifierAvailability::NotConfiguredForUser:
        return HelloAvailability::NotConfiguredForUser;
    case ui::UserConsentVerifierAvailability::DisabledByPolicy:
        return HelloAvailability::DisabledByPolicy;
    case ui::UserConsentVerifierAvailability::DeviceBusy:
        return HelloAvailability::DeviceBusy;
    }
    return HelloAvailability::Failed;
}

HelloResult fromWinRt(ui::UserConsentVerificationResult result)
{
    switch (result) {
    case ui::UserConsentVerificationResult::Verified:
        return HelloResult::Verified;
    case ui::UserConsentVerificationResult::DeviceNotPresent:
        return HelloResult::DeviceNotPresent;
    case ui::UserConsentVerificationResult::NotConfiguredForUser:
        return HelloResult::NotConfiguredForUser;
    case ui::UserConsentVerificationResult::DisabledByPolicy:
        return HelloResult::DisabledByPolicy;
    case ui::UserConsentVerificationResult::DeviceBusy:
        return HelloResult::DeviceBusy;
    case ui::UserConsentVerificationResult::RetriesExhausted:
        return HelloResult::RetriesExhausted;
    case ui::UserConsentVerificationResult::Canceled:
        return HelloResult::Canceled;
    }
    return HelloResult::Failed;
}

} // namespace

HelloAvailability checkAvailability()
{
    try {
        const Apartment apartment;
        return fromWinRt(ui::UserConsentVerifier::CheckAvailabilityAsync().get());
    } catch (...) {
        // The class is missing before Windows 10 and on trimmed systems.
        return HelloAvailability::Failed;
    }
}

HelloResult verify(HWND owner, const std::wstring &message)
{
    try {
        const Apartment apartment;
        const winrt::hstring text(message);
        winrt::com_ptr<IUserConsentVerifierInterop> interop;
        if (owner) {
            // Owned by our window, the prompt comes up in front of it; the
            // interop exists from Windows 11 on, before it the prompt may
            // open behind the window.
            try {
                interop = winrt::get_activation_factory<ui::UserConsentVerifier, IUserConsentVerifierInterop>();
            } catch (const winrt::hresult_error &) {
                interop = nullptr;
            }
        }
        if (interop) {
            winrt::Windows::Foundation::IAsyncOperation<ui::UserConsentVerificationResult> operation;
            winrt::check_hresult(interop->RequestVerificationForWindowAsync(
                owner, static_cast<HSTRING>(winrt::get_abi(text)), winrt::guid_of<decltype(operation)>(),
                winrt::put_abi(operation)));
            return fromWinRt(operation.get());
        }
        return fromWinRt(ui::UserConsentVerifier::RequestVerificationAsync(text).get());
    } catch (...) {
        return HelloResult::Failed;
    }
}

} // namespace win32::hello
