// Wrapping a 4 KB text into a 240-pixel column, and wrapping and drawing it, against measuring
// the whole text once with the same font. Prints the ratio of wrapping to the single measure.
#include "draw2d/Font.h"
#include "draw2d/FontFace.h"
#include "draw2d/GlyphCanvas.h"
#include "draw2d/TextLayout.h"
#include "tools/writer/ArchiveWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Times three jobs on the same 4096-character text and bitmap font: measuring it whole, wrapping
// it to the column, and wrapping it then drawing each line. Font and text are built on first use
// and shared, so every job sees the same input. Drawing goes to a canvas that only adds up
// numbers, which leaves pixel copying out of the figure. main runs the jobs through RatioReporter
// and divides the two wrapping times by the measuring time.
constexpr int32_t ColumnWidth = 240;
constexpr size_t TextSize = 4096;

// Printable ASCII with advances from 3 to 7, one pixel of spacing; space is a special.
BitmapFont& benchFont()
{
    static BitmapFont font;
    static bool loaded = false;
    if (!loaded) {
        FontWriter w;
        w.metrics(10, 2, 1);
        // Covers the 94 characters '!' to '~'. The last argument cycles with the code: 'a' is 97,
        // 97 % 5 = 2, so it gets 5.
        for (uint16_t c = 33; c < 127; ++c)
            w.glyph(c, static_cast<int16_t>(8 * (c - 33)), 0, 7, 10, 0, 0, static_cast<int8_t>(3 + c % 5));
        w.special(u' ', 3);
        const Bytes bytes = w.build();
        font.load(bytes.data(), static_cast<int32_t>(bytes.size()));
        loaded = true;
    }
    return font;
}

// Words of 2 to 9 letters, a newline now and then.
const std::u16string& benchText()
{
    static std::u16string text;
    if (text.empty()) {
        std::mt19937 random(12345);
        while (text.size() < TextSize) {
            const int32_t length = 2 + static_cast<int32_t>(random() % 8);
            for (int32_t i = 0; i < length; ++i)
                text.push_back(static_cast<char16_t>(u'a' + random() % 26));
            text.push_back(random() % 40 == 0 ? u'\n' : u' ');
        }
        // The loop adds whole words and can overshoot: from 4095, a word of 9 and its separator
        // reach 4105. The cut makes the length exactly TextSize.
        text.resize(TextSize);
    }
    return text;
}

// Counts the glyphs a draw would copy.
class CountingCanvas : public GlyphCanvas {
public:
    void pushMatrix() override {}
    void popMatrix() override {}
    void translate(int32_t x, int32_t) override { myChecksum += x; }
    void drawImage(Object*, int32_t, const Rect16* source) override { myChecksum += source->w; }
    // Reports a size wide enough for the font's glyph cells, the last of which starts at 8 * 93 =
    // 744.
    bool imageSize(Object*, int32_t* width, int32_t* height) override
    {
        *width = 1024;
        *height = 16;
        return true;
    }
    // A sum of x translations and source widths rather than a count of glyphs. It gives the
    // drawing a result that can be observed, so the work is not optimised away.
    int64_t myChecksum = 0;
};

void measureOnce(benchmark::State& state)
{
    BitmapFont& font = benchFont();
    const std::u16string& text = benchText();
    for (auto _ : state)
        benchmark::DoNotOptimize(font.measure(text.c_str(), -1, -1, nullptr));
}

void wrap(benchmark::State& state)
{
    Font font(&benchFont());
    const std::u16string& text = benchText();
    for (auto _ : state) {
        // The array is destroyed at the end of each iteration, so building and freeing the lines
        // are both part of the time.
        Array<ValueString> lines = wrapText(text.c_str(), ColumnWidth, &font);
        benchmark::DoNotOptimize(lines.data());
    }
}

void wrapAndDraw(benchmark::State& state)
{
    BitmapFont& face = benchFont();
    int image = 0;
    // The address of a local int serves as the image; CountingCanvas ignores that argument in both
    // methods that receive it.
    face.setImage(reinterpret_cast<Object*>(&image));
    CountingCanvas canvas;
    GlyphCanvas* previous = setGlyphCanvas(&canvas);
    Font font(&face);
    const std::u16string& text = benchText();
    for (auto _ : state) {
        Array<ValueString> lines = wrapText(text.c_str(), ColumnWidth, &font);
        // Line i is drawn at y = i * lineHeight, starting from x = 0.
        for (int32_t i = 0; i < lines.length(); ++i)
            face.draw(lines.at(i)->chars(), -1, 0, i * face.lineHeight(), -1, -1);
    }
    benchmark::DoNotOptimize(canvas.myChecksum);
    // The canvas and the image are locals, while the installed canvas and the shared font outlive
    // this function. Both pointers are put back here so that neither is left dangling.
    setGlyphCanvas(previous);
    face.setImage(nullptr);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregate rows from repetitions are skipped, and the iteration test avoids dividing
            // by zero. Times are stored as seconds per iteration.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                myTimes[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> myTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    // These names are the keys that main looks up after the run, so a renamed benchmark must be
    // changed in both places.
    benchmark::RegisterBenchmark("MeasureOnce", measureOnce)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Wrap", wrap)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WrapAndDraw", wrapAndDraw)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto measure = reporter.myTimes.find("MeasureOnce");
    const auto wrapped = reporter.myTimes.find("Wrap");
    const auto drawn = reporter.myTimes.find("WrapAndDraw");
    // Without a measuring time there is nothing to divide by, so neither ratio is printed. Each
    // wrapping job is checked separately because a filter may have left it out.
    if (measure != reporter.myTimes.end() && measure->second > 0) {
        if (wrapped != reporter.myTimes.end())
            std::printf("ratio Wrap / MeasureOnce: %.3f (goal: at most 3)\n", wrapped->second / measure->second);
        if (drawn != reporter.myTimes.end())
            std::printf("ratio WrapAndDraw / MeasureOnce: %.3f\n", drawn->second / measure->second);
    }
    return 0;
}
