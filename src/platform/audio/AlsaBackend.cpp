// ALSA device list from the PCM name hints.
#include "AlsaBackend.h"

#include "AlsaStream.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <set>

namespace platform::audio {

namespace {
// Owns a string from snd_device_name_get_hint, which the caller must free, and frees it on every
// path through the loop, the continue included.
struct HintString {
    char* text;
    explicit HintString(char* t) : text(t) {}
    ~HintString() { std::free(text); }
    HintString(const HintString&) = delete;
    HintString& operator=(const HintString&) = delete;
    std::string str() const { return text ? text : ""; }
};
} // namespace

// One backend is created at the first call and shared by all callers; the static is initialised
// only once even when threads race to it.
std::shared_ptr<Backend> AlsaBackend() {
    static std::shared_ptr<Backend> backend = std::make_shared<AlsaBackendImpl>();
    return backend;
}

std::vector<DeviceInfo> AlsaBackendImpl::Devices(Direction direction) {
    std::vector<DeviceInfo> devices;
    void** hints = nullptr;
    // A card index of -1 asks for the hints of all cards; when none are obtained the list is
    // empty.
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
        return devices;
    const std::string wanted = direction == Direction::Playback ? "Output" : "Input";
    std::set<std::string> seen;
    for (void** hint = hints; *hint; ++hint) {
        HintString name(snd_device_name_get_hint(*hint, "NAME"));
        HintString description(snd_device_name_get_hint(*hint, "DESC"));
        HintString io(snd_device_name_get_hint(*hint, "IOID"));
        // A hint without IOID is kept for either direction; one naming the other direction is
        // skipped.
        if (!name.text || (io.text && io.str() != wanted))
            continue;
        // The first description line names the device; repeated descriptions get the device id added.
        std::string shown = description.str().substr(0, description.str().find('\n'));
        if (shown.empty())
            shown = name.str();
        // A repeated description gets the device name added: two "Speakers" entries become
        // "Speakers" and "Speakers (hw:1,0)".
        if (!seen.insert(shown).second)
            shown += " (" + name.str() + ")";
        devices.push_back({shown, name.str(), {}}); // ALSA does not name the card's product
    }
    // The hint array is freed once, after the loop; the early return above happens only when none
    // was obtained.
    snd_device_name_free_hint(hints);
    return devices;
}

std::unique_ptr<Stream> AlsaBackendImpl::Open(Direction direction, const std::string& deviceId,
                                              const StreamFormat& format, uint32_t periodBytes,
                                              StreamEvents events) {
    return AlsaStream::Create(direction, deviceId, format, periodBytes, std::move(events));
}

} // namespace platform::audio
