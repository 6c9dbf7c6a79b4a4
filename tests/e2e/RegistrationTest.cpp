// Registration of the program at kamailio: a wrong password is refused and the status text says why;
// the corrected profile registers.
#include "E2eTest.h"

namespace e2etest {
namespace {

class E2eRegistration : public E2eTest {};

TEST_F(E2eRegistration, WrongPasswordIsRefusedWithItsReasonAndTheCorrectedProfileRegisters) {
    alice = std::make_unique<TCallwright>(AliceFolder(), AliceProfile("wrong"), AliceSettings());
    alice->Start();
    ASSERT_TRUE(WaitAliceRefused()) << alice->Log();
    ASSERT_NO_FATAL_FAILURE(ExpectStatus(
        [](const std::string& status) { return status.find("not registered <401") != std::string::npos; },
        "the refusal with its reason"));
    EXPECT_FALSE(Reachable("alice"));

    // The program reads the profile when it opens the device: the corrected file counts from the next start.
    alice->Stop();
    alice->WriteProfile(AliceProfile());
    alice->Start();
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));
    ExpectRegisteredStatus();
}

} // namespace
} // namespace e2etest
