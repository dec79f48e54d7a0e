// SPDX-License-Identifier: MIT
// The server side of the SOCKS version 5 handshake without authentication:
// message parsing and reply encoding, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sockaddr;

namespace socks {

enum class Reply : std::uint8_t {
    Succeeded = 0x00,
    GeneralFailure = 0x01,
    NotAllowed = 0x02,
    NetworkUnreachable = 0x03,
    HostUnreachable = 0x04,
    ConnectionRefused = 0x05,
    TtlExpired = 0x06,
    CommandNotSupported = 0x07,
    AddressTypeNotSupported = 0x08,
};

enum class ParseStatus { Incomplete, Invalid, Complete };

struct Greeting {
    ParseStatus status = ParseStatus::Incomplete;
    std::size_t consumed = 0;
    bool offersNoAuthentication = false;
};

enum class AddressType : std::uint8_t { IPv4 = 0x01, DomainName = 0x03, IPv6 = 0x04 };
enum class Command : std::uint8_t { Connect = 0x01, Bind = 0x02, UdpAssociate = 0x03 };

struct Request {
    ParseStatus status = ParseStatus::Incomplete;
    std::size_t consumed = 0;
    // Set when the request is complete but cannot be served; the reply to send.
    Reply refusal = Reply::Succeeded;
    std::uint8_t command = 0;
    AddressType addressType = AddressType::IPv4;
    std::string host; // dotted or colon text for addresses, the name otherwise
    std::uint16_t port = 0;
};

inline constexpr std::uint8_t kVersion = 0x05;
inline constexpr std::uint8_t kNoAuthentication = 0x00;
inline constexpr std::uint8_t kNoAcceptableMethod = 0xFF;

Greeting parseGreeting(std::string_view bytes);
Request parseRequest(std::string_view bytes);

std::string methodSelection(std::uint8_t method);
// A reply carrying the given bound address (IPv4 or IPv6), or 0.0.0.0:0.
std::string reply(Reply code, const sockaddr *bound = nullptr);

} // namespace socks
