// SPDX-License-Identifier: MIT
#pragma once

// What became of a fetch made for the signed-in session, for the holder to
// decide whether the session ends.
enum class AccountAnswer {
    // Not made (no service or no session), or its answer came for a
    // session that has since been replaced or ended.
    Dropped,
    // Taken: the part holds the new state.
    Applied,
    // Network, server or body trouble: what the part held stays.
    Kept,
    // An auth rejection while the same session is still current.
    Rejected,
};
