#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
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
    /// Adds a non-negative number with at least MinDigits (up to 20) digits.
    void AddNumber(int Value, int MinDigits)
    {
        if (Value < 100 && MinDigits <= 2 && FSize + 2 <= Capacity) { // days, months, hours
            if (Value >= 10 || MinDigits == 2)
                FBuffer[FSize++] = char16_t(u'0' + Value / 10);
            FBuffer[FSize++] = char16_t(u'0' + Value % 10);
            return;
        }
        AddDigits(unsigned(Value), MinDigits);
    }
    /// Adds a whole number, with a minus sign when it is negative.
    void AddInteger(qint64 Value)
    {
        if (Value < 0)
            Add('-');
        AddDigits(Value < 0 ? 0 - quint64(Value) : quint64(Value), 1);
    }
    QString ToString() const
    {
        const QStringView tail(FBuffer, FSize);
        return FSpill.isNull() ? tail.toString() : FSpill + tail.toString();
    }
    /// Puts the text into Result. A Result that is not shared and has the room keeps
    /// its buffer, so a caller that formats value after value into one string does
    /// not allocate for each of them.
    void WriteTo(QString& Result) const
    {
        if (!FSpill.isNull() || !Result.isDetached() || Result.capacity() < FSize) {
            Result = ToString();
            return;
        }
        Result.resize(FSize);
        if (FSize > 0)
            std::memcpy(Result.data(), FBuffer, std::size_t(FSize) * sizeof(char16_t));
    }

private:
    /// The decimal digits of Value, with leading zeros up to MinDigits (at most 20),
    /// written in place from the last digit back.
    void AddDigits(quint64 Value, int MinDigits)
    {
        int count = 1;
        for (quint64 rest = Value / 10; rest != 0; rest /= 10)
            ++count;
        count = std::max(count, std::min(MinDigits, 20));
        if (FSize + count > Capacity)
            Spill();
        FSize += count;
        for (char16_t* digit = FBuffer + FSize; count > 0; --count) {
            *--digit = char16_t(u'0' + Value % 10);
            Value /= 10;
        }
    }
    void Add(const char16_t* Chars, qsizetype Count)
    {
        // An empty QString has no data (null Chars), and memcpy must not see null.
        if (Count <= 0)
            return;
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
