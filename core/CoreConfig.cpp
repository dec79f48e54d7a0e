// SPDX-License-Identifier: MIT
#include "CoreConfig.h"

#include "JsonValue.h"
#include "NetCompat.h"

namespace {

class ConfigReader {
public:
    explicit ConfigReader(const JsonValue &root) : m_root(root) { }

    const std::string &error() const { return m_error; }
    bool failed() const { return !m_error.empty(); }

    void text(const char *key, std::string &target)
    {
        if (const JsonValue *value = present(key)) {
            if (value->isString())
                target = value->asString();
            else
                fail(key, "must be a string");
        }
    }

    void flag(const char *key, bool &target)
    {
        if (const JsonValue *value = present(key)) {
            if (value->isBool())
                target = value->asBool();
            else
                fail(key, "must be true or false");
        }
    }

    void integer(const char *key, std::int64_t &target)
    {
        if (const JsonValue *value = present(key)) {
            if (value->isInteger())
                target = value->asInteger();
            else
                fail(key, "must be an integer");
        }
    }

    void textList(const char *key, std::vector<std::string> &target)
    {
        const JsonValue *value = present(key);
        if (!value)
            return;
        if (!value->isArray()) {
            fail(key, "must be an array of strings");
            return;
        }
        // The default entries are dropped before filling, so a given list replaces them and an
        // empty array gives an empty list. A bad item stops the loop with the target partly
        // filled, which does no harm because the recorded error makes fromJson discard the whole
        // config.
        target.clear();
        for (const JsonValue &item : value->asArray()) {
            if (!item.isString()) {
                fail(key, "must be an array of strings");
                return;
            }
            target.push_back(item.asString());
        }
    }

    // Reads the value as text first, so a value of the wrong kind gets the same message as in
    // text(). It stops if the key is absent or an error is already recorded, and the target
    // changes just when parsing succeeds. An empty string counts as given and is rejected by the
    // parser.
    void address(const char *key, HostPort &target, HostPort::PortRule rule)
    {
        std::string textValue;
        const bool given = present(key) != nullptr;
        text(key, textValue);
        if (!given || failed())
            return;
        std::string why;
        if (auto parsed = HostPort::parse(textValue, rule, &why))
            target = *parsed;
        else
            fail(key, why);
    }

    // Keeps the first error and ignores later ones, so the message names the first bad key in the
    // order in which fromJson reads them.
    void fail(const char *key, const std::string &why)
    {
        if (m_error.empty())
            m_error = std::string("invalid configuration: \"") + key + "\" " + why;
    }

private:
    // Treats a JSON null like a missing key, which lets a caller send null to ask for the default.
    const JsonValue *present(const char *key) const
    {
        const JsonValue *value = m_root.find(key);
        return value && !value->isNull() ? value : nullptr;
    }

    const JsonValue &m_root;
    std::string m_error;
};

// The proxy asks for no credentials, so it may only be reachable from this
// machine: 127.0.0.0/8, ::1 or "localhost". Any other address (0.0.0.0, ::,
// a network address) would open it to the network.
bool isLoopbackListenHost(const std::string &host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

std::optional<CoreConfig> CoreConfig::fromJson(std::string_view json, std::string *error)
{
    auto reject = [&](const std::string &why) -> std::optional<CoreConfig> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (json.empty())
        return reject("invalid configuration: empty text");
    std::string parseError;
    const auto root = JsonValue::parse(json, &parseError);
    // The parser's message is a fixed text plus an offset. It quotes none of the input, which may
    // hold the psk.
    if (!root)
        return reject("invalid configuration: not JSON (" + parseError + ")");
    if (!root->isObject())
        return reject("invalid configuration: not a JSON object");

    CoreConfig config;
    ConfigReader reader(*root);
    reader.text("server", config.server);
    reader.text("transport", config.transport);
    reader.text("sni", config.sni);
    reader.text("fingerprint", config.fingerprint);
    reader.text("user_id", config.userId);
    reader.text("psk", config.psk);
    reader.address("listen", config.listen, HostPort::PortRule::ZeroAllowed);
    reader.integer("rotation_threshold_kb", config.rotationThresholdKb);
    reader.text("traffic_profile", config.trafficProfile);
    reader.address("dns_upstream", config.dnsUpstream, HostPort::PortRule::NonZero);
    reader.flag("disable_ipv6", config.disableIpv6);
    reader.flag("system_kill_switch", config.systemKillSwitch);
    reader.text("dns_listen", config.dnsListen);
    reader.text("split_tunnel_mode", config.splitTunnelMode);
    reader.textList("split_tunnel_cidrs", config.splitTunnelCidrs);
    reader.textList("split_tunnel_domains", config.splitTunnelDomains);
    reader.flag("kill_switch", config.killSwitch);
    reader.text("tls_fingerprint_override", config.tlsFingerprintOverride);

    // These checks run just when the values were read without error. The server has an empty
    // default, so an empty one means that it was absent, null or given as "". The listen host is
    // checked here even when it is the default.
    if (!reader.failed()) {
        std::string why;
        if (config.server.empty())
            reader.fail("server", "is missing");
        else if (!HostPort::parse(config.server, HostPort::PortRule::NonZero, &why))
            reader.fail("server", why);
        else if (!isLoopbackListenHost(config.listen.host))
            reader.fail("listen", "must be a loopback address (127.0.0.1, ::1 or localhost)");
    }
    if (reader.failed())
        return reject(reader.error());
    return config;
}
