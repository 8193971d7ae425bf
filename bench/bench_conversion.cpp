// In-process speed of the conversion, of the rasteriser it cannot beat, and
// of bitmap loading. bench/README.md explains each figure.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "charart/bitmap.h"
#include "charart/bmp_reader.h"
#include "art/canvas.h"
#include "charart/art.h"
#include "fonts/font.h"
#include "charart/font_library.h"
#include "fonts/font_cache.h"
#include "fonts/fontconfig_setup.h"
#include "charart/image_writer.h"
#include "charart/settings.h"
#include "text/units.h"

using namespace charart;

namespace {

// Must match outlineLoadFlags() and the render mode in lib/fonts/font.cpp,
// or the floor measures a different rasterisation from the conversion's.
FT_Int32 floorLoadFlags(int pixelHeight)
{
    return pixelHeight <= 16 ? FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_HINTING : FT_LOAD_TARGET_LIGHT;
}
constexpr FT_Render_Mode kFloorRenderMode = FT_RENDER_MODE_NORMAL;

constexpr const char* kSizeNames[] = {"A", "B", "C", "D"};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// N units of Chinese: the usual sample text first (so 4 units are the
// default text), then the other ideographs of U+4E00..U+9FA5 in order, so
// every glyph is new to the cache: the costliest case for a cold
// conversion. bench/compare_peer.py builds the same texts.
std::string textOfUnits(int units)
{
    static const std::string sample =
        "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时";
    std::string text;
    std::set<char32_t> used;
    int count = 0;
    for (std::size_t pos = 0; pos < sample.size() && count < units; ++count) {
        const char32_t c = nextCodePoint(sample, pos);
        used.insert(c);
        appendUtf8(text, c);
    }
    std::vector<char32_t> pool;
    for (char32_t c = 0x4E00; c <= 0x9FA5; ++c)
        if (!used.contains(c))
            pool.push_back(c);
    for (std::size_t i = 0; count < units; ++i, ++count)
        appendUtf8(text, pool[i % pool.size()]);
    return text;
}

ConversionInputs inputsFor(const benchmark::State& state)
{
    ConversionInputs inputs;
    inputs.sizeChoice = int(state.range(0));
    inputs.text = textOfUnits(int(state.range(1)));
    return inputs;
}

void describe(benchmark::State& state, const ConversionInputs& inputs)
{
    const long long units = state.range(1);
    const long long pitch = sizeEntry(inputs.sizeChoice).cellPitch;
    state.SetLabel(std::string("size ") + kSizeNames[inputs.sizeChoice]);
    state.SetItemsProcessed(state.iterations() * units);
    state.counters["pixels/s"] =
        benchmark::Counter(double(units * pitch * pitch), benchmark::Counter::kIsIterationInvariantRate);
}

// The benchmarks' fonts, kept for the whole program as a window keeps its.
FontLibrary& benchFonts()
{
    static FontLibrary* const library = new FontLibrary(FontLibrary::forProgram());
    return *library;
}

ArtPlan planOf(const ConversionInputs& inputs, const DrawingOptions& options = {})
{
    return ArtPlan(benchFonts(), inputs, options);
}

// Rows as text, as every front end turns them, and then dropped.
class NullSink : public TextRows {
public:
    explicit NullSink(const ConversionInputs& inputs) : TextRows(inputs.foreground, inputs.background) {}
    void text(std::string_view row) override
    {
        benchmark::DoNotOptimize(row.data());
        bytes_ += row.size();
    }
    std::size_t bytes() const { return bytes_; }

private:
    std::size_t bytes_ = 0;
};

// The library's glyph cache keeps what earlier runs rendered, so one
// untimed conversion first makes every timed one a steady-state conversion,
// as in a window that converts again.
void warmUp(const ConversionInputs& inputs)
{
    NullSink sink(inputs);
    convert(planOf(inputs), sink);
}

void BM_DrawAndSample(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    warmUp(inputs);
    const ArtPlan plan = planOf(inputs);
    Bitmap surface = plan.blankSurface();
    for (auto _ : state) {
        NullSink sink(inputs);
        convert(plan, sink, {.drawing = &surface});
        benchmark::DoNotOptimize(sink.bytes());
    }
    describe(state, inputs);
}

void BM_ConvertOnBlank(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    warmUp(inputs);
    for (auto _ : state) {
        NullSink sink(inputs);
        convert(planOf(inputs), sink);
        benchmark::DoNotOptimize(sink.bytes());
    }
    describe(state, inputs);
}

// The command line's layouts on the blank surface, glyphs cached: the text
// as lines of 20 units laid as bands (`-H`, horizontal = 1), or the same
// units as one column (horizontal = 0). Units per second compare the two.
void BM_Banner(benchmark::State& state)
{
    const ConversionInputs column = inputsFor(state);
    ConversionInputs inputs = column;
    DrawingOptions options;
    options.grid.splitLines = true;
    options.grid.horizontal = state.range(2) != 0;
    if (options.grid.horizontal) {
        inputs.text.clear();
        const std::vector<std::string_view> units = splitUnits(column.text);
        for (std::size_t i = 0; i < units.size(); ++i)
            inputs.text.append(i % 20 == 0 && i > 0 ? "\n" : "").append(units[i]);
    }
    warmUp(inputs);
    for (auto _ : state) {
        NullSink sink(inputs);
        convert(planOf(inputs, options), sink);
        benchmark::DoNotOptimize(sink.bytes());
    }
    describe(state, inputs);
}

// A first conversion, as the command line does it once: a font library of
// its own (set up outside the timing), so faces are opened and every glyph
// rendered inside it.
void BM_ConvertOnBlankCold(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto fonts = std::make_unique<FontLibrary>(FontLibrary::forProgram());
        fonts->preferredFace(fontEntry(inputs.fontChoice).faceName);
        NullSink sink(inputs);
        state.ResumeTiming();
        convert(ArtPlan(*fonts, inputs), sink);
        benchmark::DoNotOptimize(sink.bytes());
        state.PauseTiming();
        fonts.reset();
        state.ResumeTiming();
    }
    describe(state, inputs);
}

// Drawing alone, from the warm glyph cache, without sampling.
void BM_TextOut(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    warmUp(inputs);
    Bitmap surface = planOf(inputs).blankSurface();
    Faces faces(benchFonts().cache(), fontEntry(inputs.fontChoice).faceName, std::nullopt,
                sizeEntry(inputs.sizeChoice).points, kDefaultPpi);
    Canvas canvas(surface, faces);
    const std::vector<std::string_view> units = splitUnits(inputs.text);
    const long long pitch = sizeEntry(inputs.sizeChoice).cellPitch;
    for (auto _ : state) {
        for (std::size_t i = 0; i < units.size(); ++i)
            canvas.textOut(0, (long long)i * pitch, units[i]);
        benchmark::ClobberMemory();
    }
    describe(state, inputs);
}

// What the floor rasterises: each character of the text with the face file
// the conversion draws it from.
struct FloorPlan {
    std::vector<std::pair<std::string, int>> faces;  // file and index
    std::vector<std::pair<std::size_t, char32_t>> glyphs;  // face number, character
    int pixelHeight = 0;
};

FloorPlan planFloor(const ConversionInputs& inputs)
{
    FloorPlan plan;
    plan.pixelHeight = characterHeight(sizeEntry(inputs.sizeChoice).points, kDefaultPpi);
    std::shared_ptr<Font> font = benchFonts().cache().font(fontEntry(inputs.fontChoice).faceName, plan.pixelHeight);
    for (std::size_t pos = 0; pos < inputs.text.size();) {
        const char32_t c = nextCodePoint(inputs.text, pos);
        const FaceSource& source = font->faceFor(c);
        const auto key = std::make_pair(source.file, source.index);
        auto found = std::find(plan.faces.begin(), plan.faces.end(), key);
        if (found == plan.faces.end())
            found = plan.faces.insert(found, key);
        plan.glyphs.emplace_back(std::size_t(found - plan.faces.begin()), c);
    }
    return plan;
}

// Opened and sized the way lib/fonts/font.cpp opens its faces.
std::vector<FT_Face> openFaces(const FloorPlan& plan)
{
    static const FreeTypeLibrary library = openFreeType();
    std::vector<FT_Face> opened;
    for (const auto& [file, index] : plan.faces) {
        FT_Face face = nullptr;
        if (FT_New_Face(library.get(), file.c_str(), index, &face) != 0)
            throw std::runtime_error("cannot open " + file);
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(plan.pixelHeight)) != 0 && face->num_fixed_sizes > 0)
            FT_Select_Size(face, 0);
        opened.push_back(face);
    }
    return opened;
}

void closeFaces(const std::vector<FT_Face>& faces)
{
    for (FT_Face face : faces)
        FT_Done_Face(face);
}

void rasterise(const FloorPlan& plan, const std::vector<FT_Face>& faces)
{
    const FT_Int32 loadFlags = floorLoadFlags(plan.pixelHeight);
    for (const auto& [face, c] : plan.glyphs) {
        // A glyph from an embedded bitmap strike comes ready; an outline is
        // rendered, as lib/fonts/font.cpp does.
        const FT_GlyphSlot slot = faces[face]->glyph;
        if (FT_Load_Char(faces[face], FT_ULong(c), loadFlags) == 0 && slot->format != FT_GLYPH_FORMAT_BITMAP)
            FT_Render_Glyph(slot, kFloorRenderMode);
        benchmark::DoNotOptimize(slot->bitmap.buffer);
    }
}

// The floor: FreeType loading and rendering every character of the text
// from the face the conversion picks for it, with nothing cached, drawn or
// sampled, on faces opened beforehand.
void BM_RasteriseFloor(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    const FloorPlan plan = planFloor(inputs);
    const std::vector<FT_Face> faces = openFaces(plan);
    for (auto _ : state)
        rasterise(plan, faces);
    closeFaces(faces);
    describe(state, inputs);
}

// The floor for a first conversion: the rasteriser also has to open its
// faces and set their size each time.
void BM_RasteriseFloorOpening(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    const FloorPlan plan = planFloor(inputs);
    for (auto _ : state) {
        const std::vector<FT_Face> faces = openFaces(plan);
        rasterise(plan, faces);
        // Untimed, as the cold conversion's teardown is.
        state.PauseTiming();
        closeFaces(faces);
        state.ResumeTiming();
    }
    describe(state, inputs);
}

// The glyph cache filling up: a new font each iteration (opened outside
// the timing) asked for every character of the text, so the difference to
// the floor is what choosing a face, copying and keeping glyphs adds.
void BM_GlyphsCold(benchmark::State& state)
{
    const ConversionInputs inputs = inputsFor(state);
    FontCache& fonts = benchFonts().cache();
    const int pixelHeight = characterHeight(sizeEntry(inputs.sizeChoice).points, kDefaultPpi);
    const auto faces = std::make_shared<FaceList>(fonts.resolve(fontEntry(inputs.fontChoice).faceName));
    const FreeTypeLibrary library = openFreeType();
    std::vector<char32_t> characters;
    for (std::size_t pos = 0; pos < inputs.text.size();)
        characters.push_back(nextCodePoint(inputs.text, pos));
    for (auto _ : state) {
        state.PauseTiming();
        auto font = std::make_unique<Font>(library, faces, pixelHeight);
        state.ResumeTiming();
        for (char32_t c : characters)
            benchmark::DoNotOptimize(font->glyph(c)->bits.data());
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
    describe(state, inputs);
}

// A folder made for the run and removed at exit.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* what)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What a process pays before its first glyph, the first time it runs:
// reading fontconfig's configuration and caches, finding the default
// name's preferred face, opening it and measuring its ideographs.
void BM_FontStartup(benchmark::State& state)
{
    const FontConfigurationFiles configuration = findFontConfiguration();
    const ConversionInputs inputs;
    const int pixelHeight = characterHeight(sizeEntry(inputs.sizeChoice).points, kDefaultPpi);
    for (auto _ : state) {
        FontCache fonts(configuration);
        benchmark::DoNotOptimize(fonts.font(fontEntry(inputs.fontChoice).faceName, pixelHeight)->ascent());
    }
}

// Pictures to load, written once per run into a folder removed at exit.
class Pictures {
public:
    static Pictures& get()
    {
        static Pictures pictures;
        return pictures;
    }
    const std::string& path(int width, int height)
    {
        const auto key = std::make_pair(width, height);
        auto found = paths_.find(key);
        if (found == paths_.end()) {
            const std::string file =
                folder_.path() + "/white-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
            writeImage(Bitmap(width, height), file);
            found = paths_.emplace(key, file).first;
        }
        return found->second;
    }

private:
    Pictures() : folder_("charart-bench") {}
    TemporaryFolder folder_;
    std::map<std::pair<int, int>, std::string> paths_;
};

void BM_DecodeBmp(benchmark::State& state)
{
    const std::string& path = Pictures::get().path(int(state.range(0)), int(state.range(1)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    for (auto _ : state) {
        Bitmap picture = decodeBmp(bytes);
        benchmark::DoNotOptimize(picture.row(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_ReadBmpFile(benchmark::State& state)
{
    const std::string& path = Pictures::get().path(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        Bitmap picture = readBmpFile(path);
        benchmark::DoNotOptimize(picture.row(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(path)));
}

// The same file through a pipe, as `-b /dev/stdin` reads it: a writer
// thread hands the bytes over in the pipe's own pieces.
void BM_ReadBmpPipe(benchmark::State& state)
{
    const std::string& path = Pictures::get().path(int(state.range(0)), int(state.range(1)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    for (auto _ : state) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        std::thread writer([&bytes, fd = ends[1]] {
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
                if (wrote <= 0)
                    break;
                done += std::size_t(wrote);
            }
            close(fd);
        });
        Bitmap picture = readBmpFile("/proc/self/fd/" + std::to_string(ends[0]));
        benchmark::DoNotOptimize(picture.row(0));
        writer.join();
        close(ends[0]);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

const std::vector<std::vector<std::int64_t>> kConversionArgs = {{0, 1, 2, 3}, {4, 100, 2000}};

}  // namespace

BENCHMARK(BM_DrawAndSample)->ArgsProduct(kConversionArgs)->ArgNames({"size", "units"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertOnBlank)->ArgsProduct(kConversionArgs)->ArgNames({"size", "units"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Banner)
    ->ArgsProduct({{0, 3}, {2000, 20000}, {0, 1}})
    ->ArgNames({"size", "units", "horizontal"})
    ->Unit(benchmark::kMillisecond);
// Each iteration sets up a font library untimed, so keep the count small.
BENCHMARK(BM_ConvertOnBlankCold)
    ->ArgsProduct(kConversionArgs)
    ->ArgNames({"size", "units"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(15);
BENCHMARK(BM_TextOut)->ArgsProduct(kConversionArgs)->ArgNames({"size", "units"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasteriseFloor)->ArgsProduct(kConversionArgs)->ArgNames({"size", "units"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RasteriseFloorOpening)->ArgsProduct(kConversionArgs)->ArgNames({"size", "units"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphsCold)
    ->ArgsProduct(kConversionArgs)
    ->ArgNames({"size", "units"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(15);
BENCHMARK(BM_FontStartup)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DecodeBmp)->Args({64, 640})->Args({64, 80000})->Args({4096, 4096})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBmpFile)->Args({64, 640})->Args({64, 80000})->Args({4096, 4096})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBmpPipe)->Args({64, 80000})->Args({4096, 4096})->Args({4096, 16384})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
