// SPDX-License-Identifier: MIT
#pragma once

#include "services/host/HostPlatform.h"

#include <optional>

// A Windows-like host for tests: fixed tag and label, one folder for every
// folder query, and a machine identifier the test chooses (none by default).
class StubHostPlatform : public HostPlatform {
public:
    explicit StubHostPlatform(const QString &folder, std::optional<QString> machineId = std::nullopt)
        : m_folder(folder), m_machineId(std::move(machineId))
    {
    }

    QString tag() const override { return QStringLiteral("windows"); }
    QString deviceLabel() const override { return QStringLiteral("Windows"); }
    QString coreLogPath() const override { return m_folder + QStringLiteral("/halvex.log"); }
    QString appSupportDir() const override { return m_folder; }
    QString downloadsDir() const override { return m_folder; }
    QString documentsDir() const override { return m_folder; }

    std::optional<QString> machineId() const override
    {
        ++m_machineIdReads;
        return m_machineId;
    }
    void setMachineId(std::optional<QString> id) { m_machineId = std::move(id); }
    int machineIdReads() const { return m_machineIdReads; }

private:
    QString m_folder;
    std::optional<QString> m_machineId;
    mutable int m_machineIdReads = 0;
};
