#pragma once
// The saved local state of the routine families (tables, first-call switches, search boxes, cached
// levels, the series files that span the date loop). Each family declares its own struct in its own
// folder; State holds one of each, created value-initialised (all zero) at its first use, so a fresh
// State is a fresh run and the blocks need not know the families above them.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velkar {

class SavedState {
public:
    SavedState() = default;
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
    // Destroyed in the reverse order of creation, as members of a struct would be.
    ~SavedState() {
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it)
            it->reset();
    }

    template <class T> const T& get() const { return const_cast<SavedState*>(this)->get<T>(); }
    template <class T> T& get() {
        const std::size_t id = family_id<T>();
        if (id >= index_.size())
            index_.resize(id + 1, nullptr);
        if (index_[id] == nullptr) {
            auto* made = new T{};
            slots_.emplace_back(made, [](void* p) { delete static_cast<T*>(p); });
            index_[id] = made;
        }
        return *static_cast<T*>(index_[id]);
    }

private:
    static std::size_t next_id() {
        static std::atomic<std::size_t> n{0};
        return n.fetch_add(1);
    }
    // A number per family type, the same for every State of the program.
    template <class T> static std::size_t family_id() {
        static const std::size_t id = next_id();
        return id;
    }
    using Slot = std::unique_ptr<void, void (*)(void*)>;
    std::vector<Slot> slots_;  // in the order of creation
    std::vector<void*> index_; // by family number
};

} // namespace velkar
