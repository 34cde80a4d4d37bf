// The non-owning shared pointer: it points at the object and leaves it alone when the last copy goes.

#include <gtest/gtest.h>

#include <memory>

#include "base/util/NonOwning.hpp"

namespace Lumiqhost::Utils {
namespace {

struct Counted {
    int* destroyed;
    ~Counted() { ++*destroyed; }
};

TEST(NonOwningTest, LastCopyGoneLeavesTheObjectAlive) {
    int destroyed = 0;
    {
        Counted object{&destroyed};
        std::shared_ptr<const Counted> first = NonOwning(static_cast<const Counted*>(&object));
        std::shared_ptr<const Counted> second = first;
        EXPECT_EQ(second.get(), &object);
        first.reset();
        second.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace Lumiqhost::Utils
