#include "common/ObjectPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace scr {
namespace {

// Objects are made only when none is free, and every lease gives its object back,
// also from other threads.
TEST(ObjectPool, LendsFreeObjectsBeforeMakingNewOnes) {
  int made = 0;
  ObjectPool<int> pool([&] { return new int(++made); });
  {
    const auto first = pool.Take();
    const auto second = pool.Take();
    EXPECT_EQ(*first.get() + *second.get(), 3);
  }
  EXPECT_EQ(pool.FreeCount(), 2u);
  for (int i = 0; i < 3; ++i) {
    std::thread([&] { EXPECT_NE(pool.Take().get(), nullptr); }).join();
  }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(pool.FreeCount(), 2u);

  ObjectPool<int> failing([] { return static_cast<int*>(nullptr); });
  EXPECT_THROW(failing.Take(), std::bad_alloc);
  EXPECT_EQ(failing.FreeCount(), 0u);
}

}  // namespace
}  // namespace scr
