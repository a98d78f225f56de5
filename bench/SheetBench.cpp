// Loading and saving a full-height CSV sheet (16384 rows × 20 columns), and the memory it takes.
#include "BenchMain.h"
#include "controls/THF1Book.h"
#include "controls/sheet/SheetCells.h"
#include "controls/sheet/SheetFiles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {
// One temporary folder is shared by all the benchmarks of the process. As a function-local static,
// it is created on first use and removed when the program ends.
QTemporaryDir &Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString BigCsv()
{
    // The CSV is built once, on the first call, and every benchmark reuses it. The column modulo 4
    // picks the kind of cell: a text with a non-ASCII letter, a comma decimal (row 3, column 2
    // gives "3,2"), a product, or a date-like text (column 4 gives "01.05.2024").
    static const QString file = [] {
        SheetCells cells;
        for (int row = 1; row <= kSheetRows; ++row)
            for (int col = 1; col <= 20; ++col)
                cells.WriteCell(col, row,
                                col % 4 == 1   ? QStringLiteral("Schlag %1 Süd").arg(row)
                                : col % 4 == 2 ? QStringLiteral("%1,%2").arg(row).arg(col)
                                : col % 4 == 3 ? QString::number(row * col)
                                               : QStringLiteral("01.0%1.2024").arg(col % 9 + 1));
        const QString name = Dir().filePath(QStringLiteral("gross.csv"));
        SaveSheetCsvFile(cells, name);
        return name;
    }();
    return file;
}

// The bytes that glibc's allocator currently has handed out.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// A new SheetCells in each run keeps earlier loads out of the measurement. Passing LastUsedRow to
// DoNotOptimize keeps the loaded result alive.
void BM_SheetLoadCsv(benchmark::State &state)
{
    const QString file = BigCsv();
    for (auto _ : state) {
        SheetCells cells;
        LoadSheetCsvFile(cells, file);
        benchmark::DoNotOptimize(cells.LastUsedRow());
    }
}
BENCHMARK(BM_SheetLoadCsv)->Unit(benchmark::kMillisecond);

// The sheet is loaded once, before the loop, so each run measures only the writing of the same
// file.
void BM_SheetSaveCsv(benchmark::State &state)
{
    SheetCells cells;
    LoadSheetCsvFile(cells, BigCsv());
    const QString out = Dir().filePath(QStringLiteral("aus.csv"));
    for (auto _ : state)
        SaveSheetCsvFile(cells, out);
}
BENCHMARK(BM_SheetSaveCsv)->Unit(benchmark::kMillisecond);

// The whole control: load through the toolbar path (cells, view reset, column widths) and save.
void BM_THF1BookLoadCsv(benchmark::State &state)
{
    const QString file = BigCsv();
    // A single control is reused, so each load replaces the contents of the one before.
    THF1Book book;
    for (auto _ : state) {
        book.LoadCsvFile(file);
        benchmark::DoNotOptimize(book.LastUsedRow());
    }
}
BENCHMARK(BM_THF1BookLoadCsv)->Unit(benchmark::kMillisecond);

void BM_THF1BookSaveCsv(benchmark::State &state)
{
    THF1Book book;
    book.LoadCsvFile(BigCsv());
    const QString out = Dir().filePath(QStringLiteral("aus2.csv"));
    for (auto _ : state)
        book.SaveCsvFile(out);
}
BENCHMARK(BM_THF1BookSaveCsv)->Unit(benchmark::kMillisecond);

// Heap taken by a loaded sheet control, reported as a counter (MB).
void BM_THF1BookMemory(benchmark::State &state)
{
    // The CSV is built before the first reading, so building it does not count as heap taken by
    // the control.
    const QString file = BigCsv();
    double mb = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto *book = new THF1Book;
        book->LoadCsvFile(file);
        // The heap growth in MB; for example, 52,428,800 bytes give 50. The control is deleted
        // only after the measurement.
        mb = double(HeapInUse() - before) / (1024.0 * 1024.0);
        delete book;
    }
    state.counters["MB"] = mb;
}
BENCHMARK(BM_THF1BookMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    // QApplication is needed because THF1Book is a widget. The offscreen platform lets the
    // benchmark run without a display.
    UseOffscreenPlatformUnlessSet();
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
