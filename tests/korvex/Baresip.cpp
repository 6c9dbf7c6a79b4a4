// baresip configuration, control over ctrl_tcp (netstrings of JSON) and its recordings.
#include "Baresip.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvextest {

namespace {
// 16-bit PCM WAV: the first channel's samples and the rate.
bool readWav(const std::string& path, std::vector<std::int16_t>& samples, std::uint32_t& rate) {
    // Channels default to 1, so a file without a readable "fmt " chunk is read as mono, and rate
    // keeps the value the caller passed in (Heard sets 8000 first).
    std::uint16_t channels = 1;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The RIFF header ("RIFF", its size, "WAVE") takes 12 bytes. Chunks follow it, each an 8-byte
    // head (4-byte id, then 4-byte size) and its body.
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        // Measured from the chunk start, the channel count sits at offset 10 and the sample rate
        // at offset 12, that is, 2 and 4 bytes into the fmt body.
        if (id == "fmt " && at + 16 <= bytes.size()) {
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            std::memcpy(&rate, bytes.data() + at + 12, 4);
        }
        if (id == "data") {
            // n counts frames: the declared size is clipped to the bytes the file really holds,
            // then divided by 2 bytes per sample and by the channel count (at least 1). For
            // example, 3200 data bytes in stereo give 800 frames. The copy steps 2 * channels
            // bytes at a time, so only the first channel's samples are kept.
            const std::size_t n =
                std::min<std::size_t>(size, bytes.size() - at - 8) / 2 / std::max<std::uint16_t>(channels, 1);
            samples.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(&samples[i], bytes.data() + at + 8 + i * 2 * channels, 2);
            return true;
        }
        // Chunk bodies are padded to an even length. A chunk of size 5 therefore advances at by 8
        // + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // A file without a data chunk, or one that could not be opened (no bytes at all), gives false
    // and leaves samples empty.
    return false;
}
} // namespace

TBaresip::TBaresip(const std::string& name, int kamailioPort, const std::string& user,
                   const std::string& password, const std::string& codecs, int toneHz, bool presence,
                   const std::string& accountParams)
    : folder(ScratchFolder(name)) {
    // The recordings folder is emptied so that Heard only finds recordings from this instance's
    // calls.
    std::filesystem::remove_all(folder + "/rec");
    std::filesystem::create_directories(folder + "/rec");
    const std::string wav = folder + "/in.wav";
    // Generates 60 s of a 16-bit, 8 kHz mono sine at half volume, which aufile plays as the
    // microphone. If sox fails, the constructor stops here with no process: controlPort stays 0,
    // Registered() is false, Log() is empty and Stop() does nothing.
    const std::string sox =
        "sox -n -r 8000 -c 1 -b 16 " + wav + " synth 60 sine " + std::to_string(toneHz) + " vol 0.5";
    if (std::system(sox.c_str()) != 0)
        return;
    controlPort = FreePort();
    // Clearing the low bit makes the first RTP port even. baresip gets the range rtp to rtp+40.
    const int rtp = FreePort() & ~1;
    std::ofstream config(folder + "/config");
    config << "poll_method epoll\n"
              "net_interface 127.0.0.1\n"
              "dns_server 127.0.0.1:53\n"
              "sip_listen 127.0.0.1:"
           << FreePort()
           << "\n"
              "audio_player alsa,null\n"
              "audio_alert alsa,null\n"
              "audio_source aufile,"
           << wav
           << "\n"
              "ausrc_srate 8000\nauplay_srate 8000\nausrc_channels 1\nauplay_channels 1\n"
              "audio_buffer 20-160\n"
              "rtp_ports "
           << rtp << "-" << rtp + 40
           << "\n"
              "module_path /usr/lib/baresip/modules\n"
              "module g711.so\nmodule g722.so\nmodule opus.so\nmodule srtp.so\nmodule aufile.so\nmodule "
              "alsa.so\nmodule "
              "sndfile.so\n"
              "module_tmp uuid.so\nmodule_tmp account.so\n"
              "module_app menu.so\nmodule_app ctrl_tcp.so\n"
           << (presence ? "module_app presence.so\n" : "") << "ctrl_tcp_listen 127.0.0.1:" << controlPort
           << "\n"
              "snd_path "
           << folder << "/rec\n";
    config.close();
    std::ofstream(folder + "/accounts")
        << "<sip:" << user << "@127.0.0.1:" << kamailioPort << ";transport=udp>;auth_pass=" << password
        << ";answermode=auto;regint=300;audio_codecs=" << codecs << accountParams << "\n";
    // "-f folder" makes baresip read the config and accounts files written above.
    process = std::make_unique<TPeer>(folder, "baresip.log",
                                      std::vector<std::string>{"baresip", "-4", "-f", folder, "-v"});
    // Polls the log every 50 ms for at most 100 rounds, about 5 s. Any "200 OK" in the log counts
    // as registered; otherwise registered stays false.
    for (int i = 0; i < 100 && !registered; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        registered = Log().find("200 OK") != std::string::npos;
    }
}

TBaresip::~TBaresip() {
    Stop();
}

void TBaresip::Stop() {
    if (process)
        process->Stop();
}

std::string TBaresip::Command(const std::string& command, const std::string& params) {
    // Each command opens its own connection and closes it again before returning.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(controlPort));
    // If nothing listens (for example controlPort 0 after a failed sox), the reply is empty.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return {};
    }
    // command and params go into the JSON as they are, so they must not contain quotes or
    // backslashes.
    const std::string json =
        "{\"command\":\"" + command + "\",\"params\":\"" + params + "\",\"token\":\"t\"}";
    // Netstring framing: the payload length, a colon, the payload and a comma. A 40-byte JSON
    // becomes "40:{...},".
    const std::string netstring = std::to_string(json.size()) + ":" + json + ",";
    send(fd, netstring.data(), netstring.size(), 0);
    // The 1 s receive timeout ends the loop when baresip stays silent, so the reply may be partial
    // or empty.
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
        // Reading stops once a "response" key has arrived. Event text that came before it stays in
        // the reply.
        if (reply.find("\"response\"") != std::string::npos)
            break;
    }
    close(fd);
    return reply;
}

std::vector<std::int16_t> TBaresip::Heard(std::uint32_t& rate) const {
    rate = 8000;
    std::vector<std::int16_t> samples;
    // The last call's recording is the one written last.
    std::filesystem::path newest;
    std::filesystem::file_time_type newestTime{};
    // Among the decoded recordings (names ending in "-dec.wav") the one with the latest write time
    // wins.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/rec")) {
        const std::string path = entry.path().string();
        if (path.size() > 8 && path.compare(path.size() - 8, 8, "-dec.wav") == 0 &&
            (newest.empty() || entry.last_write_time() > newestTime)) {
            newest = entry.path();
            newestTime = entry.last_write_time();
        }
    }
    // Without any recording the result is empty and rate stays 8000.
    if (!newest.empty())
        readWav(newest.string(), samples, rate);
    return samples;
}

} // namespace korvextest
