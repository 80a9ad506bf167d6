/*
 * Plays a melody into 16-bit samples and packs such samples as raw bytes or as an Ogg Vorbis
 * stream. synthesise adds the voices into one buffer of doubles, shaping the output of wave with
 * an envelope, and converts to integers at the end, so nothing is rounded while mixing.
 * encodeVorbis feeds the encoder in chunks and passes its packets through an Ogg stream, whose
 * pages are appended to the result.
 */
#include "tools/content/Music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// Phase counts cycles, and its fraction picks the point in the wave. The triangle rises from -1 at
// 0 to 1 at 0.5 and falls back, so 0.75 gives 0. Any other kind is noise, which ignores the phase:
// the caller's state advances one step per sample, and 15 of its bits are scaled to -1 to 1.
double wave(const std::string& kind, double phase, uint32_t* noise)
{
    const double p = phase - std::floor(phase);
    if (kind == "square")
        return p < 0.5 ? 1.0 : -1.0;
    if (kind == "triangle")
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    if (kind == "sine")
        return std::sin(2.0 * Pi * p);
    *noise = *noise * 1103515245u + 12345u;
    return static_cast<double>((*noise >> 16) & 0x7FFF) / 16383.5 - 1.0;
}

}  // namespace

std::vector<int16_t> synthesise(const Melody& melody)
{
    // A tempo of 120 gives 8000 * 60 / 120 = 4000 samples a beat. The tempo must not be zero.
    const double samplesPerBeat = Music_Rate * 60.0 / melody.myTempo;
    size_t length = 0;
    for (const Voice& voice : melody.myVoices) {
        double beats = 0.0;
        for (const Note& n : voice.myNotes)
            beats += n.myBeats;
        // The longest voice sets the length of a pass; shorter ones stay silent until the next
        // repeat.
        length = std::max(length, static_cast<size_t>(beats * samplesPerBeat + 0.5));
    }
    std::vector<double> mix(length * static_cast<size_t>(melody.myRepeat), 0.0);
    for (const Voice& voice : melody.myVoices) {
        // Seeded once per voice, so the noise runs on through the repeats.
        uint32_t noise = 0x1234567u;
        const double volume = voice.myVolume / 100.0;
        for (int32_t r = 0; r < melody.myRepeat; ++r) {
            double start = static_cast<double>(length) * r;
            for (const Note& n : voice.myNotes) {
                // start keeps its fraction and is rounded per note, so rounding errors do not add
                // up along a voice.
                const size_t first = static_cast<size_t>(start + 0.5);
                const size_t count = static_cast<size_t>(n.myBeats * samplesPerBeat + 0.5);
                start += n.myBeats * samplesPerBeat;
                // A rest adds no sound, but start has already moved past it.
                if (n.myMidi < 0)
                    continue;
                // Note 69 is 440 Hz, and twelve steps double it: note 81 is 880 Hz.
                const double frequency = 440.0 * std::pow(2.0, (n.myMidi - 69) / 12.0);
                // A short attack, a gentle decay and a release before the next note.
                const size_t attack = std::min<size_t>(count / 4, 80), release = std::min<size_t>(count / 3, 400);
                // At 8 kHz the ramps last at most 10 ms and 50 ms; short notes get a quarter and a
                // third of their length, so the ramps do not meet. The size test stops a last note
                // that rounds past the buffer.
                for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
                    double envelope = 1.0 - 0.35 * static_cast<double>(i) / static_cast<double>(count);
                    // Under four samples attack is 0 and this branch, with its division, is
                    // skipped. The release behaves alike.
                    if (i < attack)
                        envelope *= static_cast<double>(i) / static_cast<double>(attack);
                    if (i + release > count)
                        envelope *= static_cast<double>(count - i) / static_cast<double>(release);
                    const double phase = frequency * static_cast<double>(i) / Music_Rate;
                    mix[first + i] += volume * envelope * wave(voice.myWave, phase, &noise);
                }
            }
        }
    }
    std::vector<int16_t> out(mix.size());
    // The factor 0.3 leaves headroom: three voices at full volume peak at 0.9, while four could
    // reach 1.2 and be clipped.
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * 0.3, -1.0, 1.0) * 32000.0));
    return out;
}

// The low byte goes first whatever the host's byte order: -2 becomes FE FF.
std::vector<uint8_t> pcmBytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

std::vector<uint8_t> encodeVorbis(const std::vector<int16_t>& samples, std::string* error)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, Music_Rate, 0.4f) != 0) {
        vorbis_info_clear(&info);
        *error = "the Vorbis encoder refuses mono at 8 kHz";
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x51564C31);  // fixed serial: the same input gives the same bytes
    ogg_page page;
    ogg_packet packet;
    const auto pageOut = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing ends the page after the three headers, because Vorbis audio has to begin on a fresh
    // one.
    while (ogg_stream_flush(&stream, &page) != 0)
        pageOut(page);

    const size_t chunk = 1024;
    // Runs one round past the last sample. n is then 0, which tells the encoder that the stream
    // ends and makes it hand over its remaining blocks.
    for (size_t at = 0;; at += chunk) {
        const size_t n = at < samples.size() ? std::min(chunk, samples.size() - at) : 0;
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                buffer[0][i] = samples[at + i] / 32768.0f;
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // The packet is null because the bitrate engine delivers the packets below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    pageOut(page);
            }
        }
        if (n == 0)
            break;
    }
    // pageout hands over pages once they are full enough, so the last partial one is forced out
    // here.
    while (ogg_stream_flush(&stream, &page) != 0)
        pageOut(page);
    // The block and the dsp state depend on info, so it is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
