// A forked INVITE can be answered by more than one phone. The call goes on with the first answer; each
// later one (another To tag) is acknowledged and ended at once, or that phone believes it answered and
// repeats its 200 for half a minute. Driver thread.
#pragma once

#include <re.h>

#include <string>
#include <vector>

namespace korvex {

class TForkCloser {
public:
    explicit TForkCloser(struct sip* sip) : sip(sip) {}
    ~TForkCloser();
    TForkCloser(const TForkCloser&) = delete;
    TForkCloser& operator=(const TForkCloser&) = delete;

    // ACK and BYE in the dialog that `answer`, a 2xx of our INVITE from another fork, set up.
    void Close(const struct sip_msg* answer);

private:
    struct TBye {
        TForkCloser* owner;
        struct sip_request* request;
    };
    int send(const char* method, std::uint32_t cseq, const struct sip_msg* answer, TBye* bye);
    static void byeAnswered(int err, const struct sip_msg* msg, void* arg);

    struct sip* sip;
    std::vector<TBye*> pending; // BYEs still waiting for their answers
};

} // namespace korvex
