#pragma once
// An ordered list that owns its objects. Objects keep their address while they are
// in the list, so forms and handlers may hold on to them; copying the list copies
// every object.
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace scr {

template <class T>
class OwnedList {
  using Items = std::vector<std::unique_ptr<T>>;

 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(typename Items::const_iterator it) : it_(it) {}
    T& operator*() const { return **it_; }
    T* operator->() const { return it_->get(); }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(it_++); }
    bool operator==(const Iterator& other) const { return it_ == other.it_; }

   private:
    typename Items::const_iterator it_;
  };

  OwnedList() = default;
  OwnedList(const OwnedList& other) { *this = other; }
  OwnedList& operator=(const OwnedList& other) {
    if (this == &other) return *this;
    Items copy;
    copy.reserve(other.items_.size());
    for (const auto& item : other.items_) copy.push_back(std::make_unique<T>(*item));
    items_ = std::move(copy);
    return *this;
  }
  OwnedList(OwnedList&&) noexcept = default;
  OwnedList& operator=(OwnedList&&) noexcept = default;

  // Appends a new object (a copy of `value`) and returns it.
  T& Add(T value = T()) { return *items_.emplace_back(std::make_unique<T>(std::move(value))); }
  // Takes the object out of the list and hands it back; nothing when it is not in it.
  std::unique_ptr<T> Remove(const T* item) {
    const auto it = Find(item);
    if (it == items_.end()) return nullptr;
    std::unique_ptr<T> taken = std::move(*it);
    items_.erase(it);
    return taken;
  }
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // The object at index, nullptr when the index is out of range.
  T* At(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  // Index of the object, -1 when it is not in the list.
  int IndexOf(const T* item) const {
    const auto it = Find(item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  // Exchanges the places of two objects when both are in the list.
  bool Swap(const T* a, const T* b) {
    const int i = IndexOf(a), j = IndexOf(b);
    if (i < 0 || j < 0) return false;
    std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
    return true;
  }
  // The first object for which pred holds, nullptr when none does.
  template <class Pred>
  T* FindIf(Pred pred) const {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const std::unique_ptr<T>& item) { return pred(*item); });
    return it == items_.end() ? nullptr : it->get();
  }

  Iterator begin() const { return Iterator(items_.begin()); }
  Iterator end() const { return Iterator(items_.end()); }

 private:
  typename Items::const_iterator Find(const T* item) const {
    return std::find_if(items_.begin(), items_.end(),
                        [item](const std::unique_ptr<T>& own) { return own.get() == item; });
  }
  typename Items::iterator Find(const T* item) {
    return std::find_if(items_.begin(), items_.end(),
                        [item](const std::unique_ptr<T>& own) { return own.get() == item; });
  }

  Items items_;
};

}  // namespace scr
