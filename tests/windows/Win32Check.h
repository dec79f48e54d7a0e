// SPDX-License-Identifier: MIT
// A few lines of test harness for the MinGW build, which has no Qt Test:
// named cases, checks that report file and line and go on, rows of a table
// named in the output, and the closing "N passed, N failed" line.
#pragma once

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace check {

// Test cases put themselves in one list during static initialization, and runAll later calls them
// one after another from main. The check macros do not throw or return: a failed check prints a
// line and raises a counter in the shared state, and the case goes on. That state is reset before
// each case, so it describes only the case now running.
struct Case {
    const char *name;
    std::function<void()> body;
};

inline std::vector<Case> &cases()
{
    // Built on first use, so registrations from static initializers find a live vector whatever
    // order they run in.
    static std::vector<Case> all;
    return all;
}

struct State {
    int failuresInCase = 0;
    // Empty means no row is active, and fail() then leaves the row part out of its line.
    std::string row;
    int skipped = 0;
    bool skipCase = false;
};

inline State &state()
{
    static State s;
    return s;
}

struct Register {
    Register(const char *name, std::function<void()> body) { cases().push_back({name, std::move(body)}); }
};

inline void fail(const char *file, int line, const std::string &what)
{
    ++state().failuresInCase;
    std::printf("    FAIL %s:%d%s%s: %s\n", file, line, state().row.empty() ? "" : " row ", state().row.c_str(),
                what.c_str());
}

// Marks the running case as skipped, with the reason printed.
inline void skip(const std::string &reason)
{
    // Only sets a flag. The case must return by itself, or its remaining checks still run.
    state().skipCase = true;
    std::printf("    skipped: %s\n", reason.c_str());
}

template<typename T>
std::string show(const T &value)
{
    std::ostringstream out;
    // Scoped enums have no stream operator, so one with value 2 prints as "enum 2". Pointers print
    // as addresses, which keeps a character pointer from being read as text.
    if constexpr (std::is_enum_v<T>)
        out << "enum " << static_cast<long long>(value);
    else if constexpr (std::is_pointer_v<T>)
        out << static_cast<const void *>(value);
    else
        out << value;
    return out.str();
}

// Chosen over the template for wide strings, which a narrow stream cannot print. L"h\x00e9" comes
// out as "h?" in quotes.
inline std::string show(const std::wstring &value)
{
    std::string narrow;
    for (const wchar_t c : value)
        narrow.push_back(c < 0x80 ? char(c) : '?');
    return "\"" + narrow + "\"";
}

inline int runAll()
{
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    for (const Case &c : cases()) {
        state() = State{};
        std::printf("  %s\n", c.name);
        // Flushed before the body runs, so a crash still leaves the case's name in the output.
        std::fflush(stdout);
        c.body();
        // Failures are tested first: a case that fails a check and then skips counts as failed.
        if (state().failuresInCase > 0) {
            ++failed;
            std::printf("  FAIL %s\n", c.name);
        } else if (state().skipCase) {
            ++skipped;
        } else {
            ++passed;
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    // Skipped cases do not affect the exit code.
    return failed == 0 ? 0 : 1;
}

// Names the table row that the following checks belong to.
class Row {
public:
    // Needs a named variable, since a temporary would clear the row at once. Rows do not nest: an
    // inner one's destructor leaves the name empty.
    explicit Row(std::string name) { state().row = std::move(name); }
    ~Row() { state().row.clear(); }
};

} // namespace check

// The extra level lets macro arguments expand before they are pasted.
#define CHECK_CONCAT_INNER(a, b) a##b
#define CHECK_CONCAT(a, b) CHECK_CONCAT_INNER(a, b)
// Declares the function, registers its address, then opens the definition that the braces after
// the macro complete.
#define TEST_CASE(name)                                                                                                \
    static void CHECK_CONCAT(test_, name)();                                                                           \
    static const check::Register CHECK_CONCAT(register_, name)(#name, &CHECK_CONCAT(test_, name));                     \
    static void CHECK_CONCAT(test_, name)()

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            check::fail(__FILE__, __LINE__, "CHECK(" #condition ")");                                                  \
    } while (0)

// Each argument is evaluated once, so a call that writes something is not repeated for the
// message. Both types must be printable by show(), even if the check passes.
#define CHECK_EQ(actual, expected)                                                                                     \
    do {                                                                                                               \
        const auto &checkActual = (actual);                                                                            \
        const auto &checkExpected = (expected);                                                                        \
        if (!(checkActual == checkExpected))                                                                           \
            check::fail(__FILE__, __LINE__,                                                                            \
                        std::string(#actual " == " #expected ": got ") + check::show(checkActual) + ", expected "      \
                            + check::show(checkExpected));                                                             \
    } while (0)

#define CHECK_MAIN                                                                                                     \
    int main()                                                                                                         \
    {                                                                                                                  \
        return check::runAll();                                                                                        \
    }
