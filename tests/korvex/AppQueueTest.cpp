// The queue towards the program: quiet messages (the speech confirmations) wait for the next message or
// for enough of their own before the receiving thread is woken, and nothing is lost or reordered.
#include "AppQueue.h"

#include "capi20_abi.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>
#include <string>

namespace {

using korvex::TAppQueue;
using namespace std::chrono_literals;

std::vector<std::uint8_t> message(char tag) {
    return {std::uint8_t(tag)};
}

std::string drain(TAppQueue& queue) {
    std::string tags;
    void* m = nullptr;
    while (queue.Get(&m) == CAPI_NOERROR)
        tags += char(*static_cast<const std::uint8_t*>(m));
    return tags;
}

// Pushes the tags (lower case quietly, upper case normally) while a receiver waits; true when that
// receiver was woken. A receiver still waiting after a generous bound is released.
bool pushWakes(TAppQueue& queue, const std::string& tags) {
    auto waited = std::async(std::launch::async, [&] { return queue.Wait(); });
    for (char tag : tags) {
        if (std::islower(static_cast<unsigned char>(tag)))
            queue.PushQuiet(message(tag));
        else
            queue.Push(message(tag));
    }
    if (waited.wait_for(20s) == std::future_status::ready)
        return waited.get() == CAPI_NOERROR;
    queue.Release();
    return false;
}

TEST(AppQueue, QuietMessagesWakeTheReceiverWithTheNextOrOnceEnoughWait) {
    struct TCase {
        const char* name;
        std::string tags;
    };
    const TCase cases[] = {
        {"a normal message takes the quiet ones along", "abC"},
        {"enough quiet ones wake by themselves", std::string("abcdef").substr(0, TAppQueue::QuietWake)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAppQueue queue;
        EXPECT_TRUE(pushWakes(queue, c.tags));
        EXPECT_EQ(drain(queue), c.tags);
        // Taken, they no longer count towards waking: a normal message still takes the next one along.
        EXPECT_TRUE(pushWakes(queue, "xY"));
        EXPECT_EQ(drain(queue), "xY");
    }
}

TEST(AppQueue, ReleaseWakesTheReceiverWhileQuietMessagesWait) {
    TAppQueue queue;
    auto waited = std::async(std::launch::async, [&] { return queue.Wait(); });
    queue.PushQuiet(message('a'));
    queue.Release();
    ASSERT_EQ(waited.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(waited.get(), CAPI_ILLAPPNR);
    EXPECT_EQ(drain(queue), "a");
}

} // namespace
