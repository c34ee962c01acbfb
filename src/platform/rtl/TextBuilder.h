#pragma once

#include <QString>
#include <QStringView>

namespace kiv {

/// Builds the short texts of the formatting routines on the stack and makes one QString
/// of them at the end; longer texts spill into a QString on the way.
class TTextBuilder {
public:
    void Add(QChar C)
    {
        if (FSize == Capacity)
            Spill();
        FBuffer[FSize++] = C.unicode();
    }
    void Add(char C) { Add(QChar(char16_t(C))); }
    void Add(QStringView Text)
    {
        for (const QChar c : Text)
            Add(c);
    }
    /// Adds C unless it is the null character (a separator that is switched off).
    void AddSeparator(QChar C)
    {
        if (!C.isNull())
            Add(C);
    }
    /// Adds a non-negative number with at least MinDigits digits.
    void AddNumber(int Value, int MinDigits)
    {
        if (Value < 100 && MinDigits <= 2) { // days, months, hours, minutes
            if (Value >= 10 || MinDigits == 2)
                Add(char('0' + Value / 10));
            Add(char('0' + Value % 10));
            return;
        }
        char digits[12];
        int n = 0;
        do {
            digits[n++] = char('0' + Value % 10);
            Value /= 10;
        } while (Value != 0);
        for (int i = n; i < MinDigits; ++i)
            Add('0');
        while (n > 0)
            Add(digits[--n]);
    }
    QString ToString() const
    {
        const QStringView tail(FBuffer, FSize);
        return FSpill.isNull() ? tail.toString() : FSpill + tail.toString();
    }

private:
    void Spill()
    {
        FSpill.append(QStringView(FBuffer, FSize));
        FSize = 0;
    }

    static constexpr qsizetype Capacity = 64;
    char16_t FBuffer[Capacity];
    qsizetype FSize = 0;
    QString FSpill;
};

} // namespace kiv
