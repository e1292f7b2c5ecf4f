#pragma once
// A pool of objects that are costly to make and used by one thread at a time
// (compressors of a few hundred KiB, say). Take lends one, made when none is free,
// and the lease gives it back when it ends, so a process keeps as many as it uses
// at once rather than one per thread that ever used one.
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace scr {

template <class T, class Deleter = std::default_delete<T>>
class ObjectPool {
 public:
  using Ptr = std::unique_ptr<T, Deleter>;

  class Lease {
   public:
    Lease(ObjectPool& pool, Ptr object) : pool_(pool), object_(std::move(object)) {}
    ~Lease() { pool_.Give(std::move(object_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }

   private:
    ObjectPool& pool_;
    Ptr object_;
  };

  // make returns a new object, or null when it cannot (then Take throws bad_alloc).
  explicit ObjectPool(std::function<T*()> make) : make_(std::move(make)) {}

  Lease Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        Ptr object = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(object));
      }
    }
    Ptr object(make_());
    if (!object) throw std::bad_alloc();
    return Lease(*this, std::move(object));
  }

  size_t FreeCount() {
    std::lock_guard lock(mutex_);
    return free_.size();
  }

 private:
  void Give(Ptr object) {
    if (!object) return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(object));
  }

  std::function<T*()> make_;
  std::mutex mutex_;
  std::vector<Ptr> free_;
};

}  // namespace scr
