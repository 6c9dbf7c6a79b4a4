// TCapi20 binding and registration against the scripted driver: loading, missing exports, register
// and release results, driver identity, profile, message numbers, block size and put results.
#include "CapiFixture.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using scripted::Call;

class Binding : public CapiFixture {};

// Whether a thread of this process carries the name, waiting a little for it to start.
bool threadNamed(const std::string& name) {
    // Polls up to 500 times with 10 ms pauses, about five seconds in all, because the named thread
    // may still be starting when the call under test returns; each task directory's comm file
    // holds the Linux name of one thread of this process.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // A thread may end while the list is read: no exceptions, a vanished entry reads empty.
        std::error_code error;
        // The error_code overloads keep the scan from throwing when a thread ends and its
        // directory vanishes; any error ends this pass, and the outer loop sleeps and scans again.
        for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
             task.increment(error)) {
            std::string comm;
            // Reading from a file that has already gone leaves comm empty, and an empty string
            // never equals the names searched for here.
            std::getline(std::ifstream(task->path() / "comm"), comm);
            if (comm == name)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Open() is the fixture's way to load the scripted driver and register with it; this test then
// checks every effect of that open, and of the close that follows.
TEST_F(Binding, OpenRegistersAndCloseReleases) {
    ASSERT_TRUE(Open());
    EXPECT_TRUE(capi.DeviceOpened());
    // The scripted driver gives the first registration application id 1.
    EXPECT_EQ(capi.ApplID(), 1u);
    EXPECT_FALSE(capi.IsIsdnCapi());
    EXPECT_EQ(capi.LibraryPath(), scripted::DriverPath());
    const auto args = driver->LastRegister();
    // These are the register arguments the component sends: a 3072-byte message buffer, 2 logical
    // connections and 7 data blocks; 240 is the default block length, as the block size test also
    // shows.
    EXPECT_EQ(args.MessageBufferSize, 3072u);
    EXPECT_EQ(args.MaxLogicalConnections, 2u);
    EXPECT_EQ(args.MaxBDataBlocks, 7u);
    EXPECT_EQ(args.MaxBDataLength, 240u);
    EXPECT_TRUE(Logged("OpenDevice (" + scripted::DriverPath() + ")"));
    EXPECT_TRUE(Logged("Installed"));
    EXPECT_TRUE(Logged("Scripted CAPI: 2.0 (1.0)"));
    EXPECT_TRUE(Logged("Register: 240 bytes blocksize"));
    EXPECT_TRUE(Dumped("Register"));
    EXPECT_TRUE(capi.Profile().DTMF);
    // The receive thread carries the name "CAPI", so it only shows up in /proc while the device is
    // open.
    EXPECT_TRUE(threadNamed("CAPI"));

    // A second open while open loads nothing.
    ClearLines();
    // A second Open on an open device returns true but logs nothing at all, so it neither loads
    // the library again nor registers a second time.
    EXPECT_TRUE(Open());
    EXPECT_TRUE(AppLines().empty());

    // Closing undoes every step of the open: one release, the unload, and a cleared application id
    // and library path.
    capi.CloseDevice();
    EXPECT_FALSE(capi.DeviceOpened());
    EXPECT_EQ(capi.ApplID(), 0u);
    EXPECT_TRUE(capi.LibraryPath().empty());
    EXPECT_EQ(driver->Calls(Call::Release), 1);
    EXPECT_TRUE(Logged("Release"));
    EXPECT_TRUE(Logged("UnloadCAPI"));
}

// A blank name, or one made only of spaces, falls back to libcapi2032.so from the resources folder
// and switches on the ISDN mode; the open must fail here because no ISDN line is present.
TEST_F(Binding, BlankNameLoadsTheIsdnAdapterFromTheResourcesFolder) {
    // Whether the adapter is built or finds a controller here, a test machine has no ISDN line.
    for (const char* name : {"", "   "}) {
        ClearLines();
        EXPECT_FALSE(capi.OpenDevice(name));
        EXPECT_TRUE(capi.IsIsdnCapi());
        EXPECT_TRUE(Logged("OpenDevice (libcapi2032.so)"));
        EXPECT_TRUE(Logged("LoadCAPI(libcapi2032.so)"));
        EXPECT_TRUE(Logged("OpenDevice failed"));
    }
}

// The ISDN mode is chosen by the file name alone and ignores case, so "LibCapi2032.SO" counts but
// "libcapi2032.so.1" does not; the paths do not exist, so the open result is ignored and only the
// mode that was set before loading failed is checked.
TEST_F(Binding, TheModeFollowsTheLibrarysFileName) {
    for (const auto& [path, isdn] :
         {std::pair{"/x/LibCapi2032.SO", true}, {"/x/libcapi2032.so.1", false}, {"/x/libkorvex.so", false}}) {
        capi.OpenDevice(path);
        EXPECT_EQ(capi.IsIsdnCapi(), isdn) << path;
    }
}

TEST_F(Binding, AMissingLibraryIsReportedWithTheSystemsReason) {
    EXPECT_FALSE(capi.OpenDevice("/nonexistent/libcapi2032.so"));
    EXPECT_TRUE(Logged("Loading CAPI failed"));
    EXPECT_TRUE(Logged("OpenDevice failed"));
    const auto lines = AppLines();
    // rfind with position 0 tests for a prefix; the hex code that follows "0x" is the system's
    // reason for the failure, so the test does not check its value.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("T: LoadCAPI: loadLibrary failed: 0x", 0) == 0;
    }));
}

// Parameterised over the name of one export that the built test driver lacks.
class MissingExport : public CapiFixture, public testing::WithParamInterface<const char*> {};

TEST_P(MissingExport, LibraryIsUnloadedAgain) {
    // IncompleteDriverPath supplies a driver library without the export named by the parameter, so
    // loading resolves every entry point but that one.
    const std::string path = scripted::IncompleteDriverPath(GetParam());
    EXPECT_FALSE(capi.OpenDevice(path));
    EXPECT_FALSE(capi.DeviceOpened());
    EXPECT_TRUE(capi.LibraryPath().empty());
    EXPECT_TRUE(Logged("LoadCAPI: not all function imported"));
    EXPECT_TRUE(Logged("UnloadCAPI"));
    EXPECT_TRUE(Logged("Loading CAPI failed"));
    EXPECT_TRUE(Logged("OpenDevice failed"));
}

// Ten exports in all: if any single one is missing, the library is unloaded again and the open
// fails.
INSTANTIATE_TEST_SUITE_P(Exports, MissingExport,
                         testing::Values("CAPI_REGISTER", "CAPI_RELEASE", "CAPI_PUT_MESSAGE",
                                         "CAPI_GET_MESSAGE", "CAPI_WAIT_FOR_SIGNAL", "CAPI_GET_MANUFACTURER",
                                         "CAPI_GET_VERSION", "CAPI_GET_SERIAL_NUMBER", "CAPI_GET_PROFILE",
                                         "CAPI_INSTALLED"));

TEST_F(Binding, RegisterFailuresLeaveTheDeviceClosedAndUnloaded) {
    // Each case names itself for failure output, scripts one fault into the driver, and lists the
    // log lines that this fault must leave.
    struct Case {
        const char* what;
        void (*script)(scripted::IScriptedCapi&);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"register result",
         [](scripted::IScriptedCapi& d) { d.SetRegisterResult(0x1009, 0); },
         {"Register failed: 0x00001009", "CapiInitialize failed"}},
        {"register exception",
         [](scripted::IScriptedCapi& d) { d.ThrowInCall(Call::Register); },
         {"Exception while calling CapiRegister!", "Register failed: 0x0000FFFF"}},
        {"not installed",
         [](scripted::IScriptedCapi& d) { d.SetInstalledResult(0x1009); },
         {"No valid CAPI installed", "CapiInitialize failed"}},
    };
    for (const Case& c : cases) {
        // Resetting before each case keeps a fault scripted for one case from leaking into the
        // next.
        driver->Reset();
        ClearLines();
        // driver is a pointer-like holder; operator-> yields the raw interface that the script
        // function takes by reference.
        c.script(*driver.operator->());
        EXPECT_FALSE(Open()) << c.what;
        EXPECT_FALSE(capi.DeviceOpened()) << c.what;
        EXPECT_EQ(capi.ApplID(), 0u) << c.what;
        EXPECT_TRUE(capi.LibraryPath().empty()) << c.what;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Logged(line)) << c.what << ": " << line;
        EXPECT_TRUE(Logged("OpenDevice failed")) << c.what;
        // Release is never called, because registration never succeeded in any of these cases.
        EXPECT_EQ(driver->Calls(Call::Release), 0) << c.what;
    }
}

TEST_F(Binding, SecondRegisterKeepsTheApplication) {
    ASSERT_TRUE(Open());
    ClearLines();
    // A second Register on a registered application returns 0 and only logs, so the driver still
    // counts a single register and the id stays 1.
    EXPECT_EQ(capi.Register(), 0);
    EXPECT_TRUE(Logged("Application is registered"));
    EXPECT_EQ(driver->Calls(Call::Register), 1);
    EXPECT_EQ(capi.ApplID(), 1u);
}

// With no library loaded, the requests that return a code report 1, and the text queries give
// fixed empty answers instead of calling a driver.
TEST_F(Binding, RequestsWithoutLibraryFailWithOne) {
    EXPECT_EQ(capi.Register(), 1);
    EXPECT_TRUE(Logged("No CAPI loaded: Initialize failed"));
    EXPECT_EQ(capi.Release(), 1);
    EXPECT_EQ(capi.ListenOff(), 1);
    EXPECT_EQ(capi.GetManufacturer(), "no CAPI available");
    EXPECT_EQ(capi.GetVersion(), "");
    EXPECT_EQ(capi.GetNumberOfControllers(), 0);
    TCapiProfile profile;
    profile.BChannels = 9;
    // GetProfile resets the caller's profile to its default: the 9 placed in BChannels beforehand
    // must be gone afterwards.
    capi.GetProfile(1, profile);
    EXPECT_EQ(profile, TCapiProfile{});
    TCapiMessage m;
    m.StartMessage(1, CapiCmd::Listen, CapiSub::Req, 1);
    EXPECT_EQ(capi.PutCapiMessage(1, m), 0); // no receive thread: nothing sent
}

TEST_F(Binding, GetAndWaitNeedAnApplication) {
    ASSERT_TRUE(capi.LoadCAPI(scripted::DriverPath()));
    // message starts out pointing at itself, a non-null value, so the check that follows proves
    // GetCapiMessage wrote nullptr.
    void* message = &message;
    // Application 0 is answered locally with an empty queue; the driver's GetMessage and
    // WaitForSignal counts stay at zero.
    EXPECT_EQ(capi.GetCapiMessage(0, message), CAPI_RECEIVEQUEUEEMPTY);
    EXPECT_EQ(message, nullptr);
    EXPECT_FALSE(capi.WaitForSignal());
    EXPECT_EQ(driver->Calls(Call::GetMessage), 0);
    EXPECT_EQ(driver->Calls(Call::WaitForSignal), 0);
    // Any nonzero application is passed on to the driver, which only loaded the library and so
    // reports an illegal application number.
    EXPECT_EQ(capi.GetCapiMessage(1, message), CAPI_ILLAPPNR); // the driver knows no such application
    capi.UnloadCAPI();
}

TEST_F(Binding, VersionTexts) {
    struct Case {
        std::string manufacturer;
        std::array<uint32_t, 4> version;
        std::string text;
    };
    // For manufacturers that start with "AVM" in capitals, the last two version words are shown
    // nibble by nibble: 0x31 and 0x17 give "3.1", then "1", then "-7", which is "3.11-7". Other
    // names get plain decimals, "49.23", and an empty name is shown as "no CAPI available".
    const Case cases[] = {
        {"AVM Berlin", {2, 0, 0x31, 0x17}, "2.0 (3.11-7)"},
        {"AVM", {2, 0, 0x04, 0x05}, "2.0 (0.40-5)"},
        {"KORVEX SIP", {2, 0, 0x31, 0x17}, "2.0 (49.23)"},
        {"avm lower case", {2, 0, 0x31, 0x17}, "2.0 (49.23)"},
        {"", {3, 1, 7, 0}, "3.1 (7.0)"},
    };
    for (const Case& c : cases) {
        driver->SetManufacturer(c.manufacturer);
        driver->SetVersion(c.version[0], c.version[1], c.version[2], c.version[3]);
        ClearLines();
        ASSERT_TRUE(Open());
        const std::string shown = c.manufacturer.empty() ? "no CAPI available" : c.manufacturer;
        EXPECT_EQ(capi.GetManufacturer(), shown);
        EXPECT_EQ(capi.GetVersion(), c.text) << c.manufacturer;
        EXPECT_TRUE(Logged(shown + ": " + c.text)) << c.manufacturer;
        capi.CloseDevice();
    }
}

TEST_F(Binding, ManufacturerIsReadOncePerRegistrationAndCutAt64) {
    // A 70-character manufacturer string is cut to its first 64 characters.
    driver->SetManufacturer(std::string(70, 'M'));
    ASSERT_TRUE(Open());
    EXPECT_EQ(capi.GetManufacturer(), std::string(64, 'M'));
    capi.GetManufacturer();
    // The second GetManufacturer call is answered from the cache, so the driver is asked only once
    // while the application is registered.
    EXPECT_EQ(driver->Calls(Call::GetManufacturer), 1);
}

TEST_F(Binding, ProfileIsDecodedAndCachedPerController) {
    // Profile bytes are read little-endian: byte 2 holds the B channel count, bytes 4 and 5 make
    // GlobalOptions 0x02BF, and bytes 8, 12 and 16 to 19 hold the B1, B2 and B3 protocol masks (B3
    // becomes 0x80000033).
    std::array<uint8_t, 64> p{};
    p[2] = 30;
    p[4] = 0xBF; // every capability bit but bit 6
    p[5] = 0x02;
    p[8] = 0x11;
    p[12] = 0x22;
    p[16] = 0x33;
    p[19] = 0x80;
    driver->SetProfile(1, p);
    // Controller 0's profile carries the number of controllers in its first byte, here 2.
    std::array<uint8_t, 64> count{};
    count[0] = 2;
    driver->SetProfile(0, count);
    ASSERT_TRUE(Open());
    const TCapiProfile& profile = capi.Profile();
    EXPECT_EQ(profile.BChannels, 30);
    EXPECT_TRUE(profile.InternalController && profile.ExternalEquipment && profile.Handset && profile.DTMF &&
                profile.SupplementaryServices && profile.ChannelAllocation && profile.LineInterconnect &&
                profile.Option9);
    EXPECT_EQ(profile.GlobalOptions, 0x02BFu);
    EXPECT_EQ(profile.B1Protocols, 0x11u);
    EXPECT_EQ(profile.B2Protocols, 0x22u);
    EXPECT_EQ(profile.B3Protocols, 0x80000033u);
    EXPECT_TRUE(Dumped("Get Profile"));

    // Controller 1's profile was fetched during the open; asking for it again must give an equal
    // profile without another driver call.
    const int calls = driver->Calls(Call::GetProfile);
    TCapiProfile again;
    capi.GetProfile(1, again);
    EXPECT_EQ(again, profile);
    EXPECT_EQ(driver->Calls(Call::GetProfile), calls);
    // Asking for controller 0 gives the caller a default profile, yet the count read from it is 2;
    // only one more driver call happens in total, so the count is cached as well.
    capi.GetProfile(0, again);
    EXPECT_EQ(again, TCapiProfile{});
    EXPECT_EQ(capi.GetNumberOfControllers(), 2);
    capi.GetNumberOfControllers();
    EXPECT_EQ(driver->Calls(Call::GetProfile), calls + 1);
}

TEST_F(Binding, MessageNumbersSkip129And130AndWrapAfter32767) {
    // The sequence runs 1 to 128, then 131 onward, skipping 129 and 130; after 32767 comes 0, then
    // 1. The 32768 draws hold 32765 values before the wrap, so the two entries after 32767 exist.
    std::vector<uint16_t> numbers;
    for (int i = 0; i < 32768; ++i)
        numbers.push_back(capi.NextMessageNumber());
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(numbers[127], 128);
    EXPECT_EQ(numbers[128], 131);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 129), 0);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 130), 0);
    const auto last = std::find(numbers.begin(), numbers.end(), 32767);
    ASSERT_NE(last, numbers.end());
    ASSERT_LT(last + 2, numbers.end());
    EXPECT_EQ(*(last + 1), 0);
    EXPECT_EQ(*(last + 2), 1);
}

TEST_F(Binding, BlockSizeOutsideTheRangeIsIgnored) {
    struct Case {
        uint32_t size;
        uint32_t expected;
    };
    // Only sizes from 128 to 2048 inclusive are taken; 127, 2049 and anything further out leave
    // the default of 240 both as block size and as current block length.
    const Case cases[] = {{100, 240}, {4096, 240},  {127, 240}, {2049, 240},
                          {128, 128}, {2048, 2048}, {160, 160}};
    for (const Case& c : cases) {
        TCapi20 fresh;
        fresh.SetBlockSize(c.size);
        EXPECT_EQ(fresh.BlockSize(), c.expected) << c.size;
        EXPECT_EQ(fresh.CurrentBlockLength(), c.expected) << c.size;
    }
    // A block size set before the open goes to the driver as MaxBDataLength in the register call.
    capi.SetBlockSize(160);
    ASSERT_TRUE(Open());
    EXPECT_EQ(driver->LastRegister().MaxBDataLength, 160u);
}

TEST_F(Binding, PutResults) {
    struct Case {
        const char* what;
        uint32_t result;
        bool throws;
        bool withOnError;
        uint16_t returned;
        bool stillOpen;
        bool errorRaised;
    };
    // Each row gives the driver's put result (or an exception), whether an OnError handler is set,
    // the code that must come back, whether the device must still be open, and whether the handler
    // must be called.
    const Case cases[] = {
        {"queue full", 0x1103, false, false, 0x1103, true, false},
        {"queue empty", 0x1104, false, false, 0x1104, true, false},
        {"resources, no handler", 0x1108, false, false, 0x1108, false, false},
        {"resources, handler", 0x1108, false, true, 0x1108, true, true},
        {"illegal command", 0x1101, false, false, 0x1101, true, false},
        {"exception, handler", 0, true, true, 0x1105, true, true},
        {"other class", 0x2001, false, false, 0x2001, true, false},
    };
    for (const Case& c : cases) {
        driver->Reset();
        // The fatal text is what FatalMessage must report after the error handler has run.
        driver->SetFatalText("driver gave up");
        std::vector<uint16_t> errors;
        capi.OnError = nullptr;
        if (c.withOnError)
            capi.OnError = [&](uint32_t, uint16_t type) { errors.push_back(type); };
        ASSERT_TRUE(Open()) << c.what;
        // An exception in the driver's put comes back as 0x1105; a plain failure code comes back
        // unchanged.
        if (c.throws)
            driver->ThrowInCall(Call::PutMessage);
        else
            driver->FailCall(Call::PutMessage, c.result);
        TCapiMessage m;
        m.StartMessage(static_cast<uint16_t>(capi.ApplID()), CapiCmd::Info, CapiSub::Req,
                       capi.NextMessageNumber());
        EXPECT_EQ(capi.PutCapiMessage(capi.ApplID(), m), c.returned) << c.what;
        EXPECT_EQ(capi.DeviceOpened(), c.stillOpen) << c.what;
        EXPECT_EQ(errors.size(), c.errorRaised ? 1u : 0u) << c.what;
        if (c.errorRaised) {
            EXPECT_EQ(errors.front(), c.returned) << c.what;
            EXPECT_EQ(capi.FatalMessage(), "driver gave up") << c.what;
        }
        capi.CloseDevice();
    }
    capi.OnError = nullptr;
}

TEST_F(Binding, CloseAskedForDuringReleaseHappensAfterIt) {
    for (const bool handlerCloses : {false, true}) {
        driver->Reset();
        // KORVEX keeps the receive thread running during the release, so the failing listen-off
        // put happens while release is still in progress.
        driver->SetManufacturer("KORVEX"); // the listen-off goes out during the release
        capi.OnError = nullptr;
        if (handlerCloses)
            capi.OnError = [this](uint32_t, uint16_t) { capi.CloseDevice(); };
        ASSERT_TRUE(Open());
        // 0x1108 without a handler closes the device, and with this handler the handler closes it;
        // in both cases the close must wait until the release has finished.
        driver->FailCall(Call::PutMessage, 0x1108);
        // Release still returns 0, since the listen-off failure belongs to the put rather than to
        // the driver's release.
        EXPECT_EQ(capi.Release(), 0);
        EXPECT_FALSE(capi.DeviceOpened()) << handlerCloses;
        EXPECT_TRUE(capi.LibraryPath().empty()) << handlerCloses;
        // The close that was put off does not release a second time: the driver sees exactly one
        // release.
        EXPECT_EQ(driver->Calls(Call::Release), 1) << handlerCloses;
        EXPECT_TRUE(Logged("PutCapiMessage error: 0x1108"));
    }
    capi.OnError = nullptr;
}

TEST_F(Binding, ReleaseListensOffOnEveryControllerAndFailureIsLogged) {
    std::array<uint8_t, 64> count{};
    // Two controllers counted in controller 0's profile mean one listen-off per controller.
    count[0] = 2;
    driver->SetProfile(0, count);
    driver->SetManufacturer("KORVEX"); // the thread keeps running, so the listen-off goes out
    driver->SetReleaseResult(0x1101);
    ASSERT_TRUE(Open());
    capi.HandsetCall = true;
    capi.CloseDevice();
    std::vector<uint32_t> controllers;
    for (const auto& put : driver->Puts()) {
        if (scripted::CommandOf(put) != CapiCmd::Listen)
            continue;
        // A listen request is 26 bytes: the 8-byte header, then the controller at offset 8, the
        // info mask at 12 and the CIP mask at 16, followed by the remaining fields; a listen-off
        // sends zero masks.
        EXPECT_EQ(put.size(), 26u);
        EXPECT_EQ(scripted::DwordAt(put, 12), 0u); // Info mask
        EXPECT_EQ(scripted::DwordAt(put, 16), 0u); // CIP mask
        controllers.push_back(scripted::DwordAt(put, 8));
    }
    // The listen-offs address 0x81 and 0x82, one for each of the two counted controllers, in that
    // order.
    EXPECT_EQ(controllers, (std::vector<uint32_t>{0x81, 0x82}));
    // A failing driver release is only logged; the device is closed regardless.
    EXPECT_TRUE(Logged("Release failed: 0x00001101"));
    EXPECT_FALSE(capi.DeviceOpened());
}

TEST_F(Binding, DestroyingAnOpenComponentEndsItsThread) {
    // A second component with its own trace counter, so destroying it cannot touch the fixture's
    // capi.
    auto other = std::make_unique<TCapi20>();
    int lines = 0;
    other->OnAppTrace = [&](uint32_t, const std::string&) { ++lines; };
    ASSERT_TRUE(other->OpenDevice(scripted::DriverPath()));
    const int before = lines;
    other.reset();
    EXPECT_EQ(lines, before); // no event reaches the owner during destruction
    EXPECT_EQ(driver->Calls(Call::Release), 1);
}

// Traces are switched off so that a thousand cycles do not fill the log; each cycle registers
// twice and releases twice, which gives 2000 of each.
TEST_F(Binding, OpenRegisterReleaseCloseThousandTimes) {
    capi.OnAppTrace = nullptr;
    capi.OnCapiTrace = nullptr;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(Open()) << i;
        // Injecting an INFO indication numbered i keeps the receive thread busy while release and
        // register run.
        driver->Inject({scripted::MakeMessage(1, CapiCmd::Info, CapiSub::Ind, static_cast<uint16_t>(i))});
        ASSERT_EQ(capi.Release(), 0) << i;
        ASSERT_EQ(capi.Register(), 0) << i;
        capi.CloseDevice();
        ASSERT_FALSE(capi.DeviceOpened()) << i;
    }
    EXPECT_EQ(driver->Calls(Call::Register), 2000);
    EXPECT_EQ(driver->Calls(Call::Release), 2000);
    // The scripted driver counts GetMessage calls that ran at the same time; there must be none
    // across all the restarts.
    EXPECT_EQ(driver->OverlappingGets(), 0);
}

} // namespace
