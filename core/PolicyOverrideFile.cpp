// SPDX-License-Identifier: MIT
#include "PolicyOverrideFile.h"

#include "JsonValue.h"
#include "UserFolders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PolicyOverrideFile {

namespace {

constexpr std::int64_t kFormatVersion = 1;
// Shared by serialised() and load(); with a different name, load() would report existing files as
// having no such object.
constexpr const char *kOverridesKey = "category_overrides";
// Far above any real file: a larger one is not ours to read.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

std::string systemError()
{
    return std::strerror(errno);
}

// Builds an object with the version first and the overrides second, one boolean member per
// category code. No overrides give an empty inner object, which load() reads back as no overrides.
std::string serialised(const Overrides &overrides)
{
    JsonValue categories(JsonValue::Object{});
    for (const auto &[code, enabled] : overrides)
        categories.insert(code, enabled);
    JsonValue document(JsonValue::Object{});
    document.insert("version", kFormatVersion);
    document.insert(kOverridesKey, std::move(categories));
    return document.dump() + "\n";
}

// Writes a private file: it says what the user routes where.
std::string writeWhole(const std::filesystem::path &path, const std::string &text)
{
#ifdef _WIN32
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    // The C runtime sets errno for a stream that could not open or write.
    return file ? std::string() : "cannot write " + path.string() + ": " + systemError();
#else
    // The mode applies only when open creates the file. A leftover partial file keeps its old
    // mode, which is why fchmod sets it again before any text is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot create " + path.string() + ": " + systemError();
    ::fchmod(fd, 0600);
    const char *data = text.data();
    std::size_t left = text.size();
    // write may take only part of the data: if 60 of 100 bytes go out, the next round starts at
    // byte 60 with 40 left. A signal that interrupts it before any byte is written just causes a
    // retry.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Composed before close, which could replace errno.
            std::string error = "cannot write " + path.string() + ": " + systemError();
            ::close(fd);
            return error;
        }
        data += written;
        left -= std::size_t(written);
    }
    // The rename below must not publish a file whose bytes are still only
    // in the page cache when the machine goes down.
    const bool synced = ::fsync(fd) == 0;
    // Saved now because the close below may overwrite errno.
    const std::string syncError = synced ? std::string() : systemError();
    // close stands first in the condition so the descriptor is released even when the sync failed.
    // The sync error is then the one reported.
    if (::close(fd) != 0 || !synced)
        return "cannot write " + path.string() + ": " + (synced ? systemError() : syncError);
    return {};
#endif
}

// Sets *error only on failure and leaves it alone on success, so the caller must pass an empty
// string. An empty file is no error here and yields empty text for the parser to judge.
std::string readSmallFile(const std::filesystem::path &path, std::string *error)
{
    std::error_code code;
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        *error = code.message();
        return {};
    }
    // Checked before reading, so an oversized file is never loaded into memory; 65536 bytes still
    // pass, 65537 do not.
    if (size > kMaxFileBytes) {
        *error = "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        *error = "cannot read it";
        return {};
    }
    return text.str();
}

} // namespace

std::string filePath()
{
    return (std::filesystem::path(UserFolders::coreDataFolder()) / "policy-overrides.json").string();
}

// A missing file is the normal state before the first save and gives no overrides and no problem.
// When a file is there but unusable, the overrides stay empty and the problem says why.
Loaded load()
{
    const std::filesystem::path path = filePath();
    std::error_code code;
    if (!std::filesystem::exists(path, code))
        return {};

    Loaded loaded;
    std::string error;
    const std::string text = readSmallFile(path, &error);
    if (!error.empty()) {
        loaded.problem = "policy overrides not restored from " + path.string() + ": " + error;
        return loaded;
    }
    const auto document = JsonValue::parse(text, &error);
    // Stays null for a failed parse, a top level that is not an object, or a missing key, so one
    // check below covers them all.
    const JsonValue *categories = document && document->isObject() ? document->find(kOverridesKey) : nullptr;
    if (!categories || !categories->isObject()) {
        loaded.problem = "policy overrides not restored from " + path.string() + ": "
                         + (document ? std::string("no object \"") + kOverridesKey + "\"" : "not JSON: " + error);
        return loaded;
    }
    // A member that is not a switch is skipped, not the whole file.
    for (const auto &[categoryCode, enabled] : categories->asObject()) {
        // Equal codes are all visited in file order and the last one wins, as in
        // JsonValue::find(): true followed by false gives false.
        if (enabled.isBool() && !categoryCode.empty())
            loaded.overrides.insert_or_assign(categoryCode, enabled.asBool());
    }
    return loaded;
}

// Returns an empty string on success, otherwise the error text. The new text goes to a second file
// that replaces the real one only when complete, so a failed write leaves the previous overrides
// in place.
std::string save(const Overrides &overrides)
{
    namespace fs = std::filesystem;
    const fs::path path = filePath();
    std::error_code code;
    // True only when a folder was actually created, so the permissions of an existing folder are
    // not touched.
    if (fs::create_directories(path.parent_path(), code)) {
#ifndef _WIN32
        ::chmod(path.parent_path().c_str(), 0700);
#endif
    }
    if (code)
        return "cannot create " + path.parent_path().string() + ": " + code.message();

    // Kept in the same folder so that the rename stays within one file system, where POSIX
    // replaces the target in a single step.
    fs::path partial = path;
    partial += ".new";
    if (std::string error = writeWhole(partial, serialised(overrides)); !error.empty()) {
        fs::remove(partial, code);
        return error;
    }
    fs::rename(partial, path, code);
    if (code) {
        // The message is built before the clean-up, because remove overwrites code.
        std::string error = "cannot replace " + path.string() + ": " + code.message();
        fs::remove(partial, code);
        return error;
    }
    return {};
}

} // namespace PolicyOverrideFile
