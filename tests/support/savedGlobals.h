// Puts globals back as a test found them: each value (a whole array for an array) is copied
// when it is added and written back, last added first, by Restore or when the object goes.
// A fixture holds one for the globals its tests change, so that the tests after it in the
// same process start from the same state as when they run alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class SavedGlobals {
public:
    SavedGlobals() = default;
    template <typename... T> explicit SavedGlobals(T&... globals) { (Add(globals), ...); }
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    ~SavedGlobals() { Restore(); }

    template <typename T> void Add(T& global) {
        restores_.push_back([&global, value = global]() { global = value; });
    }
    template <typename T, std::size_t N> void Add(T (&global)[N]) {
        std::vector<T> value(global, global + N);
        restores_.push_back([&global, value = std::move(value)]() {
            std::copy(value.begin(), value.end(), global);
        });
    }

    // Writes every saved value back and forgets them.
    void Restore() {
        for (auto it = restores_.rbegin(); it != restores_.rend(); ++it) (*it)();
        restores_.clear();
    }

private:
    std::vector<std::function<void()>> restores_;
};

} // namespace testsupport
