// What a wrapped label pays to lay its text out with the device's metrics of a real
// font: the first time (decode, measure, wrap) and again with nothing changed, as when
// it measures and then prints, or continues on the next page.

#include "kiv/drawing/ZelMemoU.h"
#include "kiv/platform/classes/Streams.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace kiv;

namespace {

// Words of two to eleven letters, a paragraph break every hundred words.
QString Text(int Words)
{
    QString S;
    quint32 Seed = 7;
    for (int W = 0; W < Words; ++W) {
        if (W > 0)
            S += W % 100 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        Seed = Seed * 1103515245u + 12345u;
        const int Letters = 2 + int(Seed >> 16) % 10;
        for (int L = 0; L < Letters; ++L)
            S += QChar(u'a' + int((Seed >> (L % 16)) % 26));
    }
    return S;
}

// A memo of Words words, 300 pixels wide in 10-point Liberation Sans at 96 ppi.
void SetUp(TZelMemo& Memo, int Words)
{
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Sans"));
    Font.SetSize(10);
    Memo.SetFont(Font);
    Memo.SetPixelsPerInch(96);
    Memo.SetWidth(300);
    const QString S = Text(Words);
    TMemoryStream Stream;
    Stream.WriteBytes(QByteArray("\xFF\xFE", 2));
    Stream.WriteBuffer(S.utf16(), S.size() * 2);
    Memo.SetMemoStream(Stream);
}

void CountLines(benchmark::State& State, const TZelMemo& Memo)
{
    State.counters["lines"] = Memo.MemoLines();
    State.counters["lines/s"] =
        benchmark::Counter(double(Memo.MemoLines()) * double(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_FirstLayout(benchmark::State& State)
{
    TZelMemo Memo;
    SetUp(Memo, int(State.range(0)));
    int Width = 300;
    for (auto _ : State) {
        // A new width every time: the text is wrapped afresh.
        Width = Width == 300 ? 301 : 300;
        Memo.SetWidth(Width);
        Memo.UpdateMemo();
        benchmark::DoNotOptimize(Memo.MemoLines());
    }
    CountLines(State, Memo);
}
BENCHMARK(BM_FirstLayout)->Arg(20)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_RepeatedLayout(benchmark::State& State)
{
    TZelMemo Memo;
    SetUp(Memo, int(State.range(0)));
    for (auto _ : State) {
        Memo.UpdateMemo();
        benchmark::DoNotOptimize(Memo.MemoLines());
    }
    CountLines(State, Memo);
}
BENCHMARK(BM_RepeatedLayout)->Arg(20)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
