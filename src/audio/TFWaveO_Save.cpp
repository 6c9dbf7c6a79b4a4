// TWaveO's copy of the played chunks into a wave file, written off the caller's thread.
#include "TFWaveO.h"

#include "WaveStreamFactory.h"

namespace audio {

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
    TSaveWriter writer = OpenSaveWriter(fileName, Format(), saveFormat, mp3Setting);
    if (!writer.Stream) {
        Trace("WaveOut cannot save to file: " + fileName);
        saveToFile.clear();
        return;
    }
    if (writer.Format != saveFormat)
        Trace(std::string(saveFormat == TSaveFormat::MP3 ? "MP3" : "ADPCM") +
              " writing is not available here, saving as PCM: " + fileName);
    saveStream = std::move(writer.Stream);
    saveActive = true;
}

} // namespace audio
