// SPDX-License-Identifier: MIT
#pragma once

#include <QCoro/QCoroTask>

// Lets a started task run on by itself (QCoro tasks start at once and go on
// when their handle is dropped); the holder checks its own lifetime after
// each await.
template<typename T>
void startDetached(QCoro::Task<T> &&task)
{
    [[maybe_unused]] QCoro::Task<T> dropped = std::move(task);
}
