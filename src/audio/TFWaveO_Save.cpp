// TWaveO's copy of the played chunks into a wave file, written off the caller's thread.
#include "TFWaveO.h"

#include "WaveFileStream.h"
#include "WaveStreamFactory.h"

namespace audio {

namespace {
constexpr uint16_t Mp3DefaultBits = 16;

TDSWaveFormat targetOf(TSaveFormat format, uint16_t mp3Setting) {
    TDSWaveFormat target;
    switch (format) {
    case TSaveFormat::PCM:
        target.SetTag(WAVE_FORMAT_PCM);
        break;
    case TSaveFormat::ADPCM:
        target.SetTag(WAVE_FORMAT_ADPCM);
        target.SetBits(4);
        break;
    case TSaveFormat::MP3:
        target.SetTag(WAVE_FORMAT_MPEGLAYER3);
        target.SetBits(mp3Setting);
        break;
    }
    return target;
}
} // namespace

void TWaveO::closeSave() {
    saveStream.reset(); // the copy thread drains, then the file's sizes are written
    saveActive = false;
}

void TWaveO::SetSaveToFile(const std::string& fileName) {
    std::lock_guard guard(lock);
    closeSave();
    saveToFile = fileName;
    if (fileName.empty())
        return;
    startThread();
    TDSWaveStreamFactory factory;
    factory.Threaded = true;
    TSaveFormat formatNow = saveFormat;
    for (;;) {
        factory.TargetFormat = targetOf(formatNow, mp3Setting);
        saveStream = OpenWaveWriter(factory, fileName, Format());
        if (saveStream || formatNow == TSaveFormat::PCM)
            break;
        // A compressed format that this system cannot write: fall back as the recorder does.
        if (formatNow == TSaveFormat::MP3 && mp3Setting == 0) {
            mp3Setting = Mp3DefaultBits;
            continue;
        }
        Trace(std::string(formatNow == TSaveFormat::MP3 ? "MP3" : "ADPCM") +
              " writing is not available here, saving as PCM: " + fileName);
        formatNow = TSaveFormat::PCM;
    }
    if (!saveStream) {
        Trace("WaveOut cannot save to file: " + fileName);
        saveToFile.clear();
        return;
    }
    saveActive = true;
}

} // namespace audio
