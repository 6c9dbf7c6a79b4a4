// A test suite whose process needs the test module in libcapi20's folder: mounted once per process
// before the suite's tests (which need root for it), on top of the suite's own fixture.
#pragma once

#include "IsdnTestController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace isdntest {

template <typename Fixture> class TWithIsdnTestModule : public Fixture {
protected:
    static void SetUpTestSuite() { mountError = MountTestModule(); }
    void SetUp() override {
        if (getuid() != 0)
            GTEST_SKIP() << "the test module goes into libcapi20's folder in a mount namespace: root only";
        ASSERT_EQ(mountError, "");
        Fixture::SetUp();
    }

private:
    static inline std::string mountError;
};

} // namespace isdntest
