// The speech stream of one call: symmetric RTP with RTCP, adaptive jitter buffer, codec with loss
// concealment, rate conversion to the program's rate, telephone-events, counters. Driver thread only.
#pragma once

#include "AudioCodecs.h"
#include "EchoCanceller.h"
#include "JitterBuffer.h"
#include "SrtpSession.h"

#include <re.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvex {

// The 13 values of a statistics report, in the order of the program's record.
using TStatValues = std::array<std::uint32_t, 13>;

class TMedia {
public:
    std::function<void(char digit)> OnDigit;

    TMedia() = default;
    ~TMedia();
    TMedia(const TMedia&) = delete;
    TMedia& operator=(const TMedia&) = delete;

    // Opens the RTP/RTCP sockets on `localIp`; 0 or an errno value.
    int Open(const struct sa& localIp);
    std::uint16_t LocalPort() const;
    // Marks the RTP and RTCP sockets for quality of service.
    void MarkForSpeech();
    struct rtp_sock* RtpSocket() const {
        return rtp;
    }

    // Adds the offered formats (codec ids in order) and telephone-event to an SDP media line.
    static int AddFormats(struct sdp_media* media, const std::vector<int>& codecs);
    // After an SDP exchange: the first common codec, the remote address and the event type.
    // false when nothing is common or the remote address is unusable.
    bool Configure(struct sdp_media* media);
    bool Configured() const { return codec != nullptr; }
    const char* CodecName() const;

    // Playout rate of the program (samples per second of 16-bit mono).
    void SetAppRate(std::uint32_t rate);
    // The profile's echo cancelling and noise suppression of the program's speech. Off while the
    // engine mixes a conference: it cancels the echo of the whole mix itself.
    void SetVoice(const TVoiceSettings& settings);
    void SetCancelling(bool on);
    // Starts or stops delivering speech; stopping flushes the buffers.
    void SetActive(bool on);
    bool Active() const { return active; }
    // Hold: stop sending speech (the remote side may hold too).
    void SetSending(bool on) { sending = on; }
    // SRTP with SDES keys on this stream's sockets, offered on `media`.
    int StartSrtp(struct sdp_media* media) { return srtp.Start(media, rtp); }
    TSrtpSession& Srtp() { return srtp; }
    // The call's signalling goes over verified TLS (shown with its statistics).
    void SetSignallingSecured(bool on) { signallingSecured = on; }

    // One playout period of 20 ms at the program's rate (bytes of 16-bit mono); false when the
    // program asked to drop this period's block.
    bool NextBlock(std::vector<std::uint8_t>& block);
    // The program's speaker is behind (overrun): the next period delivers no block, so the speech
    // stays whole and the jitter buffer takes the extra delay back smoothly.
    void DropBlock();
    // Speech from the program at its rate, any length; sent in 20 ms packets.
    void SendSpeech(const std::uint8_t* bytes, std::size_t size);
    // Sound of our own while the program's speech is off (music on hold), at the program's rate.
    void SendHeldSound(const std::int16_t* samples, std::size_t count);
    // RFC 4733 events; false when the peer offered none.
    bool SendDigits(const std::string& digits);
    bool HasTelephoneEvents() const { return eventPt >= 0; }

    // Milliseconds since the last RTP packet arrived (since configuration when none did).
    std::uint64_t SilentFor() const;
    TStatValues Statistics();

private:
    static void rtpReceived(const struct sa* src, const struct rtp_header* hdr, struct mbuf* mb, void* arg);
    static void rtcpReceived(const struct sa* src, struct rtcp_msg* msg, void* arg);
    void receive(const struct rtp_header& hdr, struct mbuf* mb);
    void pullFrame();
    void decodeStep(const TJitterBuffer::TStep& step, std::size_t frame);
    // Whether a decoded frame is a pause in the speech; follows the speech's level.
    bool isPause(const std::vector<std::int16_t>& pcm);
    void sendFrames();
    void pollEvents();
    void rebuildConverters();
    // Null while cancelling is off or no codec is chosen; made at its first use.
    TEchoCanceller* echoCanceller();
    // The canceller works on the narrower side of the rate converters: the codec's rate for a
    // narrowband codec under a wideband program (half the work, and the codec drops the rest anyway).
    bool cancelsAtCodecRate() const;

    struct rtp_sock* rtp = nullptr;
    TSrtpSession srtp; // stopped before rtp is freed: its helpers sit on rtp's sockets
    std::unique_ptr<TJitterBuffer> jitter;
    struct telev* events = nullptr;
    struct sa remote {};
    bool latched = false; // remote is where the peer's packets come from
    std::unique_ptr<TAudioCodec> codec;
    int payloadType = -1;
    int eventPt = -1;
    std::uint32_t appRate = 8000;
    std::unique_ptr<TResampler> toApp;
    std::unique_ptr<TResampler> toNet;
    TVoiceSettings voice;
    bool cancelling = false;
    std::unique_ptr<TEchoCanceller> canceller;
    std::deque<std::int16_t> rxFifo;      // at the program's rate
    std::deque<std::int16_t> txAppFifo;   // at the program's rate
    std::deque<std::int16_t> txCodecFifo; // at the codec's rate
    std::vector<std::int16_t> scratch;
    std::vector<std::int16_t> fadeFrom;
    std::vector<std::int16_t> converted;
    std::vector<std::uint8_t> payload;
    std::uint32_t txTimestamp = 0;
    std::uint32_t eventTimestamp = 0;
    bool txMarker = true;
    bool active = false;
    bool sending = true;
    bool signallingSecured = false;
    std::uint64_t lastRx = 0;
    std::uint32_t rxPackets = 0, rxBytes = 0, txPackets = 0, txBytes = 0, lastSeq = 0, lostRx = 0;
    bool seqStarted = false;
    bool rxPrimed = false;
    bool txPrimed = false;
    std::uint32_t remoteSsrc = 0;
    int blocksToDrop = 0;
    // The speech handed to the program against the clock since speech started (pullFrame).
    bool playoutStarted = false;
    std::uint64_t playoutStartMs = 0;
    std::int64_t producedMs = 0;
    std::int64_t speakerLagSeenMs = 0;
    bool quietLast = true;
    double loudest = 0;
};

} // namespace korvex
