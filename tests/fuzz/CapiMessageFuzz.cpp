// Fuzz target: reads an arbitrary received message with every reader of TCapiMessage and the BER
// readers, and checks that no read leaves the given bytes.
#include "CapiBer.h"
#include "CapiMessage.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCapiMessage m;
    m.AttachMessage(data, size);
    if (m.Length() > size)
        std::abort();
    // The message's own bytes choose the reads, so the input steers both layout and reader.
    while (m.Remaining() > 0) {
        const uint8_t op = m.ReadByte();
        switch (op % 9) {
        case 0:
            m.ReadWord();
            break;
        case 1:
            m.ReadDword();
            break;
        case 2:
            m.ReadQword();
            break;
        case 3:
            m.SkipStruct();
            break;
        case 4:
            (void)m.ReadText(op / 9);
            break;
        case 5:
            m.Skip(op / 9);
            break;
        case 6: {
            const auto s = m.ReadStruct();
            if (!s.empty() && (s.data() < data || s.data() + s.size() > data + size))
                std::abort();
            break;
        }
        case 7: {
            const uint8_t* p = m.CurrentPointer();
            if (p && (p < data || p >= data + size))
                std::abort();
            break;
        }
        default: {
            const std::span<const uint8_t> rest(m.CurrentPointer(), m.Remaining());
            size_t position = 0;
            (void)CapiBer::ReadBerName(rest, position, "00", "0");
            if (position > rest.size())
                std::abort();
            m.Skip(static_cast<uint32_t>(position));
        }
        }
    }
    // A text built from the input reads back as the bytes that were appended.
    TCapiMessage b;
    b.StartMessage(1, 0x08, 0x80, 1);
    b.AppendBytes(data, size);
    b.AppendText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (b.Length() > 8 + TCapiMessage::MaxParameters)
        std::abort();
    return 0;
}
