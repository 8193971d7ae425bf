// How long a click on 开始转换 keeps the window busy on long text, how soon
// the rows reach the clipboard, where that time goes, how long the box then
// takes to fill from the event loop and the longest the window waits for
// its turn meanwhile. Run it with QT_QPA_PLATFORM=offscreen;
// bench/README.md gives the figures.
//
// charart_bench_window [--runs N] [--units N[,N...]]

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "application.h"
#include "clipboard.h"
#include "font_configuration.h"
#include "charart/art.h"
#include "main.h"
#include "memo.h"
#include "byte_array_sink.h"
#include "charart/request.h"
#include "window_request.h"
#include "text/units.h"

using namespace charart;

namespace {

// The project's sample text, repeated: real text repeats its characters,
// so after the first click every glyph is cached and the click costs what
// the rows and the box cost.
std::string sampleText(int units)
{
    static constexpr std::string_view sample =
        "墨韵书坊天地人和春夏秋冬山水风月的一是不了我在有他这中大来上个到说们为子和你出道也时";
    std::string text;
    std::size_t pos = 0;
    for (int i = 0; i < units; ++i) {
        if (pos == sample.size())
            pos = 0;
        const std::size_t start = pos;
        nextCodePoint(sample, pos);
        text += sample.substr(start, pos - start);
    }
    return text;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The process's CPU time: on a busy machine the wall time also counts
// whatever else ran meanwhile.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The desktop clipboard, noting when the click reaches it and how long
// taking it lasts.
class TimedClipboard final : public ui::Clipboard {
public:
    bool putText(const QByteArray& utf8) override
    {
        reachedMs = msSince(click);
        QElapsedTimer timer;
        timer.start();
        const bool taken = system_.putText(utf8);
        tookMs = msSince(timer);
        return taken;
    }

    QElapsedTimer click;  // started as the button is pressed
    double reachedMs = 0;
    double tookMs = 0;

private:
    ui::SystemClipboard system_;
};

// Notes that a widget has been sent a paint event. The event is dispatched
// inside one processEvents() call, so once that call returns the widget
// has painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Serves the window until `watch` has seen a paint event; false if that
// takes longer than a minute.
bool serveUntilPainted(PaintWatch& watch)
{
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted) {
        if (limit.elapsed() > 60'000)
            return false;
        // One pass at a time: given a time to fill, processEvents() would go
        // on running the box's slices after the paint.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Serves the window until the box has taken the last of its rows; the
// longest time between two turns of a 1 ms timer meanwhile is how long a
// user or a client asking for the selection may have waited. False if the
// fill takes longer than two minutes.
bool serveUntilFilled(const ui::Memo& box, double& longestWaitMs)
{
    QElapsedTimer limit, sinceTick;
    limit.start();
    sinceTick.start();
    longestWaitMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestWaitMs = std::max(longestWaitMs, msSince(sinceTick));
        sinceTick.start();
    });
    tick.start(1);
    while (box.isFilling()) {
        if (limit.elapsed() > 120'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

struct ClickFigures {
    double clickMs = 0;         // button press to the handler's return
    double clickCpuMs = 0;
    double beforeClipboardMs = 0;  // of which: conversion, the picture
    double clipboardMs = 0;     // of which: taking the clipboard
    double paintMs = 0;         // after the click, until the box has painted
    double filledMs = 0;        // after the click, until the box holds every row
    double longestWaitMs = 0;   // meanwhile, the longest the event loop was kept from a turn
    qsizetype rows = 0;
    qsizetype textLength = 0;   // UTF-16 units in the box
};

// Replays the click's steps one by one on the same window and inputs.
struct StepFigures {
    double convertMs = 0;       // the conversion, rows dropped
    double convertToTextMs = 0; // the conversion, rows gathered into the result's bytes
    double clearMs = 0;         // emptying the box
    double firstRowsMs = 0;     // the box showing the first rows (Memo::fill returning)
    double fillMs = 0;          // the box taking the whole text, a slice at a time
    double readBackMs = 0;      // the box's text read back, which the click does not do
    double clipboardMs = 0;     // the desktop clipboard taking the text
    double paintMs = 0;         // then until the box has painted
};

class DroppedRows final : public RowSink {
public:
    void row(const MaskRow&) override {}
};

// What the box must end up holding, gathered the plain way: every row, then
// CR LF.
class PlainRows final : public TextRows {
public:
    explicit PlainRows(const ConversionInputs& inputs) : TextRows(inputs.foreground, inputs.background) {}
    void text(std::string_view row) override
    {
        all += QString::fromUtf8(row.data(), qsizetype(row.size()));
        all += u"\r\n";
    }
    QString all;
};

ConversionInputs inputsOf(const TForm1& form)
{
    ConversionInputs inputs;
    inputs.text = form.Edit1->text().toStdString();
    inputs.foreground = form.Edit2->text().toStdString();
    inputs.background = form.Edit3->text().toStdString();
    inputs.fontChoice = form.rg1->itemIndex();
    inputs.sizeChoice = form.RadioGroup1->itemIndex();
    return inputs;
}

DrawingOptions optionsOf(const TForm1& form)
{
    DrawingOptions options;
    options.ppi = form.ppi();
    const QColor ink = form.palette().color(QPalette::WindowText);
    options.ink = makeColour(std::uint8_t(ink.red()), std::uint8_t(ink.green()), std::uint8_t(ink.blue()));
    options.picture.path = "back.bmp";
    return options;
}

ClickFigures click(TForm1& form, TimedClipboard& clipboard, PaintWatch& watch, const QString& expected)
{
    ClickFigures figures;
    watch.painted = false;

    const double cpuBefore = cpuMs();
    clipboard.click.start();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // The button hands the click to Button1Click through the event queue.
    QCoreApplication::sendPostedEvents(&form, QEvent::MetaCall);
    figures.clickMs = msSince(clipboard.click);
    figures.clickCpuMs = cpuMs() - cpuBefore;
    figures.beforeClipboardMs = clipboard.reachedMs;
    figures.clipboardMs = clipboard.tookMs;

    QElapsedTimer paint;
    paint.start();
    if (!serveUntilPainted(watch)) {
        std::fprintf(stderr, "the box never painted after the click\n");
        std::exit(1);
    }
    figures.paintMs = msSince(paint);
    if (!serveUntilFilled(*form.Memo1, figures.longestWaitMs)) {
        std::fprintf(stderr, "the box was never filled\n");
        std::exit(1);
    }
    figures.filledMs = msSince(paint);

    const QString text = form.Memo1->text();
    if (text != expected || QGuiApplication::clipboard()->text() != expected) {
        std::fprintf(stderr, "the box or the clipboard does not hold the rows\n");
        std::exit(1);
    }
    figures.textLength = text.size();
    figures.rows = text.count(u"\r\n");
    return figures;
}

StepFigures replaySteps(TForm1& form, PaintWatch& watch)
{
    StepFigures figures;
    const ConversionInputs inputs = inputsOf(form);
    const DrawingOptions options = optionsOf(form);
    QElapsedTimer timer;

    {
        Bitmap picture;
        DroppedRows rows;
        timer.start();
        convert(ArtPlan(ui::programFonts(), inputs, options), rows, {.drawing = &picture});
        figures.convertMs = msSince(timer);
    }
    Bitmap picture;
    ui::ByteArraySink rows;
    const ui::WindowInputs window{inputs.text,       inputs.foreground, inputs.background,
                                  inputs.fontChoice, inputs.sizeChoice, options.ppi,
                                  options.ink,       options.picture.path};
    timer.start();
    Conversion(ui::programFonts(), ui::windowRequest(window)).write(rows, {.drawing = &picture});
    figures.convertToTextMs = msSince(timer);

    timer.start();
    form.Memo1->clear();
    figures.clearMs = msSince(timer);
    QCoreApplication::processEvents();

    watch.painted = false;
    timer.start();
    form.Memo1->fill(rows.bytes());
    figures.firstRowsMs = msSince(timer);
    double longestWaitMs = 0;
    if (!serveUntilFilled(*form.Memo1, longestWaitMs)) {
        std::fprintf(stderr, "the box was never filled\n");
        std::exit(1);
    }
    figures.fillMs = msSince(timer);

    timer.start();
    const QString readBack = form.Memo1->text();
    figures.readBackMs = msSince(timer);
    if (readBack != QString::fromUtf8(rows.bytes())) {
        std::fprintf(stderr, "the box does not give back the text it was given\n");
        std::exit(1);
    }

    ui::SystemClipboard clipboard;
    timer.start();
    if (!clipboard.putText(rows.bytes())) {
        std::fprintf(stderr, "the clipboard could not be taken\n");
        std::exit(1);
    }
    figures.clipboardMs = msSince(timer);

    // Left to the next click, the box's last paint would be timed with it.
    timer.start();
    if (!serveUntilPainted(watch)) {
        std::fprintf(stderr, "the box never painted after filling it\n");
        std::exit(1);
    }
    figures.paintMs = msSince(timer);
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Figures>
double medianOf(const std::vector<Figures>& runs, double Figures::*field)
{
    std::vector<double> values;
    for (const Figures& run : runs)
        values.push_back(run.*field);
    return median(values);
}

bool writeBack()
{
    QFile resource(QStringLiteral(":/charart/back.bmp"));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    QFile file(QStringLiteral("back.bmp"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void bench(int units, int runs)
{
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was never shown\n");
        std::exit(1);
    }
    PaintWatch watch;
    form.Memo1->viewport()->installEventFilter(&watch);
    TimedClipboard clipboard;
    form.setClipboard(clipboard);
    form.Edit1->setText(QString::fromStdString(sampleText(units)));
    if (form.Edit1->text().size() != units) {
        std::fprintf(stderr, "Edit1 holds %lld characters, not %d\n", (long long)form.Edit1->text().size(), units);
        std::exit(1);
    }
    PlainRows expected(inputsOf(form));
    {
        Bitmap picture;
        convert(ArtPlan(ui::programFonts(), inputsOf(form), optionsOf(form)), expected, {.drawing = &picture});
    }

    // The first click renders the glyphs; the figures are for the ones after.
    const ClickFigures first = click(form, clipboard, watch, expected.all);
    std::vector<ClickFigures> clicks;
    std::vector<StepFigures> steps;
    for (int i = 0; i < runs; ++i) {
        clicks.push_back(click(form, clipboard, watch, expected.all));
        steps.push_back(replaySteps(form, watch));
    }

    const ClickFigures& last = clicks.back();
    std::printf("%d units at %d ppi: %lld rows, %lld UTF-16 units in the box\n", units, form.ppi(),
                (long long)last.rows, (long long)last.textLength);
    const double clickMs = medianOf(clicks, &ClickFigures::clickMs);
    std::printf("  click (median of %d; the first: %.1f ms) %10.1f ms   CPU %.1f ms\n", runs, first.clickMs,
                clickMs, medianOf(clicks, &ClickFigures::clickCpuMs));
    const double toClipboardMs = medianOf(clicks, &ClickFigures::beforeClipboardMs);
    std::printf("    until the clipboard                %10.1f ms%s\n", toClipboardMs,
                toClipboardMs < 100 ? "" : "   (>= 100 ms)");
    std::printf("    clipboard                          %10.1f ms\n", medianOf(clicks, &ClickFigures::clipboardMs));
    std::printf("  then until the box has painted       %10.1f ms\n", medianOf(clicks, &ClickFigures::paintMs));
    std::printf("  then until the box is filled         %10.1f ms\n", medianOf(clicks, &ClickFigures::filledMs));
    std::printf("    longest wait for the event loop    %10.1f ms\n",
                medianOf(clicks, &ClickFigures::longestWaitMs));
    std::printf("  the steps one by one:\n");
    std::printf("    conversion, rows dropped           %10.1f ms\n", medianOf(steps, &StepFigures::convertMs));
    std::printf("    conversion into the result's bytes %10.1f ms\n", medianOf(steps, &StepFigures::convertToTextMs));
    std::printf("    Memo1 emptied                      %10.1f ms\n", medianOf(steps, &StepFigures::clearMs));
    std::printf("    Memo1 showing the first rows       %10.1f ms\n", medianOf(steps, &StepFigures::firstRowsMs));
    std::printf("    Memo1 filled, served meanwhile     %10.1f ms\n", medianOf(steps, &StepFigures::fillMs));
    std::printf("    (Memo1's text read back            %10.1f ms)\n", medianOf(steps, &StepFigures::readBackMs));
    std::printf("    clipboard                          %10.1f ms\n", medianOf(steps, &StepFigures::clipboardMs));
    std::printf("    until painted                      %10.1f ms\n", medianOf(steps, &StepFigures::paintMs));
    std::fflush(stdout);
}

std::vector<int> parseUnits(const char* list)
{
    std::vector<int> units;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 0 || n > 32767)
            return {};
        units.push_back(int(n));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return {};
    }
    return units;
}

}  // namespace

int main(int argc, char** argv)
{
    ui::Application application(argc, argv);
    int runs = 3;
    // 32,767 is the most a one-line box holds.
    std::vector<int> units{4, 2000, 32767};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--units") && i + 1 < argc) {
            units = parseUnits(argv[++i]);
            if (units.empty()) {
                std::fprintf(stderr, "--units takes counts from 0 to 32767, separated by commas\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--units N[,N...]]\n", argv[0]);
            return 2;
        }
    }

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()) || !writeBack()) {
        std::fprintf(stderr, "cannot set up a folder holding back.bmp\n");
        return 1;
    }
    std::printf("platform %s, back.bmp 64 x 640 white, size A, face F\n", qPrintable(QGuiApplication::platformName()));
    for (int n : units)
        bench(n, runs);
    return 0;
}
