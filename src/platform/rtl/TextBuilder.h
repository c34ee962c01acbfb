#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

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
    void Add(QStringView Text) { Add(Text.utf16(), Text.size()); }
    /// Adds C unless it is the null character (a separator that is switched off).
    void AddSeparator(QChar C)
    {
        if (!C.isNull())
            Add(C);
    }
    /// Adds a non-negative number with at least MinDigits (up to 15) digits.
    void AddNumber(int Value, int MinDigits)
    {
        if (Value < 100 && MinDigits <= 2 && FSize + 2 <= Capacity) { // days, months, hours
            if (Value >= 10 || MinDigits == 2)
                FBuffer[FSize++] = char16_t(u'0' + Value / 10);
            FBuffer[FSize++] = char16_t(u'0' + Value % 10);
            return;
        }
        char16_t digits[16];
        char16_t* const end = digits + 16;
        char16_t* first = end;
        auto rest = unsigned(Value);
        do {
            *--first = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (end - first < MinDigits && first > digits)
            *--first = u'0';
        Add(first, end - first);
    }
    QString ToString() const
    {
        const QStringView tail(FBuffer, FSize);
        return FSpill.isNull() ? tail.toString() : FSpill + tail.toString();
    }

private:
    void Add(const char16_t* Chars, qsizetype Count)
    {
        if (FSize + Count > Capacity) {
            Spill();
            if (Count > Capacity) {
                FSpill.append(QStringView(Chars, Count));
                return;
            }
        }
        std::memcpy(FBuffer + FSize, Chars, std::size_t(Count) * sizeof(char16_t));
        FSize += Count;
    }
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
