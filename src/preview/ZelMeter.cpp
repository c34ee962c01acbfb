/*
 * Paints a progress bar with an optional border and percentage. The setters store a value through
 * Change, which schedules a repaint, and paintEvent derives both the bar and the text from
 * Fraction, so the two agree.
 */
#include "kiv/preview/ZelMeter.h"

#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QPainter>

namespace kiv {

TZelMeter::TZelMeter(QWidget* Parent) : QWidget(Parent) {}

template <class T>
void TZelMeter::Change(T& Field, const T& Value)
{
    // An unchanged value causes no repaint, so setting the same progress repeatedly costs little.
    if (Field == Value)
        return;
    Field = Value;
    update();
}

void TZelMeter::SetMeterColor(const QColor& Value) { Change(FMeterColor, Value); }
void TZelMeter::SetBackGroundColor(const QColor& Value) { Change(FBackGroundColor, Value); }
void TZelMeter::SetSingleBorder(bool Value) { Change(FSingleBorder, Value); }
void TZelMeter::SetMin(int Value) { Change(FMin, Value); }
void TZelMeter::SetMax(int Value) { Change(FMax, Value); }
void TZelMeter::SetProgress(int Value) { Change(FProgress, Value); }
void TZelMeter::SetShowText(bool Value) { Change(FShowText, Value); }

float TZelMeter::Fraction() const
{
    // The second test also keeps the division below from dividing by zero. From 20 to 60, a
    // progress of 30 gives 10 / 40 = 0.25, shown as 25.0%.
    if (FProgress <= FMin || FMax <= FMin)
        return 0;
    if (FProgress >= FMax)
        return 1;
    return float(FProgress - FMin) / float(FMax - FMin);
}

QString TZelMeter::Text() const
{
    return FloatToStrF(double(Fraction()) * 100, ffNumber, 3, 1) + QLatin1Char('%');
}

void TZelMeter::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const QRect Whole = rect();
    Painter.fillRect(Whole, FBackGroundColor);
    if (FSingleBorder) {
        Painter.setPen(palette().color(QPalette::WindowText));
        Painter.drawRect(Whole.adjusted(0, 0, -1, -1));
    }
    if (FProgress > FMin) {
        // From (1, 1) to (width x fraction - 1, height - 1), right and bottom excluded.
        const int Right = int(Round(double(width()) * Fraction())) - 1;
        // At a width of 100 and half done, Right is 49 and columns 1 to 48 are filled; when done,
        // the bar ends at column 98 and leaves the border at 99 visible.
        Painter.fillRect(QRect(QPoint(1, 1), QPoint(Right - 1, height() - 2)), FMeterColor);
    }
    if (FShowText) {
        Painter.setPen(palette().color(QPalette::WindowText));
        Painter.drawText(Whole, Qt::AlignCenter, Text());
    }
}

} // namespace kiv
