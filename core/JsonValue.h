// SPDX-License-Identifier: MIT
// A compact JSON value with a strict reader and a compact writer; objects keep
// their member order so the texts we write read the way we built them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) { }
    JsonValue(bool value) : m_value(value) { }
    JsonValue(int value) : m_value(std::int64_t(value)) { }
    JsonValue(std::int64_t value) : m_value(value) { }
    JsonValue(std::uint64_t value) : m_value(std::int64_t(value > INT64_MAX ? INT64_MAX : value)) { }
    JsonValue(double value) : m_value(value) { }
    JsonValue(const char *value) : m_value(std::string(value)) { }
    JsonValue(std::string value) : m_value(std::move(value)) { }
    JsonValue(Array value) : m_value(std::move(value)) { }
    JsonValue(Object value) : m_value(std::move(value)) { }

    // Parses one complete JSON text; on failure returns nothing and sets *error.
    static std::optional<JsonValue> parse(std::string_view text, std::string *error);

    std::string dump() const;

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_value); }
    bool isNumber() const { return isInteger() || std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<std::string>(m_value); }
    bool isArray() const { return std::holds_alternative<Array>(m_value); }
    bool isObject() const { return std::holds_alternative<Object>(m_value); }

    bool asBool() const { return std::get<bool>(m_value); }
    std::int64_t asInteger() const { return std::get<std::int64_t>(m_value); }
    const std::string &asString() const { return std::get<std::string>(m_value); }
    const Array &asArray() const { return std::get<Array>(m_value); }
    const Object &asObject() const { return std::get<Object>(m_value); }

    // Member lookup on an object (the last of equal keys wins); null otherwise.
    const JsonValue *find(std::string_view key) const;

    // Appends a member to an object value.
    void insert(std::string key, JsonValue value);

private:
    void dumpTo(std::string &out) const;

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> m_value;
};
