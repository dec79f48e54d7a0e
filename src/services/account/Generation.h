// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

// Stands for one instance of something that gets replaced: a session, a
// location catalogue, a running renewal. Work that outlives a suspension
// takes a Stamp before it and applies its answer only while the stamp is
// still current, so an answer meant for something already replaced is
// dropped. Only the owner moves it on, so no second counter elsewhere has
// to be kept in step with it; a stamp also stops being current when its
// owner is destroyed.
class Generation {
    struct Mark { };

public:
    class Stamp {
    public:
        // A stamp of no generation: never current.
        Stamp() = default;
        bool current() const { return !m_mark.expired(); }

    private:
        friend class Generation;
        explicit Stamp(std::weak_ptr<const Mark> mark) : m_mark(std::move(mark)) { }
        std::weak_ptr<const Mark> m_mark;
    };

    Stamp stamp() const { return Stamp(m_mark); }
    // Every stamp taken so far stops being current.
    void advance() { m_mark = std::make_shared<const Mark>(); }

private:
    std::shared_ptr<const Mark> m_mark = std::make_shared<const Mark>();
};
