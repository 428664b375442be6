#include "vmr/base/poisonable_shared_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vmr {
namespace {

// Only a writer that leaves by an exception poisons the lock, which is then
// taken for reading and writing all the same.
TEST(PoisonableSharedMutex, AWriterLeftByAnExceptionPoisonsAndTheLockStillWorks) {
  PoisonableSharedMutex lock;
  { const PoisonableSharedMutex::WriteGuard write(lock); }
  EXPECT_THROW(
      {
        const PoisonableSharedMutex::ReadGuard read(lock);
        throw std::runtime_error("reader failed");
      },
      std::runtime_error);
  EXPECT_FALSE(lock.poisoned());
  EXPECT_THROW(
      {
        const PoisonableSharedMutex::WriteGuard write(lock);
        throw std::runtime_error("writer failed");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.poisoned());
  {
    const PoisonableSharedMutex::ReadGuard first(lock);
    const PoisonableSharedMutex::ReadGuard second(lock);  // readers share it
  }
  { const PoisonableSharedMutex::WriteGuard write(lock); }
  EXPECT_TRUE(lock.poisoned());
}

}  // namespace
}  // namespace vmr
