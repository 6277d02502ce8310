#include "AudioFiles.h"

#include <cmath>
#include <cstring>

namespace auralith::render
{
namespace
{
constexpr int formatPcm = 1, formatFloat = 3, formatExtensible = 0xfffe;

/** What the header of a RIFF WAVE file says about its samples. */
struct WavLayout
{
    bool isWav = false;
    int formatTag = 0; ///< for WAVE_FORMAT_EXTENSIBLE, the tag of its sub-format
    int channels = 0, bitsPerSample = 0;
    double sampleRate = 0.0;
    juce::int64 dataStart = 0, dataBytes = -1;
};

/** Reads the chunks of a RIFF WAVE header up to its data chunk. */
WavLayout inspectWav (const juce::File& file)
{
    WavLayout layout;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return layout;
    const auto riff = in.readInt(), riffSize = in.readInt(), wave = in.readInt();
    juce::ignoreUnused (riffSize);
    const bool rf64 = riff == (int) juce::ByteOrder::littleEndianInt ("RF64");
    if ((riff != (int) juce::ByteOrder::littleEndianInt ("RIFF") && ! rf64)
        || wave != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return layout;
    layout.isWav = true;

    juce::int64 rf64DataBytes = -1;
    while (! in.isExhausted())
    {
        const auto id = in.readInt();
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        if (id == (int) juce::ByteOrder::littleEndianInt ("ds64"))
        {
            in.readInt64(); // the RIFF size
            rf64DataBytes = in.readInt64();
        }
        else if (id == (int) juce::ByteOrder::littleEndianInt ("fmt "))
        {
            layout.formatTag = (juce::uint16) in.readShort();
            layout.channels = (juce::uint16) in.readShort();
            layout.sampleRate = (juce::uint32) in.readInt();
            in.readInt(); // bytes per second
            in.readShort(); // bytes per frame
            layout.bitsPerSample = (juce::uint16) in.readShort();
            if (layout.formatTag == formatExtensible && size >= 40)
            {
                in.skipNextBytes (8); // extension size, valid bits, channel mask
                layout.formatTag = (juce::uint16) in.readShort(); // the sub-format GUID starts with the tag
            }
        }
        else if (id == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            layout.dataStart = start;
            layout.dataBytes = rf64 && size == 0xffffffff ? rf64DataBytes : size;
            break;
        }
        in.setPosition (start + size + (size & 1));
    }
    return layout;
}

/** A name for a WAV sample encoding that is not PCM or float. */
juce::String encodingName (int formatTag)
{
    switch (formatTag)
    {
        case 0x0002:
            return "Microsoft ADPCM";
        case 0x0006:
            return "A-law";
        case 0x0007:
            return juce::String (juce::CharPointer_UTF8 ("\xc2\xb5-law"));
        case 0x0011:
            return "IMA ADPCM";
        case 0x0050:
            return "MPEG";
        case 0x0055:
            return "MPEG layer 3";
        default:
            return "format tag 0x" + juce::String::toHexString (formatTag).paddedLeft ('0', 4);
    }
}

/** Passes reads through and notes where the data ran out: the framework's readers fill a short
    read with silence and report success. */
class EndWatchingStream final : public juce::InputStream
{
public:
    explicit EndWatchingStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    int read (void* destination, int bytes) override
    {
        if (blockStart < 0)
            blockStart = source->getPosition();
        const int got = source->read (destination, bytes);
        if (got < bytes && end < 0)
            end = source->getPosition();
        if (got <= 0 && bytes > 0)
            ranDry = true;
        return got;
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override
    {
        // The FLAC decoder asks this before every read it makes.
        const bool exhausted = source->isExhausted();
        ranDry = ranDry || exhausted;
        return exhausted;
    }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 p) override { return source->setPosition (p); }

    /** Starts a new block of samples: the next read is its first. */
    void startBlock() { blockStart = -1; }
    /** Forgets what reading the header ran into (trying one format after another may read past
        the end of a short file). */
    void forgetHeader()
    {
        end = -1;
        ranDry = false;
    }
    /** True once a read found no bytes left or the reader asked whether any were: a decoder
        that wants more than the file holds was promised samples the file does not have. */
    bool hasRunDry() const { return ranDry; }
    /** Bytes of the current block that were in the file, or -1 when it was all there. */
    juce::int64 bytesThere() const { return end < 0 ? -1 : juce::jmax ((juce::int64) 0, end - blockStart); }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 blockStart = -1, end = -1;
    bool ranDry = false;
};
} // namespace

/** Either the framework's reader for the file, or (for 64-bit float WAV, which it refuses) a
    plain reader of the samples. */
struct AudioFileInput::Source
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    EndWatchingStream* watcher = nullptr; ///< owned by `reader`
    int bytesPerFrame = 0; ///< 0 for a compressed format (no end check)

    std::unique_ptr<juce::FileInputStream> doubles; ///< 64-bit float samples
    WavLayout layout;

    juce::int64 announced = 0, done = 0;
    bool ended = false;
};

AudioFileInput::AudioFileInput() = default;
AudioFileInput::~AudioFileInput() = default;

juce::String AudioFileInput::open (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (auto reason = unreadableReason (file); reason.isNotEmpty())
        return "cannot read " + path + ": " + reason;

    auto s = std::make_unique<Source>();
    const auto layout = inspectWav (file);
    if (layout.isWav && layout.formatTag == formatFloat && layout.bitsPerSample == 64 && layout.dataBytes >= 0)
    {
        s->layout = layout;
        s->doubles = std::make_unique<juce::FileInputStream> (file);
        if (! s->doubles->openedOk() || ! s->doubles->setPosition (layout.dataStart))
            return "cannot read " + path;
        s->announced = layout.dataBytes / (8 * juce::jmax (1, layout.channels));
    }
    else if (layout.isWav && layout.formatTag != formatPcm && layout.formatTag != formatFloat)
    {
        return "cannot read " + path + ": unsupported WAV encoding (" + encodingName (layout.formatTag)
               + "); PCM and float WAV files can be read";
    }
    else
    {
        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);

        auto watcher = std::make_unique<EndWatchingStream> (file.createInputStream());
        s->watcher = watcher.get();
        s->reader.reset (formats.createReaderFor (std::move (watcher)));
        if (s->reader == nullptr)
            return "cannot read " + path + ": not a WAV, AIFF or FLAC file that can be decoded";
        s->watcher->forgetHeader();
        if (! s->reader->getFormatName().containsIgnoreCase ("FLAC"))
            s->bytesPerFrame = (int) (s->reader->numChannels * s->reader->bitsPerSample / 8);
        s->announced = s->reader->lengthInSamples;
    }

    const int channels = s->reader != nullptr ? (int) s->reader->numChannels : layout.channels;
    const double rate = s->reader != nullptr ? s->reader->sampleRate : layout.sampleRate;
    if (channels < 1 || channels > 2)
        return "cannot use " + path + ": it has " + juce::String (channels)
               + " channels; only mono and stereo are supported";
    if (! (rate >= lowestSampleRate && rate <= highestSampleRate))
        return "cannot use " + path + ": its sample rate " + juce::String (rate) + " Hz is outside "
               + juce::String (lowestSampleRate) + " .. " + juce::String (highestSampleRate) + " Hz";
    if (s->announced < 0)
        return "cannot use " + path + ": its header gives a negative length";

    source = std::move (s);
    return {};
}

double AudioFileInput::getSampleRate() const
{
    return source->reader != nullptr ? source->reader->sampleRate : source->layout.sampleRate;
}

int AudioFileInput::getNumChannels() const
{
    return source->reader != nullptr ? (int) source->reader->numChannels : source->layout.channels;
}

juce::int64 AudioFileInput::getAnnouncedLength() const
{
    return source->announced;
}

bool AudioFileInput::endedEarly() const
{
    return source->ended;
}

int AudioFileInput::read (juce::AudioBuffer<float>& destination, int numSamples)
{
    auto& s = *source;
    const int wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, s.announced - s.done);
    if (s.ended || wanted == 0)
        return 0;

    int got = wanted;
    if (s.reader != nullptr)
    {
        s.watcher->startBlock();
        const bool ok = s.reader->read (&destination, 0, wanted, s.done, true, getNumChannels() > 1);
        if (const auto there = s.watcher->bytesThere(); s.bytesPerFrame > 0 && there >= 0)
            got = (int) juce::jmin ((juce::int64) wanted, there / s.bytesPerFrame);
        if (! ok)
            got = 0;
        // A compressed file has no byte count per sample: where in the block its data ended is
        // unknown, so the block is kept (its end may be silence) and the input ends after it.
        if (s.bytesPerFrame == 0 && s.watcher->hasRunDry())
            s.ended = true;
    }
    else
    {
        const int channels = s.layout.channels;
        juce::HeapBlock<double> samples ((size_t) wanted * (size_t) channels);
        const auto bytes = s.doubles->read (samples.get(), wanted * channels * (int) sizeof (double));
        got = juce::jmax (0, bytes) / (channels * (int) sizeof (double));
        for (int i = 0; i < got; ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                auto bits = juce::ByteOrder::swapIfBigEndian (juce::readUnaligned<juce::uint64> (samples.get() + i * channels + ch));
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                destination.setSample (ch, i, (float) value);
            }
    }

    s.done += got;
    s.ended = s.ended || got < wanted;
    return got;
}

juce::String WavFileOutput::open (PendingOutputs& outputs, const juce::File& target, double sampleRate, int channels,
                                  int bitsPerSample)
{
    juce::String error;
    auto stream = outputs.open (target, error);
    if (stream == nullptr)
        return error;

    // The WAV writer takes 32 bits as IEEE float.
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit WAV file";
    stream.release(); // the writer owns the stream now
    return {};
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = audio.getSample (ch, i);
            if (std::isfinite (sample))
                peak = juce::jmax (peak, std::abs (sample));
            else
                ++nonFinite;
        }
    return writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
}

juce::String writePngFile (PendingOutputs& outputs, const juce::File& target, const juce::Image& image)
{
    juce::String error;
    auto stream = outputs.open (target, error);
    juce::PNGImageFormat png;
    if (stream != nullptr && ! png.writeImageToStream (image, *stream))
        error = "cannot write " + target.getFullPathName();
    return error;
}
} // namespace auralith::render
