// RTP in and out of one call, paced by the engine's 20 ms clock: received packets go through the
// adaptive jitter buffer, and each period's frame is decoded, concealed or faded from its step.
#include "Media.h"

#include "QosMarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>

namespace korvex {

namespace {
constexpr std::size_t RxFifoLimitMs = 200;
// A skipped frame fades into the one played instead over this long: no step, no click.
constexpr std::size_t FadeMs = 5;
// Overrun reports that have not been served yet beyond this many are old news.
constexpr int MaxBlocksToDrop = 5;
// How far the program's speaker may run ahead of or behind the 20 ms clock, in its over- and
// underrun reports, before the jitter buffer counts it: a speaker queue held between two and three
// blocks swings by a block to and fro, and a buffer that followed each swing would conceal and skip
// frames all the time. A speaker clock that really drifts soon goes past this.
constexpr std::int64_t SpeakerSlackMs = 30;
// A frame 26 dB below the loudest speech of the last seconds, or below -54 dBFS, is a pause.
constexpr double PauseShare = 0.05;
constexpr double PauseFloor = 64;
constexpr double LoudestDecay = 0.99; // per frame: about a third in two seconds
constexpr std::size_t TxFifoLimitMs = 400;
constexpr std::uint32_t EventPtimeMs = 20;
constexpr const char* EventPayloadType = "101";

template <typename T> void mustDeref(T*& p) {
    p = static_cast<T*>(mem_deref(p));
}

// Static payload types (0, 8, 9) need no rtpmap, and many gateways send none: the number names them.
bool isStaticFormat(const struct sdp_format& fmt, const TCodecInfo& info) {
    return fmt.pt < 96 && fmt.id && strcmp(fmt.id, info.payloadType) == 0;
}

struct sdp_format* firstCommon(struct sdp_media* media, bool events) {
    for (struct le* le = list_head(sdp_media_format_lst(media, false)); le; le = le->next) {
        auto* fmt = static_cast<struct sdp_format*>(le->data);
        if (!fmt->name)
            continue;
        const bool isEvent = strcasecmp(fmt->name, "telephone-event") == 0;
        if (isEvent == events)
            return fmt;
    }
    return nullptr;
}
} // namespace

TMedia::~TMedia() {
    srtp.Stop();
    mustDeref(rtp);
    mustDeref(events);
}

int TMedia::Open(const struct sa& localIp) {
    int err = rtp_listen(&rtp, IPPROTO_UDP, &localIp, 10000, 60000, true, rtpReceived, rtcpReceived, this);
    err = err ? err : telev_alloc(&events, EventPtimeMs);
    lastRx = tmr_jiffies();
    return err;
}

void TMedia::MarkForSpeech() {
    for (void* sock : {rtp_sock(rtp), rtcp_sock(rtp)}) {
        const auto* udp = static_cast<const struct udp_sock*>(sock);
        const int af = sa_af(rtp_local(rtp));
        MarkSocket(udp_sock_fd(udp, af), af, DscpSpeech);
    }
}

std::uint16_t TMedia::LocalPort() const {
    return rtp ? sa_port(rtp_local(rtp)) : 0;
}

int TMedia::AddFormats(struct sdp_media* media, const std::vector<int>& codecs) {
    int err = 0;
    for (int id : codecs) {
        const TCodecInfo* info = FindCodec(id);
        if (!info)
            continue;
        err |= sdp_format_add(nullptr, media, false, info->payloadType, info->name, info->rtpClock,
                              info->channels, nullptr, nullptr, nullptr, false, info->fmtp ? "%s" : nullptr,
                              info->fmtp);
    }
    err |= sdp_format_add(nullptr, media, false, EventPayloadType, "telephone-event", 8000, 1, nullptr,
                          nullptr, nullptr, false, "0-15");
    return err;
}

bool TMedia::Configure(struct sdp_media* media) {
    const struct sdp_format* chosen = nullptr;
    int chosenId = -1;
    for (struct le* le = list_head(sdp_media_format_lst(media, false)); le && !chosen; le = le->next) {
        auto* fmt = static_cast<struct sdp_format*>(le->data);
        if (!fmt->sup)
            continue;
        for (int id : {CodecOpus, CodecG722, CodecPcma, CodecPcmu}) {
            const TCodecInfo* info = FindCodec(id);
            if (fmt->name ? strcasecmp(fmt->name, info->name) == 0 && fmt->srate == info->rtpClock
                          : isStaticFormat(*fmt, *info)) {
                chosen = fmt;
                chosenId = id;
                break;
            }
        }
    }
    const struct sa* raddr = sdp_media_raddr(media);
    if (!chosen || !raddr || !sa_port(raddr))
        return false;
    remote = *raddr;
    latched = false;
    const struct sdp_format* event = firstCommon(media, true);
    eventPt = event ? event->pt : -1;
    if (!codec || codec->Info().id != chosenId || payloadType != chosen->pt) {
        codec = CreateCodec(chosenId);
        if (!codec)
            return false;
        payloadType = chosen->pt;
        rebuildConverters();
        jitter = std::make_unique<TJitterBuffer>(codec->Info().rtpClock);
        txCodecFifo.clear();
        rtcp_set_srate(rtp, codec->Info().rtpClock, codec->Info().rtpClock);
        struct sa rtcpRemote;
        sdp_media_raddr_rtcp(media, &rtcpRemote);
        rtcp_start(rtp, "korvex", &rtcpRemote);
        lastRx = tmr_jiffies();
    }
    return codec != nullptr;
}

const char* TMedia::CodecName() const {
    return codec ? codec->Info().name : "";
}

void TMedia::SetAppRate(std::uint32_t rate) {
    if (rate == appRate)
        return;
    appRate = rate;
    rebuildConverters();
}

void TMedia::SetVoice(const TVoiceSettings& settings) {
    voice = settings;
    cancelling = true;
    canceller.reset();
}

void TMedia::SetCancelling(bool on) {
    cancelling = on;
    canceller.reset();
}

bool TMedia::cancelsAtCodecRate() const {
    return codec && codec->Info().sampleRate <= appRate;
}

TEchoCanceller* TMedia::echoCanceller() {
    if (!cancelling || !codec)
        return nullptr;
    if (!canceller)
        canceller = std::make_unique<TEchoCanceller>(voice, std::min(codec->Info().sampleRate, appRate));
    return canceller.get();
}

void TMedia::rebuildConverters() {
    canceller.reset();
    rxFifo.clear();
    txAppFifo.clear();
    txCodecFifo.clear();
    rxPrimed = txPrimed = false;
    playoutStarted = false;
    if (!codec)
        return;
    toApp = std::make_unique<TResampler>(codec->Info().sampleRate, appRate);
    toNet = std::make_unique<TResampler>(appRate, codec->Info().sampleRate);
}

void TMedia::SetActive(bool on) {
    active = on;
    if (!on) {
        rxFifo.clear();
        txAppFifo.clear();
        txCodecFifo.clear();
        rxPrimed = txPrimed = false;
        blocksToDrop = 0;
        playoutStarted = false;
        quietLast = true;
        loudest = 0;
        if (jitter)
            jitter->Flush();
    }
}

void TMedia::rtpReceived(const struct sa* src, const struct rtp_header* hdr, struct mbuf* mb, void* arg) {
    auto* self = static_cast<TMedia*>(arg);
    // Symmetric RTP: a peer behind a NAT names its private address in SDP, but its packets come from
    // the NAT's; ours go back where its first packet came from.
    if (!self->latched && src) {
        self->remote = *src;
        self->latched = true;
    }
    self->receive(*hdr, mb);
}

void TMedia::rtcpReceived(const struct sa*, struct rtcp_msg*, void*) {}

void TMedia::receive(const struct rtp_header& hdr, struct mbuf* mb) {
    lastRx = tmr_jiffies();
    ++rxPackets;
    rxBytes += static_cast<std::uint32_t>(mbuf_get_left(mb));
    if (hdr.ssrc != remoteSsrc && jitter)
        jitter->Flush(); // a new source: its timestamps start anywhere
    remoteSsrc = hdr.ssrc;
    const auto gap = static_cast<std::uint16_t>(hdr.seq - lastSeq);
    if (seqStarted && gap == 0)
        return; // duplicate
    // An older packet came reordered; the jitter buffer places it or counts it late.
    if (!seqStarted || gap < 0x8000) {
        if (seqStarted && gap > 1)
            lostRx += gap - 1u;
        lastSeq = hdr.seq;
    }
    seqStarted = true;
    if (eventPt >= 0 && hdr.pt == eventPt) {
        int event = 0;
        bool end = false;
        if (!telev_recv(events, mb, &event, &end) && !end && OnDigit) {
            const int digit = telev_code2digit(event);
            if (digit > 0)
                OnDigit(static_cast<char>(digit));
        }
        return;
    }
    if (!codec || hdr.pt != payloadType || !active)
        return;
    jitter->Put(hdr.seq, hdr.ts, mbuf_buf(mb), mbuf_get_left(mb), tmr_jiffies());
}

void TMedia::pullFrame() {
    if (codec) {
        const auto& info = codec->Info();
        const auto frame = static_cast<std::size_t>(jitter->FrameLength() * info.sampleRate / info.rtpClock);
        const std::uint64_t now = tmr_jiffies();
        if (!playoutStarted) {
            playoutStarted = true;
            playoutStartMs = now;
            producedMs = speakerLagSeenMs = 0;
        }
        // How far the speech handed out lags the clock: blocks the program dropped or asked early.
        const std::int64_t lag = static_cast<std::int64_t>(now - playoutStartMs) - producedMs;
        speakerLagSeenMs = std::clamp(speakerLagSeenMs, lag - SpeakerSlackMs, lag + SpeakerSlackMs);
        decodeStep(jitter->Next(now - static_cast<std::uint64_t>(lag - speakerLagSeenMs), quietLast), frame);
        quietLast = isPause(scratch);
        producedMs += static_cast<std::int64_t>(frame * 1000 / info.sampleRate);
    } else {
        scratch.assign(appRate / 50, 0);
    }
    TEchoCanceller* echo = echoCanceller();
    if (echo && cancelsAtCodecRate())
        echo->Played(scratch.data(), scratch.size());
    if (toApp)
        toApp->Process(scratch.data(), scratch.size(), converted);
    else
        converted = scratch;
    if (echo && !cancelsAtCodecRate())
        echo->Played(converted.data(), converted.size());
    // The converter's own delay makes its first output a few samples short of a block; filling
    // that once keeps a whole block from waiting a period for those samples.
    const std::size_t block = appRate / 50;
    if (!rxPrimed && converted.size() < block)
        rxFifo.insert(rxFifo.end(), block - converted.size(), 0);
    rxPrimed = true;
    rxFifo.insert(rxFifo.end(), converted.begin(), converted.end());
}

void TMedia::decodeStep(const TJitterBuffer::TStep& step, std::size_t frame) {
    static const std::vector<std::uint8_t> none;
    using A = TJitterBuffer::TAction;
    if (step.action != A::Play) {
        codec->Conceal(frame, step.following ? step.following->payload : none, scratch);
        return;
    }
    // A skipped frame is still decoded: the decoder and the concealment keep their history whole.
    if (step.skipped && !codec->Decode(step.skipped->payload.data(), step.skipped->payload.size(), fadeFrom))
        fadeFrom.clear();
    if (!codec->Decode(step.packet->payload.data(), step.packet->payload.size(), scratch))
        codec->Conceal(frame, none, scratch);
    if (!step.skipped)
        return;
    const std::size_t fade =
        std::min({codec->Info().sampleRate * FadeMs / 1000, fadeFrom.size(), scratch.size()});
    for (std::size_t i = 0; i < fade; ++i) {
        const double in = static_cast<double>(i + 1) / static_cast<double>(fade + 1);
        scratch[i] = static_cast<std::int16_t>(fadeFrom[i] * (1 - in) + scratch[i] * in);
    }
}

bool TMedia::isPause(const std::vector<std::int16_t>& pcm) {
    double energy = 0;
    for (std::int16_t s : pcm)
        energy += static_cast<double>(s) * s;
    const double level = pcm.empty() ? 0 : std::sqrt(energy / static_cast<double>(pcm.size()));
    loudest = std::max(level, loudest * LoudestDecay);
    return level < std::max(PauseFloor, loudest * PauseShare);
}

bool TMedia::NextBlock(std::vector<std::uint8_t>& block) {
    if (blocksToDrop > 0) {
        --blocksToDrop;
        return false;
    }
    const std::size_t samples = appRate / 50;
    for (int guard = 0; rxFifo.size() < samples && guard < 8; ++guard)
        pullFrame();
    const std::size_t limit = appRate * RxFifoLimitMs / 1000;
    while (rxFifo.size() > limit + samples)
        rxFifo.pop_front();
    block.resize(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        const std::int16_t s = i < rxFifo.size() ? rxFifo[i] : 0;
        std::memcpy(&block[i * 2], &s, 2);
    }
    rxFifo.erase(rxFifo.begin(), rxFifo.begin() + static_cast<long>(std::min(samples, rxFifo.size())));
    pollEvents();
    return true;
}

void TMedia::DropBlock() {
    blocksToDrop = std::min(blocksToDrop + 1, MaxBlocksToDrop);
}

void TMedia::SendSpeech(const std::uint8_t* bytes, std::size_t size) {
    if (!codec || !active)
        return;
    const std::size_t start = txAppFifo.size();
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::int16_t s;
        std::memcpy(&s, bytes + i, 2);
        txAppFifo.push_back(s);
    }
    if (TEchoCanceller* echo = echoCanceller(); echo && !cancelsAtCodecRate()) {
        scratch.assign(txAppFifo.begin() + static_cast<long>(start), txAppFifo.end());
        echo->Clean(scratch.data(), scratch.size());
        std::copy(scratch.begin(), scratch.end(), txAppFifo.begin() + static_cast<long>(start));
    }
    const std::size_t limit = appRate * TxFifoLimitMs / 1000;
    while (txAppFifo.size() > limit)
        txAppFifo.pop_front();
    sendFrames();
}

void TMedia::SendHeldSound(const std::int16_t* samples, std::size_t count) {
    if (!codec || active)
        return;
    txAppFifo.insert(txAppFifo.end(), samples, samples + count);
    sendFrames();
}

void TMedia::sendFrames() {
    const std::size_t appFrame = appRate / 50;
    const std::size_t codecFrame = codec->Info().sampleRate / 50;
    while (txAppFifo.size() >= appFrame) {
        scratch.assign(txAppFifo.begin(), txAppFifo.begin() + static_cast<long>(appFrame));
        txAppFifo.erase(txAppFifo.begin(), txAppFifo.begin() + static_cast<long>(appFrame));
        toNet->Process(scratch.data(), scratch.size(), converted);
        // Only the program's speech: held sound is ours and has no echo in it.
        if (TEchoCanceller* echo = echoCanceller(); echo && active && cancelsAtCodecRate())
            echo->Clean(converted.data(), converted.size());
        if (!txPrimed && converted.size() < codecFrame)
            txCodecFifo.insert(txCodecFifo.end(), codecFrame - converted.size(), 0);
        txPrimed = true;
        txCodecFifo.insert(txCodecFifo.end(), converted.begin(), converted.end());
    }
    const std::uint32_t tsStep =
        static_cast<std::uint32_t>(codecFrame * codec->Info().rtpClock / codec->Info().sampleRate);
    while (txCodecFifo.size() >= codecFrame) {
        scratch.assign(txCodecFifo.begin(), txCodecFifo.begin() + static_cast<long>(codecFrame));
        txCodecFifo.erase(txCodecFifo.begin(), txCodecFifo.begin() + static_cast<long>(codecFrame));
        if (sending && sa_isset(&remote, SA_ALL) && codec->Encode(scratch.data(), scratch.size(), payload)) {
            struct mbuf* mb = mbuf_alloc(RTP_HEADER_SIZE + payload.size());
            if (mb) {
                mb->pos = mb->end = RTP_HEADER_SIZE;
                mbuf_write_mem(mb, payload.data(), payload.size());
                mb->pos = RTP_HEADER_SIZE;
                if (!rtp_send(rtp, &remote, false, txMarker, static_cast<std::uint8_t>(payloadType),
                              txTimestamp, mb)) {
                    ++txPackets;
                    txBytes += static_cast<std::uint32_t>(payload.size());
                    txMarker = false;
                }
                mem_deref(mb);
            }
        }
        txTimestamp += tsStep;
    }
}

bool TMedia::SendDigits(const std::string& digits) {
    if (eventPt < 0 || !events)
        return false;
    for (char d : digits) {
        const int code = telev_digit2code(static_cast<unsigned char>(d));
        if (code < 0)
            continue;
        telev_send(events, code, false);
        telev_send(events, code, true);
    }
    return true;
}

void TMedia::pollEvents() {
    if (eventPt < 0 || !events || !sending || !sa_isset(&remote, SA_ALL))
        return;
    struct mbuf* mb = mbuf_alloc(RTP_HEADER_SIZE + 16);
    if (!mb)
        return;
    mb->pos = mb->end = RTP_HEADER_SIZE;
    bool marker = false;
    static_assert(RTP_HEADER_SIZE == 12);
    if (telev_poll(events, &marker, mb) == 0) {
        if (marker)
            eventTimestamp = txTimestamp;
        mb->pos = RTP_HEADER_SIZE;
        if (!rtp_send(rtp, &remote, false, marker, static_cast<std::uint8_t>(eventPt), eventTimestamp, mb))
            ++txPackets;
    }
    mem_deref(mb);
}

std::uint64_t TMedia::SilentFor() const {
    return tmr_jiffies() - lastRx;
}

TStatValues TMedia::Statistics() {
    TStatValues v{};
    struct rtcp_stats rtcp {};
    const bool haveRtcp = rtp && rtcp_stats(rtp, remoteSsrc, &rtcp) == 0;
    v[0] = rxPackets;
    v[1] = rxBytes;
    v[2] = haveRtcp ? rtcp.rx.jit / 100 : 0;
    v[3] = lostRx;
    v[4] = txPackets;
    v[5] = txBytes;
    // The jitter buffer's delay as bytes of speech at the program's rate, as the program shows it.
    const std::uint32_t heldMs = jitter ? jitter->DelayMs() : 0;
    v[6] = static_cast<std::uint32_t>(rxFifo.size() * 2 + heldMs * appRate / 1000 * 2);
    v[7] = static_cast<std::uint32_t>(txAppFifo.size() * 2);
    v[8] = srtp.Encrypting() ? 1 : 0;
    v[9] = signallingSecured ? 2 : 0; // 2: TLS to a verified server (1 would mean an unverified one)
    v[10] = haveRtcp ? rtcp.tx.jit / 100 : 0;
    v[11] = haveRtcp ? static_cast<std::uint32_t>(std::max(rtcp.tx.lost, 0)) : 0;
    v[12] = jitter ? jitter->LatePackets() : 0;
    return v;
}

} // namespace korvex
