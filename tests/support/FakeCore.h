// SPDX-License-Identifier: MIT
#pragma once

#include <QFileInfo>
#include <QLibrary>
#include <QString>

// Test-side handle on the scriptable fake core: the same shared object the
// HalvexFFI under test opens, reached through its FakeCore_* exports.
class FakeCore {
public:
    explicit FakeCore(const QString &path = QStringLiteral(HALVEX_FAKE_CORE_PATH)) : m_lib(path)
    {
        m_lib.load();
        reset();
    }

    static QString folder() { return QFileInfo(QStringLiteral(HALVEX_FAKE_CORE_PATH)).absolutePath(); }
    bool loaded() const { return m_lib.isLoaded(); }

    void reset() { call<void (*)()>("FakeCore_Reset")(); }
    void setResult(const char *fn, const char *text)
    {
        call<void (*)(const char *, const char *)>("FakeCore_SetResult")(fn, text);
    }
    void setDelayMs(const char *fn, int ms) { call<void (*)(const char *, int)>("FakeCore_SetDelayMs")(fn, ms); }
    // Held calls wait inside the core until released: a state that lasts
    // exactly as long as the test needs it.
    void hold(const char *fn) { call<void (*)(const char *, int)>("FakeCore_SetHeld")(fn, 1); }
    void release(const char *fn) { call<void (*)(const char *, int)>("FakeCore_SetHeld")(fn, 0); }
    int callCount(const char *fn) { return call<int (*)(const char *)>("FakeCore_CallCount")(fn); }
    QStringList lastArgs(const char *fn)
    {
        return QString::fromUtf8(call<const char *(*)(const char *)>("FakeCore_LastArgs")(fn)).split(QChar(0x1f));
    }
    int liveStrings() { return call<int (*)()>("FakeCore_LiveStrings")(); }

private:
    template<typename Fn>
    Fn call(const char *name)
    {
        auto fn = reinterpret_cast<Fn>(m_lib.resolve(name));
        Q_ASSERT_X(fn, name, "fake core export missing");
        return fn;
    }

    QLibrary m_lib;
};
