// SPDX-License-Identifier: MIT
#include "SocksProtocol.h"

#include "NetCompat.h"

#include <cstring>

namespace socks {

namespace {

// Plain char may be signed: a length byte of 0xFF would then read as -1 instead of 255. The caller
// must have checked that the index is in range.
std::uint8_t byteAt(std::string_view bytes, std::size_t index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// The buffer fits the longest IPv6 text and starts zeroed, so a failed conversion yields an empty
// string.
std::string addressText(int family, const char *raw)
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(family, const_cast<char *>(raw), text, sizeof text);
    return text;
}

} // namespace

// Parses from the start on each call and keeps no state, so the caller passes all bytes gathered
// so far and removes the consumed ones itself. The bytes 05 01 00 offer one method and consume 3;
// 05 02 00 still lacks its second method.
Greeting parseGreeting(std::string_view bytes)
{
    Greeting greeting;
    if (bytes.size() < 2)
        return greeting;
    if (byteAt(bytes, 0) != kVersion) {
        greeting.status = ParseStatus::Invalid;
        return greeting;
    }
    const std::size_t methodCount = byteAt(bytes, 1);
    if (bytes.size() < 2 + methodCount)
        return greeting;
    for (std::size_t i = 0; i < methodCount; ++i) {
        if (byteAt(bytes, 2 + i) == kNoAuthentication)
            greeting.offersNoAuthentication = true;
    }
    greeting.status = ParseStatus::Complete;
    greeting.consumed = 2 + methodCount;
    return greeting;
}

Request parseRequest(std::string_view bytes)
{
    Request request;
    if (bytes.size() < 5)
        return request;
    if (byteAt(bytes, 0) != kVersion) {
        request.status = ParseStatus::Invalid;
        return request;
    }
    request.command = byteAt(bytes, 1);
    const std::uint8_t type = byteAt(bytes, 3);

    std::size_t addressLength = 0;
    std::size_t addressStart = 4;
    switch (type) {
    case std::uint8_t(AddressType::IPv4):
        addressLength = 4;
        break;
    case std::uint8_t(AddressType::IPv6):
        addressLength = 16;
        break;
    case std::uint8_t(AddressType::DomainName):
        addressLength = byteAt(bytes, 4);
        addressStart = 5;
        break;
    default:
        // The length of an unknown address cannot be known: answer and close.
        request.status = ParseStatus::Complete;
        request.consumed = bytes.size();
        request.refusal = Reply::AddressTypeNotSupported;
        return request;
    }

    const std::size_t total = addressStart + addressLength + 2;
    if (bytes.size() < total)
        return request;
    request.status = ParseStatus::Complete;
    request.consumed = total;
    request.addressType = AddressType(type);
    const char *address = bytes.data() + addressStart;
    if (type == std::uint8_t(AddressType::IPv4))
        request.host = addressText(AF_INET, address);
    else if (type == std::uint8_t(AddressType::IPv6))
        request.host = addressText(AF_INET6, address);
    else
        request.host.assign(address, addressLength);
    request.port = std::uint16_t(byteAt(bytes, total - 2) << 8 | byteAt(bytes, total - 1));

    if (request.command != std::uint8_t(Command::Connect))
        request.refusal = Reply::CommandNotSupported;
    else if (type == std::uint8_t(AddressType::DomainName)
             && (addressLength == 0 || request.host.find('\0') != std::string::npos))
        request.refusal = Reply::HostUnreachable;
    return request;
}

std::string methodSelection(std::uint8_t method)
{
    return std::string{char(kVersion), char(method)};
}

std::string reply(Reply code, const sockaddr *bound)
{
    std::string message{char(kVersion), char(code), 0};
    if (bound && bound->sa_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(bound);
        message.push_back(char(AddressType::IPv6));
        message.append(reinterpret_cast<const char *>(&v6->sin6_addr), 16);
        message.append(reinterpret_cast<const char *>(&v6->sin6_port), 2);
    } else if (bound && bound->sa_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(bound);
        message.push_back(char(AddressType::IPv4));
        message.append(reinterpret_cast<const char *>(&v4->sin_addr), 4);
        message.append(reinterpret_cast<const char *>(&v4->sin_port), 2);
    } else {
        message.push_back(char(AddressType::IPv4));
        message.append(6, '\0');
    }
    return message;
}

} // namespace socks
